// cpmlink-host --binary end to end: the driver's binary request frames over 8 data bits to
// cpmlink-sim, whose gateway answers them in the Host Link reply form. The same reads, writes and
// watches as the Host Link path, with line faults, pacing and several units.
#include "e2e_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using e2e::describe;
using e2e::HostRun;
using e2e::runHost;
using e2e::split;
using e2e::verified;
using e2e::verifyEntry;

// The host in binary mode on an 8-bit line; `simArgs` go to the simulator, after --data-bits 8
// so that a paced line carries 8-bit characters too.
HostRun runBinary(const QString &hostArgs, const QString &simArgs = QString()) {
    QStringList args = hostArgs.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    args << QStringLiteral("--binary") << QStringLiteral("--data-bits") << QStringLiteral("8")
         << QStringLiteral("--json") << QStringLiteral("--sim-args")
         << (QStringLiteral("--data-bits 8 ") + simArgs).trimmed();
    return runHost(args);
}

// --- Writes of every area kind, read back through binary one-shot reads in the same run.

struct BinaryWriteCase {
    const char *name;
    const char *assignment;
    const char *label;
    QJsonValue expected;
};

std::ostream &operator<<(std::ostream &os, const BinaryWriteCase &c) {
    return os << c.name;
}

const BinaryWriteCase kBinaryWrites[] = {
    {"dm_word", "DM100=1234", "DM100", 1234},
    {"dm_range", "DM110:3=1,2,3", "DM110:3", QJsonArray({1, 2, 3})},
    {"dm_i32", "DM120/i32=-70000", "DM120/i32", -70000},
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
    // 21 words make a 64-byte frame whose length byte is "@".
    {"dm_21_words", "DM300:21=7", "DM300:21", QJsonValue()},
};

class BinaryWrite : public ::testing::TestWithParam<BinaryWriteCase> {};

TEST_P(BinaryWrite, ReadsBackAsWritten) {
    NEED_LINE();
    const BinaryWriteCase &c = GetParam();
    const HostRun r =
        runBinary(QStringLiteral("write %1 --verify").arg(QLatin1String(c.assignment)),
                  QStringLiteral("--no-live"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.last("write").value(QStringLiteral("ok")).toBool()) << describe(r);
    EXPECT_TRUE(verifyEntry(r, c.label).value(QStringLiteral("ok")).toBool()) << describe(r);
    if (!c.expected.isNull()) {
        EXPECT_EQ(verified(r, c.label), c.expected) << describe(r);
    }
    // The gateway switches the unit itself: the host sends no mode change in binary mode.
    EXPECT_EQ(r.last("summary").value(QStringLiteral("mode_changes")).toDouble(), 0) << describe(r);
}

INSTANTIATE_TEST_SUITE_P(EveryArea, BinaryWrite, ::testing::ValuesIn(kBinaryWrites),
                         [](const auto &info) { return std::string(info.param.name); });

// Bits of one word written one after another: the gateway changes only the bit it is given.
TEST(BinaryBitWrites, KeepTheOtherBitsOfTheWord) {
    NEED_LINE();
    const HostRun r = runBinary("write HR7.01=1 HR7.02=1 HR7.03=0 HR7.04=1 --verify",
                                QStringLiteral("--no-live"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    for (const char *label : {"HR7.01", "HR7.02", "HR7.03", "HR7.04"}) {
        EXPECT_TRUE(verifyEntry(r, label).value(QStringLiteral("ok")).toBool())
            << label << describe(r);
    }
    EXPECT_EQ(verified(r, "HR7.03"), 0) << describe(r);
}

// --- Reads and watches.

TEST(BinaryRead, EveryAreaKindAnswers) {
    NEED_LINE();
    const HostRun r = runBinary("read DM0 IR0 HR0 LR0 AR0 TC0 IR0.00 HR0.01 LR0.02 AR0.03 TCF0 "
                                "DM0:40");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    const QJsonObject read = r.last("read");
    EXPECT_TRUE(read.value(QStringLiteral("ok")).toBool()) << describe(r);
    EXPECT_EQ(read.value(QStringLiteral("values")).toObject().size(), 12) << describe(r);
}

TEST(BinaryWatch, EveryVariableIsFreshAfterSomeCycles) {
    NEED_LINE();
    const HostRun r = runBinary("watch DM0 DM5:3 IR0.00 HR0 TC0 TCF0:16 --cycles 3 --refresh-ms 0");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_GE(r.count("watch"), 3) << describe(r);
    EXPECT_TRUE(r.last("watch").value(QStringLiteral("stale")).toArray().isEmpty()) << describe(r);
    const QJsonObject summary = r.last("summary");
    EXPECT_GE(summary.value(QStringLiteral("cycles")).toDouble(), 3) << describe(r);
    EXPECT_EQ(summary.value(QStringLiteral("give_ups")).toDouble(), 0) << describe(r);
    EXPECT_EQ(summary.value(QStringLiteral("failures")).toDouble(), 0) << describe(r);
}

TEST(BinaryTrace, ShowsTheBinaryFrameAndTheHostLinkReply) {
    NEED_LINE();
    const HostRun r = runHost(split("read DM0 --binary --data-bits 8 --trace"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    // The one-shot read of DM 0: 22 bytes, length 0x16 first; no SC02 before it.
    EXPECT_TRUE(r.err.contains(QLatin1String("-> <16>"))) << describe(r);
    EXPECT_FALSE(r.err.contains(QLatin1String("SC02"))) << describe(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("<- @00RD00"))) << describe(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("DataCom(15) -> 1 ok"))) << describe(r);
}

// A paced line carries the 22 bytes of each request and the reply at 9600 bit/s, 12 bits a
// character for 8E2: one exchange of a one-word read takes at least (22 + 15) x 12 / 9600 s.
TEST(BinaryPace, RepliesTakeTheirTimeOnTheLine) {
    NEED_LINE();
    const HostRun r = runBinary("read DM0", QStringLiteral("--pace"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_GE(r.last("summary").value(QStringLiteral("reply_ms_mean")).toDouble(), 15 * 12 / 9.6)
        << describe(r);
}

// --- Several units on one line.

TEST(BinaryMultiDrop, UnitsAreWrittenAndReadApart) {
    NEED_LINE();
    const HostRun r =
        runBinary("write 0:DM10=100 1:DM10=101 13:DM10=113 --verify", QStringLiteral("--no-live"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(verified(r, "0:DM10"), 100) << describe(r);
    EXPECT_EQ(verified(r, "1:DM10"), 101) << describe(r);
    EXPECT_EQ(verified(r, "13:DM10"), 113) << describe(r);
}

TEST(BinaryMultiDrop, DeadUnitAmongOthers) {
    NEED_LINE();
    const HostRun r = runBinary("read 0:DM0 1:DM0 5:DM0 --timeout-ms 100 --retry-limit 1",
                                QStringLiteral("--dead-units=1"));
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    const QJsonObject read = r.last("read");
    EXPECT_EQ(read.value(QStringLiteral("values")).toObject().keys(),
              QStringList({"0:DM0", "5:DM0"}))
        << describe(r);
    EXPECT_EQ(read.value(QStringLiteral("errors")).toObject().keys(), QStringList({"1:DM0"}))
        << describe(r);
}

// A unit that refuses mode changes refuses the gateway's too: its write is reported failed,
// the other unit's goes through.
TEST(BinaryWriteRefused, UnitThatKeepsRunModeIsReportedNotWritten) {
    NEED_LINE();
    const HostRun r = runBinary("write 0:DM1=10 2:DM1=12 --verify --timeout-ms 100 --retry-limit 1",
                                QStringLiteral("--no-live --refuse-mode-units=2"));
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    const QJsonObject results = r.last("write").value(QStringLiteral("results")).toObject();
    EXPECT_EQ(results.value(QStringLiteral("0:DM1")), QStringLiteral("ok")) << describe(r);
    EXPECT_TRUE(
        results.value(QStringLiteral("2:DM1")).toString().contains(QLatin1String("refused")))
        << describe(r);
}

// --- Line faults hit binary exchanges like Host Link ones, and are repeated past.

struct BinaryFaultCase {
    const char *name;
    const char *simArgs;
};

std::ostream &operator<<(std::ostream &os, const BinaryFaultCase &c) {
    return os << c.name;
}

const BinaryFaultCase kBinaryFaults[] = {
    {"dropped_replies", "--seed 7 --drop 30"},
    {"bad_fcs", "--seed 7 --bad-fcs 30"},
    {"truncated_replies", "--seed 7 --truncate 30"},
    {"late_replies", "--seed 7 --late 20 --late-ms 300"},
    {"every_fault_at_once",
     "--seed 9 --drop 10 --bad-fcs 10 --truncate 10 --late 10 --late-ms 300"},
};

class BinaryFault : public ::testing::TestWithParam<BinaryFaultCase> {};

TEST_P(BinaryFault, WatchRecovers) {
    NEED_LINE();
    const HostRun r = runBinary("watch DM0:4 HR0.01 TC0 --cycles 10 --timeout-ms 100 "
                                "--retry-limit 5",
                                QString::fromLatin1(GetParam().simArgs));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.last("watch").value(QStringLiteral("stale")).toArray().isEmpty()) << describe(r);
    EXPECT_GT(r.last("summary").value(QStringLiteral("retries")).toDouble(), 0) << describe(r);
}

TEST_P(BinaryFault, WritesArriveAsWritten) {
    NEED_LINE();
    const HostRun r =
        runBinary("write DM50:3=7,8,9 HR9.05=1 --verify --timeout-ms 100 "
                  "--retry-limit 8",
                  QString::fromLatin1(GetParam().simArgs) + QStringLiteral(" --no-live"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(verified(r, "DM50:3"), QJsonArray({7, 8, 9})) << describe(r);
    EXPECT_EQ(verified(r, "HR9.05"), 1) << describe(r);
}

// A late reply to one read must not be taken for the reply to the next one of the same length:
// HR 0 stays 0 while TC 0 and DM 0 move.
TEST(BinaryLateReplies, AreNotTakenForTheNextRead) {
    NEED_LINE();
    const HostRun r = runBinary("watch HR0 TC0 DM0 --cycles 60 --timeout-ms 100 --retry-limit 5 "
                                "--refresh-ms 0",
                                QStringLiteral("--seed 1 --late 30 --late-ms 150"));
    // A give-up here and there may leave a value stale; a value of another read never shows.
    int watches = 0;
    for (const QJsonObject &e : r.events) {
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("watch")) {
            ++watches;
            EXPECT_EQ(e.value(QStringLiteral("values")).toObject().value(QStringLiteral("HR0")), 0)
                << describe(r);
        }
    }
    EXPECT_GE(watches, 60) << describe(r);
    EXPECT_GT(r.last("summary").value(QStringLiteral("retries")).toDouble(), 0) << describe(r);
}

INSTANTIATE_TEST_SUITE_P(Faults, BinaryFault, ::testing::ValuesIn(kBinaryFaults),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
