// The command line: what each option sets, and the lines that are refused.

#include "options.h"

#include <gtest/gtest.h>

namespace {

using sim::OptionParser;

// Feeds command lines to a new OptionParser and checks what comes back: filled-in options, a help
// or version request, or an error text. Tests of valid lines go through parseOk and compare the
// resulting fields. Refused lines are rows of kBadCases, each run as its own test. The program
// name is put in front here because the parser expects a full argument list, so the tests pass
// just the arguments after it.
OptionParser::Result parse(const QStringList &args) {
    OptionParser parser;
    return parser.parse(QStringList{"cpmlink-sim"} + args);
}

// A refused line is recorded as a failure together with the parser's error, and default options
// are returned. The caller's checks therefore still run and never read an empty optional.
sim::SimOptions parseOk(const QStringList &args) {
    const OptionParser::Result r = parse(args);
    EXPECT_TRUE(r.options.has_value()) << r.error.toStdString();
    return r.options.value_or(sim::SimOptions());
}

TEST(Options, Defaults) {
    const sim::SimOptions o = parseOk({"--pty"});
    EXPECT_EQ(o.port, sim::PortKind::Pty);
    EXPECT_EQ(o.serial.baud, 9600);
    // One start bit, 7 data bits, one parity bit and 2 stop bits: 1 + 7 + 1 + 2 = 11.
    EXPECT_EQ(sim::bitsPerChar(o.serial), 11); // 7E2
    EXPECT_FALSE(o.pace);
    EXPECT_EQ(o.turnaroundScans, 0);
    EXPECT_EQ(o.scanMs, 10);
    EXPECT_EQ(o.seconds, 0);
    // Negative when the option is absent, which keeps that case distinct from an explicit 0.
    EXPECT_LT(o.faultsForSeconds, 0);
    EXPECT_EQ(o.line.seed, sim::kDefaultSeed);
    EXPECT_TRUE(o.line.live);
    // ASSERT rather than EXPECT, because the lines below index the first unit and must not run on
    // an empty list.
    ASSERT_EQ(o.line.units.size(), 1);
    EXPECT_EQ(o.line.units[0].number, 0);
    EXPECT_FALSE(o.line.units[0].dead);
    EXPECT_FALSE(o.line.units[0].modeRefusal);
    EXPECT_EQ(o.line.faults.dropPercent, 0);
    // The two times have defaults even while no fault is asked for, so a line that gives just
    // --delay or --late already has a duration.
    EXPECT_EQ(o.line.faults.delayMs, 200);
    EXPECT_EQ(o.line.faults.lateMs, 1500);
    EXPECT_TRUE(o.dumps.isEmpty());
    EXPECT_FALSE(o.verbose);
}

TEST(Options, SerialDevice) {
    const sim::SimOptions o = parseOk({"--device", "/dev/ttyUSB0", "--baud", "19200", "--data-bits",
                                       "8", "--parity", "none", "--stop-bits", "1", "--pace"});
    EXPECT_EQ(o.port, sim::PortKind::Device);
    EXPECT_EQ(o.serial.device, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(o.serial.baud, 19200);
    EXPECT_EQ(o.serial.parity, sim::Parity::None);
    // Without parity and with one stop bit: 1 + 8 + 0 + 1 = 10.
    EXPECT_EQ(sim::bitsPerChar(o.serial), 10); // 8N1
    EXPECT_TRUE(o.pace);
}

TEST(Options, UnitsAndTheirSetups) {
    const sim::SimOptions o = parseOk({"--pty", "--units", "0,1,5", "--dead-units", "5",
                                       "--refuse-mode-units", "1", "--refuse-mode-code", "21"});
    // Units keep the order of --units, so index 1 is unit 1 and index 2 is unit 5. The other unit
    // options refer to unit numbers, not to these positions.
    ASSERT_EQ(o.line.units.size(), 3);
    EXPECT_EQ(o.line.units[2].number, 5);
    EXPECT_TRUE(o.line.units[2].dead);
    EXPECT_FALSE(o.line.units[0].dead);
    EXPECT_FALSE(o.line.units[0].modeRefusal);
    ASSERT_TRUE(o.line.units[1].modeRefusal);
    // The code is read as hexadecimal: the text 21 gives 0x21, which is 33 in decimal. The ASSERT
    // above guards the dereference.
    EXPECT_EQ(static_cast<int>(*o.line.units[1].modeRefusal), 0x21);
}

TEST(Options, FaultsAndTiming) {
    const sim::SimOptions o = parseOk({"--pty",      "--seed",
                                       "4294967295", "--drop",
                                       "2.5",        "--bad-fcs",
                                       "1",          "--truncate",
                                       "0.1",        "--delay",
                                       "3",          "--delay-ms",
                                       "40",         "--late",
                                       "100",        "--late-ms",
                                       "1200",       "--faults-for-seconds",
                                       "7.5",        "--seconds",
                                       "60",         "--turnaround-scans",
                                       "3",          "--scan-ms",
                                       "5",          "--no-live",
                                       "--verbose"});
    // 4294967295 is the largest 32-bit unsigned value and still accepted; the SeedTooLarge row
    // below refuses the next one.
    EXPECT_EQ(o.line.seed, 4294967295u);
    EXPECT_DOUBLE_EQ(o.line.faults.dropPercent, 2.5);
    EXPECT_DOUBLE_EQ(o.line.faults.badFcsPercent, 1);
    // 0.1 has no exact binary form, so the percentages are compared with a small rounding
    // tolerance.
    EXPECT_DOUBLE_EQ(o.line.faults.truncatePercent, 0.1);
    EXPECT_DOUBLE_EQ(o.line.faults.delayPercent, 3);
    EXPECT_EQ(o.line.faults.delayMs, 40);
    EXPECT_DOUBLE_EQ(o.line.faults.latePercent, 100);
    EXPECT_EQ(o.line.faults.lateMs, 1200);
    EXPECT_DOUBLE_EQ(o.faultsForSeconds, 7.5);
    EXPECT_DOUBLE_EQ(o.seconds, 60);
    EXPECT_EQ(o.turnaroundScans, 3);
    EXPECT_EQ(o.scanMs, 5);
    EXPECT_FALSE(o.line.live);
    EXPECT_TRUE(o.verbose);
}

TEST(Options, StablePathAndTcpPort) {
    const sim::SimOptions linked = parseOk({"--pty", "--link", "/tmp/plc-line"});
    EXPECT_EQ(linked.link, QStringLiteral("/tmp/plc-line"));
    // A port without an address listens on loopback alone; reaching the line from another machine
    // takes an explicit address, as in the last case here.
    const sim::SimOptions local = parseOk({"--tcp-listen", "4001", "--pace"});
    EXPECT_EQ(local.port, sim::PortKind::Tcp);
    EXPECT_EQ(local.listen.address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(local.listen.port, 4001);
    EXPECT_TRUE(local.pace);
    const sim::SimOptions any = parseOk({"--tcp-listen", "0.0.0.0:0"});
    EXPECT_EQ(any.listen.address, QStringLiteral("0.0.0.0"));
    // Port 0 is accepted; binding to it lets the system pick a free port.
    EXPECT_EQ(any.listen.port, 0);
}

TEST(Options, DumpRangesFromRepeatedOptions) {
    const sim::SimOptions o =
        parseOk({"--pty", "--dump-at-exit", "DM:100:20,hr:0:2", "--dump-at-exit", "TCF:0:8"});
    // Two ranges from the comma-separated list and one from the repeated option, kept in the order
    // given.
    ASSERT_EQ(o.dumps.size(), 3);
    EXPECT_EQ(o.dumps[0].area, sim::Area::Dm);
    EXPECT_EQ(o.dumps[0].first, 100);
    EXPECT_EQ(o.dumps[0].count, 20);
    // The lower-case hr is accepted on the command line, although areaByName itself refuses a
    // lower-case name.
    EXPECT_EQ(o.dumps[1].area, sim::Area::Hr);
    EXPECT_EQ(o.dumps[2].area, sim::Area::TcFlag);
}

TEST(Options, HelpAndVersion) {
    // Neither line names a port, so these requests must not be answered with the error of the
    // NoPort row.
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
}

// One refused line. The args leave out the program name, and errorMentions is a fragment that the
// error must contain, matched with case.
struct BadCase {
    const char *name;
    QStringList args;
    const char *errorMentions;
};

class BadCommandLine : public testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLine, IsRefusedWithAReason) {
    const BadCase &c = GetParam();
    const OptionParser::Result r = parse(c.args);
    EXPECT_FALSE(r.options.has_value());
    // Looking for a fragment leaves the wording free to change, as long as the error still names
    // the option or the reason.
    EXPECT_TRUE(r.error.contains(QLatin1String(c.errorMentions)))
        << "error: " << r.error.toStdString();
}

// Rows about other options carry a valid --pty, so a missing port cannot be what refuses them.
// Several values sit just past a limit: port 65536 exceeds 16 bits, and DM:9999:2 would need entry
// 10000 while the last is 9999. The text nan does convert to a number, but every ordering
// comparison with it is false, so a range check must be written to reject it. A new row needs a
// fragment specific enough to show that the intended check refused the line.
const BadCase kBadCases[] = {
    {"NoPort", {"--units", "0"}, "--pty"},
    {"TwoPorts", {"--pty", "--device", "/dev/null"}, "--pty"},
    {"PtyAndTcp", {"--pty", "--tcp-listen", "4001"}, "--tcp-listen"},
    {"LinkWithoutPty", {"--tcp-listen", "4001", "--link", "/tmp/x"}, "--link"},
    {"LinkEmpty", {"--pty", "--link", ""}, "--link"},
    {"TcpPortTooHigh", {"--tcp-listen", "65536"}, "--tcp-listen"},
    {"TcpPortNotANumber", {"--tcp-listen", "127.0.0.1:http"}, "--tcp-listen"},
    {"TcpAddressNotIpv4", {"--tcp-listen", "localhost:4001"}, "--tcp-listen"},
    {"TcpEmpty", {"--tcp-listen", ""}, "--tcp-listen"},
    {"UnknownOption", {"--pty", "--frobnicate"}, "frobnicate"},
    {"PositionalArgument", {"--pty", "extra"}, "extra"},
    {"UnitTooHigh", {"--pty", "--units", "32"}, "--units"},
    {"UnitNotANumber", {"--pty", "--units", "0,x"}, "--units"},
    {"UnitTwice", {"--pty", "--units", "1,2,1"}, "twice"},
    {"EmptyUnitList", {"--pty", "--units", ""}, "--units"},
    {"DeadUnitNotOnTheLine", {"--pty", "--units", "0,1", "--dead-units", "7"}, "not in --units"},
    {"RefusingUnitNotOnTheLine", {"--pty", "--refuse-mode-units", "3"}, "not in --units"},
    {"RefusalCodeZero", {"--pty", "--refuse-mode-code", "00"}, "--refuse-mode-code"},
    {"RefusalCodeOneChar", {"--pty", "--refuse-mode-code", "1"}, "--refuse-mode-code"},
    {"RefusalCodeNotHex", {"--pty", "--refuse-mode-code", "GG"}, "--refuse-mode-code"},
    {"PercentAbove100", {"--pty", "--drop", "100.5"}, "--drop"},
    {"PercentNegative", {"--pty", "--bad-fcs", "-1"}, "--bad-fcs"},
    {"PercentNotANumber", {"--pty", "--truncate", "lots"}, "--truncate"},
    {"PercentNaN", {"--pty", "--late", "nan"}, "--late"},
    {"DelayNegative", {"--pty", "--delay-ms", "-5"}, "--delay-ms"},
    {"BaudUnsupported", {"--pty", "--baud", "1234"}, "--baud"},
    {"DataBits", {"--pty", "--data-bits", "6"}, "--data-bits"},
    {"Parity", {"--pty", "--parity", "mark"}, "--parity"},
    {"StopBits", {"--pty", "--stop-bits", "3"}, "--stop-bits"},
    {"ScanMsZero", {"--pty", "--scan-ms", "0"}, "--scan-ms"},
    {"TurnaroundNegative", {"--pty", "--turnaround-scans", "-1"}, "--turnaround-scans"},
    {"SecondsNegative", {"--pty", "--seconds", "-1"}, "--seconds"},
    {"FaultSecondsNotANumber", {"--pty", "--faults-for-seconds", "soon"}, "--faults-for-seconds"},
    {"SeedNegative", {"--pty", "--seed", "-1"}, "--seed"},
    {"SeedTooLarge", {"--pty", "--seed", "4294967296"}, "--seed"},
    {"DumpUnknownArea", {"--pty", "--dump-at-exit", "XX:0:1"}, "unknown area"},
    {"DumpPastTheArea", {"--pty", "--dump-at-exit", "DM:9999:2"}, "outside"},
    {"DumpMissingCount", {"--pty", "--dump-at-exit", "DM:0"}, "AREA:FROM:COUNT"},
};

INSTANTIATE_TEST_SUITE_P(Options, BadCommandLine, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase> &info) {
                             // The row name ends the test's full name, so a single bad line can be
                             // run with a filter.
                             return std::string(info.param.name);
                         });

} // namespace
