// Up to 16 variable definitions (area type byte, unit byte, address text, aux text, length) are
// rebuilt into the cyclic read list with one unit and with many, in the order the input picks,
// each followed by a few exchanges. The list is held to what the rebuild promises: every entry
// a driver-made read of at least one unit at an address a frame can carry; with one unit the
// areas in their fixed order, each group ascending, blocks within blockSize (flag blocks that
// start off a multiple of eight one group more); with many units no block twice. And every
// element a definition names up to address 9999 is read by some entry.
#include "harness_read_lists.h"

#include "checks.h"
#include "good_reply.h"
#include "input.h"

#include <cpmlink/driver.h>

#include <QList>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace fuzz {

namespace {

constexpr int kMaxDefs = 16;
constexpr long long kMaxAddress = 9999;

// Group of an area type with one unit: the flag areas 4 and 5 apart, bit and word views of one
// memory together, in the order flags 4, flags 5, IR, HR, LR, AR, DM, TC.
int groupOf(int areaType) {
    static constexpr int kGroups[12] = {2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
    return kGroups[areaType];
}

using Range = std::pair<long long, long long>; // [first, end) in words, or in flags

// Whether [lo, hi) lies inside the union of `ranges`.
bool covered(std::vector<Range> ranges, long long lo, long long hi) {
    if (lo >= hi)
        return true;
    std::sort(ranges.begin(), ranges.end());
    long long reach = lo;
    for (const Range &r : ranges) {
        if (r.first > reach)
            break;
        reach = std::max(reach, r.second);
        if (reach >= hi)
            return true;
    }
    return reach >= hi;
}

// The element range a definition names, in the unit its blocks are cut in; empty when the
// definition names nothing.
Range namedRange(const ReadVarDef &def, bool multi) {
    QString text = def.addressText;
    const int v = PLCAddressChangeIntef(def.areaType, &text);
    if (v < 0 || def.length < 0 || (!multi && def.areaType > 11))
        return {0, 0};
    const long long n = def.length;
    if (def.areaType <= 3) {
        const long long words = multi ? (v % 16 + n) / 16 + 1 : (v % 16 + n + 15) / 16;
        return {v / 16, v / 16 + words};
    }
    if (def.areaType <= 5 && multi) {
        const long long groups = (v % 8 + n) / 8 + 1;
        return {(v / 8) * 8LL, (v / 8) * 8LL + 8 * groups};
    }
    return {v, v + n};
}

const char *checkList(const Omron_C_CPM_Series &d, const std::vector<ReadVarDef> &defs,
                      const QList<ReadVarDef *> &list, int got, const ComInfo &s) {
    const bool multi = s.multiStation != 0;
    FUZZ_CHECK(got == d.readList.size(), "ReCreatReadVarList did not return the list's size");
    if (list.isEmpty()) {
        FUZZ_CHECK(got == 0, "an empty definition list made reads");
        return nullptr;
    }
    FUZZ_CHECK(d.cycleReadCount == 0 && s.cycleDone == 0,
               "a rebuild did not start a new read cycle");
    const long long B = std::max(s.blockSize, 1);
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> blocks;
    std::map<std::pair<int32_t, int32_t>, std::vector<Range>> reads; // (unit or group, area)
    int lastGroup = -1;
    long long lastAddress = -1;
    for (const VarInfo *e : d.readList) {
        FUZZ_CHECK(e->requestId == 0 && e->requestSub == -1 && e->direction == 0 &&
                       e->bitWriteMark == 0 && e->hostWord == 0 && e->data.isEmpty(),
                   "a cyclic read is not marked as the driver's own read");
        FUZZ_CHECK(e->binaryMode == s.binaryMode && e->configTag == s.configTag,
                   "a cyclic read does not carry the settings' mode and tag");
        FUZZ_CHECK(e->count >= 1, "a cyclic read of no element was made");
        FUZZ_CHECK(e->address >= 0 && e->address <= kMaxAddress,
                   "a cyclic read starts where no frame can carry it");
        const bool flags = e->areaType == 4 || e->areaType == 5;
        const long long span = flags ? 8LL * e->count : e->count;
        if (multi) {
            FUZZ_CHECK(e->count <= B, "a block is larger than blockSize");
            FUZZ_CHECK(blocks.insert({e->station, e->areaType, e->address, e->count}).second,
                       "the same block is read twice");
            reads[{e->station, e->areaType}].push_back({e->address, e->address + span});
            continue;
        }
        FUZZ_CHECK(e->station == s.defaultStation, "a read names another unit than the default");
        FUZZ_CHECK(knownArea(e->areaType), "a read of no area was made");
        FUZZ_CHECK(e->count <= (flags ? B + 1 : B), "a block is larger than blockSize");
        const int g = groupOf(e->areaType);
        FUZZ_CHECK(g >= lastGroup, "the areas are not in their fixed order");
        FUZZ_CHECK(g > lastGroup || e->address >= lastAddress, "a group's blocks are not sorted");
        lastGroup = g;
        lastAddress = e->address;
        reads[{g, 0}].push_back({e->address, e->address + span});
    }
    for (size_t i = 0; i < defs.size(); ++i) {
        if (!list[static_cast<int>(i)])
            continue;
        const ReadVarDef &def = defs[i];
        const Range r = namedRange(def, multi);
        const long long hi = std::min(r.second, kMaxAddress + 1);
        if (r.first >= hi)
            continue;
        const std::pair<int32_t, int32_t> key =
            multi ? std::make_pair<int32_t, int32_t>(def.station, def.areaType)
                  : std::make_pair<int32_t, int32_t>(groupOf(def.areaType), 0);
        FUZZ_CHECK(covered(reads[key], r.first, hi),
                   "an element a definition names is read by no block");
    }
    return nullptr;
}

} // namespace

const char *runReadLists(const uint8_t *data, size_t size) {
    Input in(data, size);
    ComInfo s{};
    const uint8_t sel = in.byte();
    s.blockSize = sel < 192 ? 1 + sel % 30 : sel < 224 ? -static_cast<int>(sel % 4) : in.anyInt();
    s.defaultStation = in.byte();
    s.configTag = in.byte() % 3;
    s.binaryMode = in.byte() % 8 == 0 ? 1 : 0;
    s.retryLimit = in.byte() % 3;
    s.notifyArg = 3;
    const bool multiFirst = in.flag();
    CheckedDriver c(s);

    const int n = in.byte() % (kMaxDefs + 1);
    std::vector<ReadVarDef> defs(static_cast<size_t>(n));
    QList<ReadVarDef *> list;
    for (ReadVarDef &def : defs) {
        const uint8_t area = in.byte();
        def.areaType = area < 240 ? area % 12 : area;
        def.station = in.byte();
        def.addressText = in.addressText(def.areaType);
        def.auxText = in.flag() ? QStringLiteral("aux") : QString();
        def.length = in.flag() ? in.byte() % 64 : in.anyInt();
        list.append(in.pick(32) == 0 ? nullptr : &def);
    }

    for (int pass = 0; pass < 2; ++pass) {
        ComInfo &now = *c.d.settings();
        now.multiStation = (pass == 0) == multiFirst ? 1 : 0;
        const int got = c.d.ReCreatReadVarList(list);
        FUZZ_TRY(checkList(c.d, defs, list, got, now));
        for (int k = in.byte() % 5; k > 0; --k) {
            Exchange x;
            FUZZ_TRY(exchangeOnce(c, in, x));
        }
        FUZZ_CHECK(c.d.readList.size() == got, "an exchange changed the cyclic read list's size");
    }
    return c.invariants();
}

} // namespace fuzz
