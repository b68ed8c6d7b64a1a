// Several units on one line: giving up on one unit drops only that unit's work, and a unit
// that never answers does not starve the others.
#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct UnitGiveUpCase {
    const char *name;
    bool failsItsSwitch; // unit 1 does not answer "SC02"; else it fails its first command
    int code;
};

const UnitGiveUpCase kUnitGiveUpCases[] = {
    {"FailsItsModeChange", true, 201},
    {"FailsItsWrite", false, 41},
};

class UnitGiveUp : public ExchangeFixture, public ::testing::WithParamInterface<UnitGiveUpCase> {};

TEST_P(UnitGiveUp, DropsOnlyThatUnitsWork) {
    const UnitGiveUpCase &c = GetParam();
    info.multiStation = 1;
    info.retryLimit = 0;
    plc::Unit &one = line.add(1);
    plc::Unit &two = line.add(2);
    d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("3412"), 1), 1);
    d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("7856"), 2), 1);
    d->AddListWriteVar(wordWrite(10, 101, QByteArray::fromHex("3412"), 1), 1);
    VarInfo read1 = onceRead(1, 0, 10, 0, 1, 1);
    VarInfo read2 = onceRead(2, 0, 10, 0, 1, 2);
    d->AddListOnceReadVar(read1, 1);
    d->AddListOnceReadVar(read2, 1);
    if (c.failsItsSwitch) {
        one.failNext(plc::Fault::Silent);
    } else {
        one.failNext(plc::Fault::None);
        one.failNext(plc::Fault::Silent);
        ASSERT_EQ(step().result, 1); // unit 1 switched
    }
    EXPECT_EQ(step().result, c.code);

    ASSERT_EQ(d->writeList.size(), 1);
    EXPECT_EQ(d->writeList.first()->station, 2);
    ASSERT_EQ(d->onceReadList.size(), 1);
    EXPECT_EQ(d->onceReadList.first()->station, 2);
    EXPECT_EQ(recorder.taken(), (std::vector<Notification>{{0, 1, 0, 2}}));

    drain();
    EXPECT_EQ(two.word('D', 100), 0x5678);
    EXPECT_EQ(one.word('D', 100), 0);
    EXPECT_EQ(one.word('D', 101), 0);
    EXPECT_EQ(recorder.taken(), (std::vector<Notification>{{0, 1, 0, 2}, {0, 2, 0, 1}}));
}

INSTANTIATE_TEST_SUITE_P(MultiStation, UnitGiveUp, ::testing::ValuesIn(kUnitGiveUpCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Three units on one line, each with a cyclic read and host writes; unit 1 is off the line.
class MultiDrop : public ExchangeFixture {
protected:
    MultiDrop() {
        info.multiStation = 1;
        info.writeMode = 2;
        line.add(1).silent = true;
        line.add(2);
        for (int station : {0, 1, 2}) {
            unit(station).setWord('D', 0, static_cast<uint16_t>(0x1000 + station));
            d->AddListReadVar(request(0, 10, 0, 1, station));
        }
    }
};

TEST_F(MultiDrop, SilentUnitDoesNotStarveTheOthers) {
    constexpr int kBlocks = 10;
    constexpr int kPerBlock = 100;
    int reached[kBlocks] = {};  // exchanges with units 0 and 2, "SC02" included
    int commands[kBlocks] = {}; // of those, reads and writes
    int reads0[kBlocks] = {};   // cyclic reads of unit 0 completed
    int reads2[kBlocks] = {};
    int written = 0;
    for (int i = 0; i < kBlocks * kPerBlock; ++i) {
        if (i % 10 == 0) {
            ++written;
            const QByteArray value(2, static_cast<char>(written));
            for (int station : {0, 1, 2})
                d->SetRegisterData("", 10, "50", station, value, 1, 0, 0);
        }
        const Step s = step();
        ASSERT_TRUE(s.sent()) << "cyclic reads are always there to send";
        const int to = plc::Line::addressee(s.frame);
        if (to != 0 && to != 2)
            continue;
        const int block = i / kPerBlock;
        ++reached[block];
        if (s.frame.mid(3, 2) != "SC")
            ++commands[block];
        if (s.frame.mid(3, 2) == "RD" && s.result == 1) {
            int *reads = to == 0 ? reads0 : reads2;
            ++reads[block];
        }
    }
    const auto fewest = [](const int *perBlock) {
        return *std::min_element(perBlock, perBlock + kBlocks);
    };
    RecordProperty("fewest_exchanges_with_units_0_and_2_per_100", fewest(reached));
    RecordProperty("fewest_commands_to_units_0_and_2_per_100", fewest(commands));
    RecordProperty("fewest_reads_of_unit_0_per_100", fewest(reads0));
    RecordProperty("fewest_reads_of_unit_2_per_100", fewest(reads2));
    // Every give-up on unit 1 costs retryLimit + 1 time-outs and forgets every unit's mode, so
    // units 0 and 2 are switched again each time: about half the line is theirs (measured: at
    // least 48 exchanges and 25 commands in every hundred).
    EXPECT_GE(fewest(reached), 35);
    EXPECT_GE(fewest(commands), 18);
    EXPECT_GE(fewest(reads0), 1) << "unit 0's cyclic read in every hundred exchanges";
    EXPECT_GE(fewest(reads2), 1) << "unit 2's cyclic read in every hundred exchanges";

    // What units 0 and 2 were last sent, and what the driver last read from them.
    for (int station : {0, 2}) {
        EXPECT_GE(unit(station).word('D', 50), (written - 1) * 0x101) << "unit " << station;
        QByteArray out;
        ASSERT_EQ(d->GetRegisterData(10, "0", station, out, 1), 1);
        EXPECT_EQ(out, QByteArray::fromHex(station == 0 ? "0010" : "0210"));
    }
    EXPECT_EQ(unit(1).word('D', 50), 0);
}

} // namespace
