// cpmlink-host --binary end to end: the driver's binary request frames over 8 data bits to
// cpmlink-sim, whose gateway answers them in the Host Link reply form: the trace, pacing, refused
// mode changes and late replies.
#include "e2e_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::describe;
using e2e::HostRun;
using e2e::runHost;
using e2e::split;

// The host in binary frames on an 8-bit line; `simArgs` go to the simulator.
HostRun runBinary(const QString &hostArgs, const QString &simArgs = QString()) {
    return e2e::runFramed(e2e::kBinary, hostArgs, simArgs);
}

// The reads, writes, watches, units and line faults that hold alike in Host Link are in
// e2e_test.cpp, run in both framings; here is what only binary frames show.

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

} // namespace
