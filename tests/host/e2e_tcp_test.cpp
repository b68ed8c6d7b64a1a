// cpmlink-host through a serial device server: the simulator listens on a TCP port of
// 127.0.0.1 and the host reaches it with --tcp, in Host Link and in binary frames. The same
// writes, values and paced cycles as on a pseudo-terminal.
#include "e2e_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::describe;
using e2e::Framing;
using e2e::HostRun;
using e2e::verified;
using e2e::verifyEntry;

// Each test has a fixture object of its own, so it talks to a fresh simulator, and sim_ stays
// alive until the host run has ended.
class DeviceServer : public ::testing::TestWithParam<Framing> {
protected:
    // Starts the simulator on a port the system picks; the host's arguments to reach it.
    QStringList line() {
        const QString first =
            sim_.start({QStringLiteral("--no-live"), QStringLiteral("--tcp-listen"),
                        QStringLiteral("127.0.0.1:0")});
        // Any other first text counts as a failed start and goes into the failure message; the
        // empty list then tells run() not to start the host.
        if (!first.startsWith(QLatin1String("TCP 127.0.0.1:"))) {
            ADD_FAILURE() << "the simulator did not say its port: " << first.toStdString();
            return {};
        }
        return {QStringLiteral("--tcp"), first.section(QLatin1Char(' '), 1)};
    }
    HostRun run(const QString &arguments) {
        // line() has to come before the host run, since the port is known only once the simulator
        // listens.
        QStringList args = line();
        if (args.isEmpty()) {
            return {};
        }
        args << e2e::split(arguments) << QStringLiteral("--json");
        // Binary frames carry whole bytes, which seven data bits could not hold, so the host is
        // told to use eight.
        if (GetParam().binary) {
            args << QStringLiteral("--binary") << QStringLiteral("--data-bits")
                 << QStringLiteral("8");
        }
        return e2e::runHost(args);
    }

    e2e::LiveSim sim_;
};

TEST_P(DeviceServer, WritesReadBackInEveryKindOfValue) {
    NEED_LINE();
    // Three words hold six characters, so "Pump" leaves two padding bytes that must not show in
    // the text read back.
    const HostRun r = run(QStringLiteral("write DM100:4/u64=1234567890123 DM200:3/str=Pump "
                                         "HR5/lbcd=12345678 IR10.03=1 TC2=42 --verify"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    for (const char *label : {"DM100:4/u64", "DM200:3/str", "HR5/lbcd", "IR10.03", "TC2"})
        EXPECT_TRUE(verifyEntry(r, label).value(QStringLiteral("ok")).toBool())
            << label << describe(r);
    EXPECT_EQ(verified(r, "DM200:3/str"), QStringLiteral("Pump")) << describe(r);
    EXPECT_EQ(verified(r, "IR10.03"), 1) << describe(r);
    EXPECT_EQ(verified(r, "TC2"), 42) << describe(r);
}

TEST_P(DeviceServer, PacedWatchKeepsEveryVariableFresh) {
    NEED_LINE();
    const HostRun r = run(QStringLiteral("watch DM0:4 HR0 TCF0:8 --scan-ms 100 --cycles 3 "
                                         "--refresh-ms 0"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    // An empty stale list means that the last record had a fresh value for each watched variable.
    EXPECT_TRUE(r.last("watch").value(QStringLiteral("stale")).toArray().isEmpty()) << describe(r);
    const QJsonObject summary = r.last("summary");
    EXPECT_GE(summary.value(QStringLiteral("cycles")).toDouble(), 3) << describe(r);
    EXPECT_EQ(summary.value(QStringLiteral("give_ups")).toDouble(), 0) << describe(r);
    EXPECT_EQ(summary.value(QStringLiteral("outages")).toDouble(), 0) << describe(r);
}

INSTANTIATE_TEST_SUITE_P(Framings, DeviceServer, ::testing::Values(e2e::kHostLink, e2e::kBinary),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
