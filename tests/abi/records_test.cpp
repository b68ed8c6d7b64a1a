// The boundary records as a host sees them: sizes, offsets, and the initial result record.
#include "support/fixture.h"

#include <cstddef>

namespace {

// ilp32: i386 and armhf; lp64: x86_64 and arm64 (records.h says why from each ABI).
struct Offset {
    const char *name;
    size_t actual;
    size_t ilp32;
    size_t lp64;
};

const Offset kOffsets[] = {
    {"ComInfo.blockSize", offsetof(ComInfo, blockSize), 16, 16},
    {"ComInfo.notifyArg", offsetof(ComInfo, notifyArg), 72, 72},
    {"VarInfo.auxText", offsetof(VarInfo, auxText), 24, 24},
    {"VarInfo.addressText", offsetof(VarInfo, addressText), 28, 32},
    {"VarInfo.areaType", offsetof(VarInfo, areaType), 32, 40},
    {"VarInfo.data", offsetof(VarInfo, data), 56, 64},
    {"VarInfo.onceBurst", offsetof(VarInfo, onceBurst), 68, 80},
    {"SendFrame.replyLength", offsetof(SendFrame, replyLength), 8, 12},
    {"SendFrame.request", offsetof(SendFrame, request), 20, 24},
    {"ReadVarDef.addressText", offsetof(ReadVarDef, addressText), 8, 8},
    {"ReadVarDef.length", offsetof(ReadVarDef, length), 16, 24},
    {"sizeof VarInfo", sizeof(VarInfo), 72, 88},
    {"sizeof SendFrame", sizeof(SendFrame), 92, 112},
    {"sizeof ComInfo", sizeof(ComInfo), 76, 76},
};

TEST(Records, OffsetsMatchThePlatformLayout) {
    for (const Offset &o : kOffsets)
        EXPECT_EQ(o.actual, sizeof(void *) == 4 ? o.ilp32 : o.lp64) << o.name;
}

TEST(Records, ResultRecordBeforeAnyRetirement) {
    Omron_C_CPM_Series d;
    EXPECT_EQ(d.comResult.requestSource, 100);
    EXPECT_EQ(d.comResult.writeBurst, 0);
    EXPECT_EQ(d.comResult.onceBurst, 0);
    EXPECT_EQ(d.comResult.requestId, 0);
    EXPECT_TRUE(d.comResult.auxText.isEmpty());
    EXPECT_TRUE(d.comResult.addressText.isEmpty());
    EXPECT_TRUE(d.comResult.data.isEmpty());
}

} // namespace
