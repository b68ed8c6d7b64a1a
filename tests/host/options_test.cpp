#include "options.h"

#include "printers.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace host {
namespace {

QStringList args(const std::vector<const char *> &list) {
    QStringList a{QStringLiteral("cpmlink-host")};
    for (const char *s : list) {
        a << QString::fromLocal8Bit(s);
    }
    return a;
}

// The options parsed with a config file of `contents` before the other `arguments`.
OptionsResult parseWithConfig(const char *contents, const std::vector<const char *> &arguments) {
    QTemporaryFile file;
    if (!file.open()) {
        OptionsResult failed;
        failed.error = QStringLiteral("cannot make the config file");
        return failed;
    }
    file.write(contents);
    file.close();
    const QByteArray path = file.fileName().toLocal8Bit();
    std::vector<const char *> a{"--config", path.constData()};
    a.insert(a.end(), arguments.begin(), arguments.end());
    return parseHostOptions(args(a));
}

struct Case {
    const char *name;
    std::vector<const char *> arguments;
    const char *error; // part of the usage error; empty: valid
};

std::ostream &operator<<(std::ostream &os, const Case &c) {
    return os << c.name;
}

const Case kCases[] = {
    {"watch", {"watch", "DM100"}, ""},
    {"status_without_units", {"status"}, ""},
    {"write_with_verify", {"write", "DM100=1", "--verify"}, ""},
    {"real_port", {"--port", "/dev/ttyUSB0", "read", "DM0"}, ""},
    {"device_server", {"--tcp", "10.0.0.5:4001", "read", "DM0"}, ""},
    {"tcp_without_port", {"--tcp", "10.0.0.5", "read", "DM0"}, "--tcp '10.0.0.5'"},
    {"tcp_and_port",
     {"--tcp", "10.0.0.5:4001", "--port", "/dev/ttyS0", "read", "DM0"},
     "--tcp excludes --port"},
    {"negative_line_wait", {"--line-wait", "-1", "read", "DM0"}, "--line-wait '-1'"},
    {"no_command", {}, "no command given"},
    {"unknown_command", {"poke", "DM0"}, "unknown command 'poke'"},
    {"watch_without_address", {"watch"}, "watch needs at least one address"},
    {"write_without_value", {"write"}, "write needs at least one ADDR=VALUE"},
    {"unknown_option", {"--bogus", "watch", "DM0"}, "Unknown option 'bogus'"},
    {"baud_not_number", {"--baud", "fast", "watch", "DM0"}, "--baud 'fast'"},
    {"data_bits_9", {"--data-bits", "9", "watch", "DM0"}, "--data-bits '9'"},
    {"stop_bits_3", {"--stop-bits", "3", "watch", "DM0"}, "--stop-bits '3'"},
    {"parity_unknown", {"--parity", "weird", "watch", "DM0"}, "--parity 'weird'"},
    {"timeout_zero", {"--timeout-ms", "0", "watch", "DM0"}, "--timeout-ms '0'"},
    {"negative_gap", {"--gap-ms", "-5", "watch", "DM0"}, "--gap-ms '-5'"},
    {"block_size_zero", {"--block-size", "0", "watch", "DM0"}, "--block-size '0'"},
    {"unit_32", {"--unit", "32", "watch", "DM0"}, "--unit '32'"},
    {"negative_retry_limit", {"--retry-limit", "-1", "watch", "DM0"}, "--retry-limit '-1'"},
    {"word_order_unknown", {"--word-order", "middle", "watch", "DM0"}, "--word-order 'middle'"},
    {"negative_seconds", {"--seconds", "-1", "watch", "DM0"}, "--seconds '-1'"},
    {"scan_ms", {"--scan-ms", "250", "watch", "DM0"}, ""},
    {"negative_scan_ms", {"--scan-ms", "-1", "watch", "DM0"}, "--scan-ms '-1'"},
    {"simulate_and_port",
     {"--simulate", "--port", "/dev/ttyS0", "watch", "DM0"},
     "exclude each other"},
    {"verify_outside_write", {"--verify", "read", "DM0"}, "--verify belongs to the write"},
    {"missing_config", {"--config", "/nonexistent/host.ini", "watch", "DM0"}, "no such readable"},
};

class OptionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(OptionsTest, Parses) {
    const Case &c = GetParam();
    const OptionsResult r = parseHostOptions(args(c.arguments));
    if (*c.error == '\0') {
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    } else {
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << r.error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OptionsTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Options, DefaultsAreThoseOfASerialMaster) {
    const OptionsResult r = parseHostOptions(args({"watch", "DM0"}));
    ASSERT_TRUE(r.error.isEmpty());
    const HostOptions &o = r.options;
    EXPECT_TRUE(o.simulate);
    EXPECT_EQ(o.baud, 9600);
    EXPECT_EQ(o.dataBits, 7);
    EXPECT_EQ(o.parity, Parity::Even);
    EXPECT_EQ(o.stopBits, 2);
    EXPECT_EQ(o.timeoutMs, 1000);
    EXPECT_FALSE(o.blockSize.has_value());
    EXPECT_EQ(o.retryLimit, 3);
    EXPECT_EQ(o.writeMode, 2);
    EXPECT_EQ(o.wordOrder, WordOrder::LoHi);
    EXPECT_EQ(o.scanMs, 0);             // back to back
    EXPECT_EQ(bitsPerCharacter(o), 11); // 7E2 with its start bit
    EXPECT_TRUE(o.tcp.isEmpty());
    EXPECT_EQ(o.lineWaitSeconds, 10);
}

TEST(Options, DeviceServerFromTheConfigFile) {
    const OptionsResult r =
        parseWithConfig("[line]\ntcp=plc-gw.local:4001\n[run]\nline-wait=30\n", {"read", "DM0"});
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.options.tcp, QLatin1String("plc-gw.local:4001"));
    EXPECT_FALSE(r.options.simulate);
    EXPECT_EQ(r.options.lineWaitSeconds, 30);
}

TEST(Options, ConfigFileFillsInAndCommandLineWins) {
    const OptionsResult r = parseWithConfig("[line]\nport=/dev/ttyS3\nbaud=19200\nparity=odd\n"
                                            "[driver]\nblock-size=10\nmulti-station=true\n"
                                            "[simulator]\nsim-args=--drop 0.1 --seed 4\n"
                                            "[output]\nword-order=hilo\n"
                                            "[run]\nscan-ms=500\n",
                                            {"--baud", "4800", "watch", "DM0"});
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    const HostOptions &o = r.options;
    EXPECT_EQ(o.port, QLatin1String("/dev/ttyS3"));
    EXPECT_FALSE(o.simulate);
    EXPECT_EQ(o.baud, 4800);
    EXPECT_EQ(o.parity, Parity::Odd);
    ASSERT_TRUE(o.blockSize.has_value());
    EXPECT_EQ(*o.blockSize, 10);
    EXPECT_TRUE(o.multiStation);
    EXPECT_EQ(o.simArgs, QStringList({"--drop", "0.1", "--seed", "4"}));
    EXPECT_EQ(o.wordOrder, WordOrder::HiLo);
    EXPECT_EQ(o.scanMs, 500);
    EXPECT_EQ(bitsPerCharacter(o), 11);
}

// The line load counts each character's start, data, parity and stop bits as the port is set:
// binary frames with 8 data bits count more than Host Link's 7E2.
TEST(Options, BitsPerCharacterFollowTheFraming) {
    const struct {
        std::vector<const char *> framing;
        int bits;
    } rows[] = {
        {{"--data-bits", "8", "--parity", "none", "--stop-bits", "1"}, 10},
        {{"--data-bits", "8", "--parity", "even", "--stop-bits", "1"}, 11},
        {{"--binary", "--data-bits", "8", "--parity", "even", "--stop-bits", "2"}, 12},
        {{"--data-bits", "7", "--parity", "odd", "--stop-bits", "1"}, 10},
    };
    for (const auto &r : rows) {
        std::vector<const char *> a = r.framing;
        a.push_back("watch");
        a.push_back("DM0");
        const OptionsResult o = parseHostOptions(args(a));
        ASSERT_TRUE(o.error.isEmpty()) << o.error.toStdString();
        EXPECT_EQ(bitsPerCharacter(o.options), r.bits) << r.framing[1];
    }
}

TEST(Options, ConfigFileValuesAreChecked) {
    const OptionsResult r = parseWithConfig("[driver]\nretry-limit=many\n", {"watch", "DM0"});
    EXPECT_TRUE(r.error.contains(QLatin1String("--retry-limit 'many'"))) << r.error.toStdString();
}

// The example file that comes with the tool must stay loadable.
TEST(Options, ExampleConfigLoads) {
    const QString example =
        QStringLiteral(TEST_DATA_DIR "/../../tools/host/cpmlink-host.example.ini");
    const OptionsResult r =
        parseHostOptions(args({"--config", example.toLocal8Bit().constData(), "watch", "DM0"}));
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
}

} // namespace
} // namespace host
