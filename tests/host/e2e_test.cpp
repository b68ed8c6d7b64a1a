// cpmlink-host end to end: the host binary with the real driver against cpmlink-sim on a pty,
// checked through its --json output, in Host Link and (where the same holds) in binary frames.
// Tests that need the driver or the simulator skip while they are missing from the build.
#include "e2e_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace e2e;

// --- Usage errors: nothing is started, nothing sent. These need neither driver nor simulator.

struct UsageCase {
    const char *name;
    const char *arguments;
    // A part of the expected error output, not the whole of it, so the wording around it can
    // change without touching the table.
    const char *message;
};

// googletest prints a failing parameter through this operator; without it the message would show
// the raw bytes of the struct.
std::ostream &operator<<(std::ostream &os, const UsageCase &c) {
    return os << c.name;
}

// Most rows sit just past a limit. DM9997/u64 needs four words, 9997 to 10000, and the last one is
// outside. IR10=0 writes all 16 bits of the word, so it collides with IR10.03=1. DM0:2 has room
// for 2 x 2 = 4 characters, one less than "ABCDE". 18446744073709551616 is 2^64, one more than a
// u64 holds, and the three bytes e2 82 ac are the euro sign, which Latin-1 does not have.
const UsageCase kUsage[] = {
    {"word_beyond_four_digits", "read DM10000", "outside DM 0-9999"},
    {"bit_beyond_15", "watch IR10.16", "bit 16"},
    {"tc_beyond_511", "read TC600", "outside TC 0-511"},
    {"value_out_of_range", "write DM0=70000", "not a u16 value"},
    {"bit_value", "write IR10.03=2", "not a bit value"},
    {"write_without_equals", "write DM0", "ADDR=VALUE"},
    {"overlapping_writes", "write IR10=0 IR10.03=1", "overlap"},
    {"block_size_zero", "--block-size 0 watch DM0", "--block-size"},
    {"unknown_command", "poke DM0", "unknown command"},
    {"status_unit_out_of_range", "status 40", "unit numbers 0-31"},
    // Values the format cannot hold.
    {"lbcd_hex_digit", "write DM0/lbcd=1234567A", "not an lbcd value"},
    {"lbcd_nine_digits", "write DM0/lbcd=123456789", "not an lbcd value"},
    {"bcd_hex_digit", "write DM0/bcd=12A4", "not a BCD value"},
    {"u64_out_of_range", "write DM0/u64=18446744073709551616", "not a u64 value"},
    {"i64_out_of_range", "write DM0/i64=-9223372036854775809", "not an i64 value"},
    {"f64_out_of_range", "write DM0/f64=1e400", "not an f64 value"},
    {"text_too_long", "write DM0:2/str=ABCDE", "a text of 5 characters is longer than the 4"},
    {"text_not_one_byte", "write DM0:2/strlo=\xe2\x82\xac", "Latin-1"},
    {"u64_beyond_dm", "write DM9997/u64=1", "outside DM"},
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, ExitsWithTwo) {
    // The driver path does not exist, so the run can end with a usage error only if the arguments
    // are checked before the driver is loaded. Loading first would give exit code 1, as in
    // MissingDriverIsARuntimeFailure.
    const HostRun r = runHost(split(GetParam().arguments)
                              << QStringLiteral("--driver") << QStringLiteral("/nonexistent.so"));
    EXPECT_EQ(r.exitCode, 2) << describe(r);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().message))) << describe(r);
    // Usage errors go to the error stream alone, so a script that reads standard output gets
    // nothing it could take for a result.
    EXPECT_TRUE(r.out.isEmpty()) << describe(r);
}

INSTANTIATE_TEST_SUITE_P(Table, UsageTest, ::testing::ValuesIn(kUsage),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HostStart, MissingDriverIsARuntimeFailure) {
    // The arguments are valid here, so the failure counts as one of the run (exit code 1) and not
    // of usage (exit code 2).
    const HostRun r = runHost(split("--driver /nonexistent/libcpmlink.so read DM0"));
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("cannot load the driver"))) << describe(r);
}

TEST(HostStart, MissingSimulatorIsARuntimeFailure) {
    // A missing driver also ends with exit code 1 but with another message, so the simulator's
    // message can be expected only when the driver is there.
    if (!haveDriver()) {
        GTEST_SKIP() << "the driver library is not built";
    }
    const HostRun r = runHost(split("--sim /nonexistent/cpmlink-sim read DM0"));
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("cannot start the simulator"))) << describe(r);
}

// --- Writes of every area kind, read back through one-shot reads in the same run, in Host Link
// and in binary frames.

// Test names for a case of a table crossed with the two framings: "<case>_<framing>".
template <typename Case>
std::string framedName(const ::testing::TestParamInfo<std::tuple<Case, Framing>> &info) {
    // googletest accepts only letters, digits and underscores in these names and wants each one to
    // be different, so a new case needs a name that is unique in its table.
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

// For suites that have the framing as their only parameter; framedName serves those that cross it
// with a table.
std::string framingName(const ::testing::TestParamInfo<Framing> &info) {
    return info.param.name;
}

// In binary frames the gateway switches the unit itself: the host sends no mode change.
void expectModeChanges(const Framing &framing, const HostRun &r) {
    // Taken from the closing summary, so it covers the whole run. In Host Link the exact number is
    // left open and just one change is required.
    const double changes = r.last("summary").value(QStringLiteral("mode_changes")).toDouble();
    if (framing.binary) {
        EXPECT_EQ(changes, 0) << describe(r);
    } else {
        EXPECT_GE(changes, 1) << describe(r);
    }
}

struct WriteCase {
    const char *name;
    const char *assignment;
    // The key of the variable in the host's JSON output: the assignment without "=VALUE", but with
    // its count and format.
    const char *label;
    // A null value means that only the host's own ok flag is checked, not the value.
    QJsonValue expected;
};

std::ostream &operator<<(std::ostream &os, const WriteCase &c) {
    return os << c.name;
}

// The JSON type follows the format: hex values are strings, ranges are arrays and bits are the
// numbers 0 and 1. A single value given for a range fills it, so DM200:40=5 writes 5 to 40 words.
// In the 21-word row 42 of the 64 bytes are data; 64 is 0x40, the code of "@", which is also the
// character that opens a Host Link frame, so the row checks that a length is not mistaken for a
// frame start.
const WriteCase kWrites[] = {
    {"dm_word", "DM100=1234", "DM100", 1234},
    {"dm_hex", "DM101/hex=ABCD", "DM101/hex", QStringLiteral("0xABCD")},
    {"dm_range", "DM110:3=1,2,3", "DM110:3", QJsonArray({1, 2, 3})},
    {"dm_i32", "DM120/i32=-70000", "DM120/i32", -70000},
    {"dm_f32", "DM130/f32=1.5", "DM130/f32", 1.5},
    {"ir_word", "IR10=255", "IR10", 255},
    {"hr_word", "HR5=42", "HR5", 42},
    {"lr_word", "LR2=7", "LR2", 7},
    {"ar_word", "AR3=9", "AR3", 9},
    {"tc_present_value", "TC5=123", "TC5", 123},
    {"ir_bit", "IR11.03=1", "IR11.03", 1},
    {"hr_bit", "HR6.01=1", "HR6.01", 1},
    {"lr_bit", "LR3.00=1", "LR3.00", 1},
    {"ar_bit", "AR4.15=1", "AR4.15", 1},
    {"completion_flag", "TCF6=1", "TCF6", 1},
    {"long_dm_range", "DM200:40=5", "DM200:40", QJsonValue()}, // more than one block
    // 21 words make a binary frame of 64 bytes, whose length byte is "@".
    {"dm_21_words", "DM300:21=7", "DM300:21", QJsonValue()},
};

class WriteTest : public ::testing::TestWithParam<std::tuple<WriteCase, Framing>> {};

TEST_P(WriteTest, ReadsBackAsWritten) {
    NEED_LINE();
    const WriteCase &c = std::get<0>(GetParam());
    const Framing &framing = std::get<1>(GetParam());
    // With --verify the same run reads the values back after writing, so the simulator's memory
    // need not outlive the host.
    const HostRun r =
        runFramed(framing, QStringLiteral("write %1 --verify").arg(QLatin1String(c.assignment)),
                  QStringLiteral("--no-live"));
    // A failed run has no dependable JSON records, so the test stops here and prints the run
    // instead of adding misleading failures.
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.last("write").value(QStringLiteral("ok")).toBool()) << describe(r);
    EXPECT_TRUE(verifyEntry(r, c.label).value(QStringLiteral("ok")).toBool()) << describe(r);
    // The two long ranges carry no expected value and rely on the ok flags above.
    if (!c.expected.isNull()) {
        EXPECT_EQ(verified(r, c.label), c.expected) << describe(r);
    }
    expectModeChanges(framing, r);
}

// Combine pairs each of the 17 rows with both framings, which makes 34 tests, each with a host run
// of its own.
INSTANTIATE_TEST_SUITE_P(EveryArea, WriteTest,
                         ::testing::Combine(::testing::ValuesIn(kWrites),
                                            ::testing::Values(kHostLink, kBinary)),
                         framedName<WriteCase>);

// The tests below run once in each framing.
class Framed : public ::testing::TestWithParam<Framing> {};
// googletest takes the suite name from the class, so each group has its own empty fixture. A new
// one also needs an INSTANTIATE_TEST_SUITE_P line below, or its tests do not run.
class FramedBitWrites : public Framed {};
class FramedRead : public Framed {};
class FramedWatch : public Framed {};
class FramedMultiDrop : public Framed {};

// Bits of one word written one after another: each read-modify-write keeps the bits before it,
// and the gateway changes only the bit it is given.
TEST_P(FramedBitWrites, KeepTheOtherBitsOfTheWord) {
    NEED_LINE();
    // Bits 1, 2 and 4 are set and bit 3 is cleared, so these writes leave binary 10110 in the low
    // bits of HR7. A write that built the word from an old copy would lose an earlier bit, for
    // example HR7.01 when HR7.02 is written.
    const HostRun r = runFramed(GetParam(), "write HR7.01=1 HR7.02=1 HR7.03=0 HR7.04=1 --verify",
                                QStringLiteral("--no-live"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    for (const char *label : {"HR7.01", "HR7.02", "HR7.03", "HR7.04"}) {
        EXPECT_TRUE(verifyEntry(r, label).value(QStringLiteral("ok")).toBool())
            << label << describe(r);
    }
    // The zero lies between ones, so it also shows that the writes of HR7.02 and HR7.04 did not
    // spill into their neighbour.
    EXPECT_EQ(verified(r, "HR7.03"), 0) << describe(r);
}

// --- Reads and watches.

TEST_P(FramedRead, EveryAreaKindAnswers) {
    NEED_LINE();
    // Reads may overlap, unlike writes: DM0 is asked for alone and again as a part of DM0:40.
    const HostRun r = runFramed(GetParam(), "read DM0 IR0 HR0 LR0 AR0 TC0 IR0.00 HR0.01 LR0.02 "
                                            "AR0.03 TCF0 DM0:40");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    const QJsonObject read = r.last("read");
    EXPECT_TRUE(read.value(QStringLiteral("ok")).toBool()) << describe(r);
    // One entry for each of the 12 variables asked for; DM0 and DM0:40 have separate keys although
    // they share a word.
    EXPECT_EQ(read.value(QStringLiteral("values")).toObject().size(), 12) << describe(r);
    // Forty words take more than one block, so the host has to join the parts into one array of
    // full length.
    EXPECT_EQ(read.value(QStringLiteral("values"))
                  .toObject()
                  .value(QStringLiteral("DM0:40"))
                  .toArray()
                  .size(),
              40)
        << describe(r);
}

TEST_P(FramedWatch, EveryVariableIsFreshAfterSomeCycles) {
    NEED_LINE();
    const HostRun r =
        runFramed(GetParam(), "watch DM0 DM5:3 IR0.00 HR0 TC0 TCF0:16 --cycles 3 --refresh-ms 0");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    // With --refresh-ms 0 three cycles are expected to give at least three records.
    EXPECT_GE(r.count("watch"), 3) << describe(r);
    EXPECT_TRUE(r.last("watch").value(QStringLiteral("stale")).toArray().isEmpty()) << describe(r);
    const QJsonObject summary = r.last("summary");
    EXPECT_GE(summary.value(QStringLiteral("cycles")).toDouble(), 3) << describe(r);
    // Nothing disturbs the line in this test, so a single failed exchange is already an error,
    // even if a later cycle made up for it.
    EXPECT_EQ(summary.value(QStringLiteral("give_ups")).toDouble(), 0) << describe(r);
    EXPECT_EQ(summary.value(QStringLiteral("failures")).toDouble(), 0) << describe(r);
    expectModeChanges(GetParam(), r);
}

// --- Several units on one line.

TEST_P(FramedMultiDrop, UnitsAreWrittenAndReadApart) {
    NEED_LINE();
    // The same word is written in four units, each with 100 plus its unit number, so a frame that
    // reached the wrong unit would show as a wrong value. Unit 13 adds a number of two digits.
    const HostRun r =
        runFramed(GetParam(), "write 0:DM10=100 1:DM10=101 5:DM10=105 13:DM10=113 --verify",
                  QStringLiteral("--no-live"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(verified(r, "0:DM10"), 100) << describe(r);
    EXPECT_EQ(verified(r, "1:DM10"), 101) << describe(r);
    EXPECT_EQ(verified(r, "5:DM10"), 105) << describe(r);
    EXPECT_EQ(verified(r, "13:DM10"), 113) << describe(r);
}

TEST_P(FramedMultiDrop, DeadUnitAmongOthersIsReadApart) {
    NEED_LINE();
    // The short timeout and the single retry keep the wait for the silent unit brief.
    const HostRun r =
        runFramed(GetParam(), "read 0:DM0 1:DM0 5:DM0 --timeout-ms 100 --retry-limit 1",
                  QStringLiteral("--dead-units=1"));
    // One failed variable is enough for exit code 1, yet the values that were read are still
    // reported.
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    const QJsonObject read = r.last("read");
    // Comparing the complete key lists shows that each variable is in exactly one of the two
    // objects. QJsonObject returns its keys sorted, so the expected lists must be sorted too.
    EXPECT_EQ(read.value(QStringLiteral("values")).toObject().keys(),
              QStringList({"0:DM0", "5:DM0"}))
        << describe(r);
    EXPECT_EQ(read.value(QStringLiteral("errors")).toObject().keys(), QStringList({"1:DM0"}))
        << describe(r);
}

INSTANTIATE_TEST_SUITE_P(Framings, FramedBitWrites, ::testing::Values(kHostLink, kBinary),
                         framingName);
INSTANTIATE_TEST_SUITE_P(Framings, FramedRead, ::testing::Values(kHostLink, kBinary), framingName);
INSTANTIATE_TEST_SUITE_P(Framings, FramedWatch, ::testing::Values(kHostLink, kBinary), framingName);
INSTANTIATE_TEST_SUITE_P(Framings, FramedMultiDrop, ::testing::Values(kHostLink, kBinary),
                         framingName);

TEST(Trace, ShowsFramesAndResultCodes) {
    NEED_LINE();
    const HostRun r = runHost(split("read DM0 --trace"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    // Unit 00 is switched to another mode first, and then DM is read from word 0000 with a count
    // of 0001. The expected texts stop before the checksum, so they do not depend on how it is
    // computed.
    EXPECT_TRUE(r.err.contains(QLatin1String("-> @00SC02"))) << describe(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("-> @00RD00000001"))) << describe(r);
    // The carriage return that ends a frame is shown as readable text, which keeps the trace to
    // one line per frame.
    EXPECT_TRUE(r.err.contains(QLatin1String("*<CR>"))) << describe(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("DataCom(15) -> 1 ok"))) << describe(r);
}

TEST(MultiDrop, ThreeUnitsAreWatched) {
    NEED_LINE();
    // Two units are asked for the same word and the third for a single bit, so both kinds of
    // variable share the line.
    const HostRun r = runHost(split("watch 0:DM0 1:DM0 5:HR0.01 --cycles 3 --json"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.last("watch").value(QStringLiteral("stale")).toArray().isEmpty()) << describe(r);
}

TEST(MultiDrop, DeadUnitDoesNotStopTheOthers) {
    NEED_LINE();
    // The run is limited by time and not by cycles, so the number of cycles reached shows whether
    // the silent unit held up the others. What follows --sim-args is meant for the simulator,
    // which is why it comes last.
    const HostRun r = runHost(split("watch 0:DM0 1:DM0 5:DM0 --timeout-ms 100 --retry-limit 1 "
                                    "--seconds 4 --refresh-ms 0 --json --sim-args --dead-units=1"));
    EXPECT_EQ(r.exitCode, 1) << describe(r); // not every variable was read
    const QJsonObject last = r.last("watch");
    const QJsonArray stale = last.value(QStringLiteral("stale")).toArray();
    // Exactly the dead unit's variable is stale; a live one in this list would mean that the
    // failure had spread.
    EXPECT_EQ(stale, QJsonArray({QStringLiteral("1:DM0")})) << describe(r);
    // The live units kept updating: many cycles without unit 1.
    EXPECT_GE(last.value(QStringLiteral("cycle")).toDouble(), 5) << describe(r);
}

// `status` reports one entry per unit asked for, in order; any unit that fails makes it exit 1.
struct StatusCase {
    const char *name;
    const char *hostArgs;
    // Added as one argument without splitting, so it must not hold several options separated by
    // spaces.
    const char *simArgs;
    // Its length is also the expected number of entries in the report, and its order is that of
    // the units in hostArgs.
    std::vector<bool> ok; // per unit asked for
};

std::ostream &operator<<(std::ostream &os, const StatusCase &c) {
    return os << c.name;
}

// Each row has at least one failing unit, because the test expects exit code 1 for all of them. A
// row with only good units would need another expectation.
const StatusCase kStatus[] = {
    {"unit_missing_from_the_line", "status 0 1 5", "--units=0,5", {true, false, true}},
    {"unit_refusing_the_mode_change", "status 0 2", "--refuse-mode-units=2", {true, false}},
};

class StatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTest, ReportsEachUnit) {
    NEED_LINE();
    const StatusCase &c = GetParam();
    const HostRun r =
        runHost(split(c.hostArgs) << split("--timeout-ms 100 --retry-limit 1 --json --sim-args")
                                  << QLatin1String(c.simArgs));
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    const QJsonArray units = r.last("status").value(QStringLiteral("units")).toArray();
    // The sizes must agree before the loop, which uses the index of the report to read c.ok.
    ASSERT_EQ(units.size(), static_cast<int>(c.ok.size())) << describe(r);
    for (int i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].toObject().value(QStringLiteral("ok")).toBool(),
                  c.ok[static_cast<size_t>(i)])
            << "unit entry " << i << "\n"
            << describe(r);
    }
}

INSTANTIATE_TEST_SUITE_P(Status, StatusTest, ::testing::ValuesIn(kStatus),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Read, DeadUnitFailsWithinTheRetries) {
    NEED_LINE();
    const HostRun r = runHost(split("read 3:DM0 --timeout-ms 100 --retry-limit 1 --json "
                                    "--sim-args --dead-units=3"));
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    // The default of true makes a missing record or field fail the check, instead of passing for
    // the failure that is expected here.
    EXPECT_FALSE(r.last("read").value(QStringLiteral("ok")).toBool(true)) << describe(r);
}

TEST(Write, DeadUnitAmongOthers) {
    NEED_LINE();
    // Each unit gets its own result, so the failure of unit 1 must neither stop the write to unit
    // 5 after it nor mark the one to unit 0 as failed.
    const HostRun r = runHost(split("write 0:DM1=10 1:DM1=11 5:DM1=15 --verify --timeout-ms 100 "
                                    "--retry-limit 1 --json --sim-args --dead-units=1"));
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    const QJsonObject results = r.last("write").value(QStringLiteral("results")).toObject();
    EXPECT_EQ(results.value(QStringLiteral("0:DM1")), QStringLiteral("ok")) << describe(r);
    // Only "ok" is ruled out; the wording of the failure is left open.
    EXPECT_NE(results.value(QStringLiteral("1:DM1")), QStringLiteral("ok")) << describe(r);
    EXPECT_EQ(results.value(QStringLiteral("5:DM1")), QStringLiteral("ok")) << describe(r);
    // The read back must also go on past the dead unit to reach unit 5.
    EXPECT_EQ(verified(r, "5:DM1"), 15) << describe(r);
}

// --- Line faults: every kind is repeated past, and the values still arrive.

struct FaultCase {
    const char *name;
    // Several options in one string, which is handed to runFramed as it is.
    const char *simArgs;
};

std::ostream &operator<<(std::ostream &os, const FaultCase &c) {
    return os << c.name;
}

// The fixed seeds let a failure be reproduced with the same random choices. The delays of 150 and
// 300 ms are longer than the 100 ms timeout the tests set, so such a reply can come in when the
// host has already given up waiting and sent its request again.
const FaultCase kFaults[] = {
    {"dropped_replies", "--seed 7 --drop 30"},
    {"bad_fcs", "--seed 7 --bad-fcs 30"},
    {"truncated_replies", "--seed 7 --truncate 30"},
    {"delayed_past_the_timeout", "--seed 7 --delay 30 --delay-ms 150"},
    {"late_replies", "--seed 7 --late 20 --late-ms 300"},
    {"every_fault_at_once",
     "--seed 9 --drop 10 --bad-fcs 10 --truncate 10 --late 10 --late-ms 300"},
};

// Each fault in Host Link and in binary frames.
class FaultTest : public ::testing::TestWithParam<std::tuple<FaultCase, Framing>> {};

TEST_P(FaultTest, WatchRecovers) {
    NEED_LINE();
    const HostRun r = runFramed(std::get<1>(GetParam()),
                                "watch DM0:4 HR0.01 TC0 --cycles 10 --timeout-ms 100 "
                                "--retry-limit 5",
                                QLatin1String(std::get<0>(GetParam()).simArgs));
    // Exit code 0 requires that each variable was read, whatever happened to single replies.
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.last("watch").value(QStringLiteral("stale")).toArray().isEmpty()) << describe(r);
    // Shows that faults really struck; without it the test would also pass on an undisturbed line.
    // A change to the seed, the rates or the number of cycles can make this check fail.
    EXPECT_GT(r.last("summary").value(QStringLiteral("retries")).toDouble(), 0) << describe(r);
}

TEST_P(FaultTest, WritesArriveAsWritten) {
    NEED_LINE();
    // The space before --no-live keeps it apart from the last fault option, as in "--drop 30
    // --no-live". A single write has no later cycles to make up for a failure, so each exchange
    // must succeed within its retries.
    const HostRun r =
        runFramed(std::get<1>(GetParam()),
                  "write DM50:3=7,8,9 HR9.05=1 --verify --timeout-ms 100 "
                  "--retry-limit 8",
                  QLatin1String(std::get<0>(GetParam()).simArgs) + QStringLiteral(" --no-live"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    // A unit may have carried out a write whose reply was lost. The repeat then writes the same
    // values again, so the result stays the same.
    EXPECT_EQ(verified(r, "DM50:3"), QJsonArray({7, 8, 9})) << describe(r);
    EXPECT_EQ(verified(r, "HR9.05"), 1) << describe(r);
}

// Six kinds of fault in two framings give 12 runs of each of the two tests.
INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         ::testing::Combine(::testing::ValuesIn(kFaults),
                                            ::testing::Values(kHostLink, kBinary)),
                         framedName<FaultCase>);

} // namespace
