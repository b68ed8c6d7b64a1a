/*
 * Turns the command line into a SimOptions or into one error text. The constructor declares the
 * options and their defaults; parse() then reads them in a fixed order and stops at the first
 * value it refuses. The small parse helpers report failure through their return value and the
 * error string, and hand over a value only on success. Order matters in parse(): the port kind is
 * settled before --link is judged, and the units exist before other options refer to them. The
 * settings are gathered in a local and reach the result after the last check, so a refused line
 * yields none.
 */
#include "options.h"

#include "live_values.h"

#include <QCommandLineOption>
#include <QSet>
#include <algorithm>
#include <iterator>

namespace sim {

namespace {

constexpr int kHighestUnit = 31;
// speedFor() in port.cpp has a case for each of these rates. A rate added here alone would pass
// the parser and then be refused when the serial device is opened.
constexpr int kBaudRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// This text repeats by hand facts that the code keeps elsewhere, such as the area sizes and DM gap
// of memory.h and the live values of live_values.h, so a change there needs one here. It is
// converted with fromLatin1(), so a character outside Latin-1 would come out garbled.
const char kDescription[] =
    "A line of simulated C-series PLC units that answer Host Link commands, for testing a host\n"
    "or a driver without hardware.\n"
    "\n"
    "Commands: RR RL RH RJ RD RC RG (reads), WR WL WH WJ WD WC WG (writes), SC (mode change).\n"
    "Memory of every unit (mid-range C-series): IR/SR 0-511, LR 0-63, HR 0-99, AR 0-27, timers "
    "and\n"
    "counters 0-511 (present values in BCD, completion flags), DM 0-6655 and 7000-9999; DM\n"
    "6656-6999 reads as 0000 and takes no writes (accepted, discarded). Memory lives as long as\n"
    "the process. Units start in RUN mode: writes get end code 01 until \"SC02\" (MONITOR) or\n"
    "\"SC00\" (PROGRAM) arrives; reads work in every mode.\n"
    "End codes: 00 normal, 01 write in RUN mode, 13 FCS, 14 format, 15 entry number, 18 frame\n"
    "length (over 132 characters; over 280: no answer), A3/A4/A5/A8 in a later frame of a split\n"
    "write; an unknown header gets \"IC\". A unit answers only frames with its own unit number,\n"
    "written as two decimal digits (unit 10 is \"10\"). Responses over 30 words (or 120\n"
    "flags) are split: each frame but the last ends with FCS and a bare CR and the next frame\n"
    "follows the host's bare CR. Split word writes are taken the same way.\n"
    "Binary request frames (a host's binary mode; 8 data bits) are answered too, as a gateway\n"
    "does: each runs as the Host Link command it stands for and is answered in one Host Link\n"
    "reply frame; a write first switches a unit in RUN mode to MONITOR. A wrong checksum gets no\n"
    "answer.\n"
    "\n"
    "Live values, while a unit is not in PROGRAM mode (switch off with --no-live):\n"
    "  DM 0        counts up by one each second;\n"
    "  IR 0 bit 0  changes state each second;\n"
    "  TC 0        counts down in BCD from 0100, one step per 0.1 s; at 0000 its completion\n"
    "              flag turns on, and one second later it restarts from 0100 with the flag off.\n"
    "\n"
    "Output: with --pty the first line on stdout is \"PTY /dev/pts/N\", with --tcp-listen\n"
    "\"TCP ADDR:PORT\". At exit (and on SIGUSR2)\n"
    "the ranges of --dump-at-exit are printed to stdout as \"<unit>:<AREA><n>=<hex4>\" lines;\n"
    "a one-line summary of frames received and answered and faults injected goes to stderr.\n"
    "Signals: SIGTERM/SIGINT end the run; SIGUSR1 switches fault injection off (and on again);\n"
    "SIGUSR2 prints the dump ranges now.\n"
    "Faults hit each reply frame independently, drawn from a generator seeded by --seed, so a\n"
    "run with the same traffic repeats exactly. Replies leave in the order of their commands:\n"
    "one held back by --delay, --late or the turnaround holds back those behind it, as a busy\n"
    "unit would.";

// A list of unit numbers "0,1,5"; every number 0..31 and given once.
std::optional<QList<int>> parseUnits(const QString &text, const QString &option, QString *error) {
    QList<int> units;
    QSet<int> seen;
    // Splitting keeps empty parts, and an empty part is not a number, so an empty text and a
    // trailing comma as in "0,1," are both refused. A successful result therefore holds at least
    // one unit.
    for (const QString &part : text.split(',')) {
        bool ok = false;
        // Spaces around a number are accepted, so "0, 1" gives units 0 and 1.
        const int unit = part.trimmed().toInt(&ok);
        if (!ok || unit < 0 || unit > kHighestUnit) {
            *error = QStringLiteral("--%1: '%2' is not a unit number 0-31").arg(option, part);
            return std::nullopt;
        }
        // Duplicates are found by value, not by spelling: "5,05" is refused.
        if (seen.contains(unit)) {
            *error = QStringLiteral("--%1: unit %2 is given twice").arg(option).arg(unit);
            return std::nullopt;
        }
        seen.insert(unit);
        units.append(unit);
    }
    // The units keep the order in which they were written; the set serves only to find duplicates.
    return units;
}

// On failure *out keeps its old value and *error names the option without its dashes, which the
// message adds.
bool parsePercent(const QString &text, const QString &option, double *out, QString *error) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The range is tested as a negated "inside" because NaN makes both comparisons false. Written
    // as value < 0 || value > 100, the test would let NaN through.
    if (!ok || !(value >= 0.0 && value <= 100.0)) {
        *error = QStringLiteral("--%1: '%2' is not a percentage 0-100").arg(option, text);
        return false;
    }
    *out = value;
    return true;
}

// `lowest` is itself allowed. The upper limit is that of int, since toInt() fails on a larger
// number instead of wrapping it.
bool parseCount(const QString &text, const QString &option, int lowest, int *out, QString *error) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest) {
        *error = QStringLiteral("--%1: '%2' is not a whole number of %3 or more")
                     .arg(option, text)
                     .arg(lowest);
        return false;
    }
    *out = value;
    return true;
}

bool parseSeconds(const QString &text, const QString &option, double *out, QString *error) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // NaN is refused as in parsePercent(), and the upper bound also stops infinity. Fractions such
    // as 0.5 pass. Negative numbers do not, so the -1 that stands for "whole run" in
    // faultsForSeconds cannot be typed by a user.
    if (!ok || !(value >= 0.0 && value < 1e9)) {
        *error = QStringLiteral("--%1: '%2' is not a number of seconds").arg(option, text);
        return false;
    }
    *out = value;
    return true;
}

// The default goes to the parser and into the help text from one argument, so the two cannot drift
// apart. An option without a default gives an empty value() when it is absent, and parse() has to
// ask isSet() before it checks such a value.
QCommandLineOption valueOption(const QString &name, const QString &help, const QString &value,
                               const QString &defaultValue = QString()) {
    QCommandLineOption option(name, help, value);
    if (!defaultValue.isEmpty()) {
        option.setDefaultValue(defaultValue);
        // For --baud this appends " Default: 9600." to the help sentence.
        option.setDescription(help + QStringLiteral(" Default: %1.").arg(defaultValue));
    }
    return option;
}

} // namespace

// The leading 1 is the start bit. 8N1 gives 1 + 8 + 0 + 1 = 10; even and odd parity both cost one
// bit.
int bitsPerChar(const SerialSettings &serial) {
    return 1 + serial.dataBits + (serial.parity == Parity::None ? 0 : 1) + serial.stopBits;
}

// The names declared here are repeated as plain strings in parse(). Qt only warns at run time
// about a name it does not know, so a renamed option must be changed in both places. Where an
// option has a default here, parse() stores that one over the initial value in SimOptions.
OptionParser::OptionParser() {
    parser_.setApplicationDescription(QString::fromLatin1(kDescription));
    parser_.addHelpOption();
    parser_.addVersionOption();
    // Entries in plain braces are switches without a value; those made by valueOption() take one.
    parser_.addOptions({
        {"pty", "Create a pseudo-terminal and serve it; its slave path is printed on stdout as "
                "\"PTY /dev/pts/N\" before anything else."},
        valueOption("link",
                    "With --pty: make <path> a symlink to the pty, replaced in one step at each "
                    "start and removed at exit, so that a host finds the line under one name. "
                    "Anything at <path> that is not a symlink is refused.",
                    "path"),
        valueOption("device", "Serve the serial device <path> (e.g. /dev/ttyUSB0).", "path"),
        valueOption("tcp-listen",
                    "Serve the line on a TCP port, as a serial device server does: raw bytes, one "
                    "connection at a time, the next taken after a disconnect. ADDR defaults to "
                    "127.0.0.1; port 0 lets the system pick one. The bound address is printed "
                    "on stdout as \"TCP ADDR:PORT\" before anything else.",
                    "[ADDR:]PORT"),
        valueOption("baud", "Line speed in bit/s for --device and for --pace (300 to 115200).",
                    "rate", "9600"),
        valueOption("data-bits", "Data bits of --device: 7 or 8 (binary frames need 8).", "n", "7"),
        valueOption("parity", "Parity of --device: even, odd or none.", "parity", "even"),
        valueOption("stop-bits", "Stop bits of --device: 1 or 2.", "n", "2"),
        {"pace", "Send response characters at the real speed of the line for --baud and the "
                 "framing (11 bits per character for 7E2)."},
        valueOption("turnaround-scans",
                    "Hold each response for <n> scan cycles after its command ends.", "n", "0"),
        valueOption("scan-ms", "Length of one scan cycle in milliseconds.", "ms", "10"),
        valueOption("units",
                    "Unit numbers on the line, 0-31, comma separated (multi-drop); "
                    "each has its own memory and mode.",
                    "list", "0"),
        valueOption("dead-units", "Units of --units that never answer.", "list"),
        valueOption("refuse-mode-units",
                    "Units of --units that refuse every mode change: they answer SC with the end "
                    "code of --refuse-mode-code and keep their mode (RUN).",
                    "list"),
        valueOption("refuse-mode-code",
                    "End code, two hexadecimal characters, with which --refuse-mode-units "
                    "refuse SC (01: not executable in RUN mode).",
                    "code", "01"),
        valueOption("seconds", "End the run after <s> seconds (0: run until SIGTERM/SIGINT).", "s",
                    "0"),
        valueOption("seed", "Seed of the fault generator (0 to 4294967295).", "n",
                    QString::number(kDefaultSeed)),
        valueOption("drop", "Percent of reply frames not sent at all.", "p", "0"),
        valueOption("bad-fcs", "Percent of reply frames sent with a wrong FCS.", "p", "0"),
        valueOption("truncate", "Percent of reply frames cut short at a random length.", "p", "0"),
        valueOption("delay", "Percent of reply frames held back by --delay-ms.", "p", "0"),
        valueOption("delay-ms", "How long --delay holds a reply.", "ms", "200"),
        valueOption("late",
                    "Percent of reply frames held back by --late-ms, past a host's "
                    "reply timeout.",
                    "p", "0"),
        valueOption("late-ms", "How long --late holds a reply.", "ms", "1500"),
        valueOption("faults-for-seconds",
                    "Inject faults only during the first <s> seconds, then let the line be "
                    "quiet (SIGUSR1 also switches faults off and on).",
                    "s"),
        {"no-live", "Keep memory still: no live values (see above), so that a test can check "
                    "exact contents."},
        valueOption("dump-at-exit",
                    "Print these ranges at exit and on SIGUSR2; AREA is IR (or SR), LR, HR, AR, "
                    "DM, TC (present values) or TCF (completion flags, 0000/0001). May be "
                    "repeated.",
                    "AREA:FROM:COUNT[,...]"),
        {"verbose", "Log every frame in and out on stderr, CR written as \\r."},
    });
}

// Nothing is printed and the process is not ended here: the caller gets help, version, an error or
// options and acts on it. Of several mistakes in one command line, only the first one found is
// reported.
OptionParser::Result OptionParser::parse(const QStringList &arguments) {
    Result result;
    // This form of parsing only returns false on an unknown option or a missing value, where
    // QCommandLineParser::process() would print a message and exit by itself.
    if (!parser_.parse(arguments)) {
        result.error = parser_.errorText();
        return result;
    }
    // Asked before the values are checked, so --help works beside a bad value such as --baud 1. An
    // unknown option has already been reported by then.
    if (parser_.isSet("help")) {
        result.help = true;
        return result;
    }
    if (parser_.isSet("version")) {
        result.version = true;
        return result;
    }
    if (!parser_.positionalArguments().isEmpty()) {
        result.error =
            QStringLiteral("unexpected argument '%1'").arg(parser_.positionalArguments().first());
        return result;
    }

    SimOptions options;
    // A reference into the result: a helper that fails writes its text straight into what is
    // returned, so the caller can return at once.
    QString &error = result.error;
    // Each switch counts as 0 or 1, so both no port and two ports are refused. The choice below
    // relies on this: what is neither pty nor device must be TCP.
    if (int(parser_.isSet("pty")) + int(parser_.isSet("device")) +
            int(parser_.isSet("tcp-listen")) !=
        1) {
        error = QStringLiteral("give exactly one of --pty, --device and --tcp-listen");
        return result;
    }
    options.port = parser_.isSet("pty")      ? PortKind::Pty
                   : parser_.isSet("device") ? PortKind::Device
                                             : PortKind::Tcp;
    // Stays empty unless --device was given, since that option has no default.
    options.serial.device = parser_.value("device");
    // isSet() tells an absent --link from one with an empty path. The first is fine and leaves
    // options.link empty; the second is an error.
    if (parser_.isSet("link")) {
        if (options.port != PortKind::Pty) {
            error = QStringLiteral("--link belongs to --pty");
            return result;
        }
        options.link = parser_.value("link");
        if (options.link.isEmpty()) {
            error = QStringLiteral("--link: an empty path");
            return result;
        }
    }
    // Parsed for this port kind only: the option has no default, so with another port there is no
    // address to read.
    if (options.port == PortKind::Tcp) {
        const std::optional<ListenAddress> listen =
            parseListenAddress(parser_.value("tcp-listen"), &error);
        if (!listen) {
            return result;
        }
        options.listen = *listen;
    }

    // The lowest value of 1 is only a first sieve for text that is no positive number. The list of
    // rates decides: 14400 passes here and is refused below.
    if (!parseCount(parser_.value("baud"), "baud", 1, &options.serial.baud, &error)) {
        return result;
    }
    if (std::find(std::begin(kBaudRates), std::end(kBaudRates), options.serial.baud) ==
        std::end(kBaudRates)) {
        error = QStringLiteral("--baud: %1 is not a supported rate").arg(options.serial.baud);
        return result;
    }
    // These three are compared as text against the few spellings allowed, so the later toInt()
    // calls cannot fail and forms such as "07" are refused.
    const QString dataBits = parser_.value("data-bits");
    // Lower-casing makes "Even" and "EVEN" acceptable; an error message shows the lower-cased
    // word.
    const QString parity = parser_.value("parity").toLower();
    const QString stopBits = parser_.value("stop-bits");
    if (dataBits != "7" && dataBits != "8") {
        error = QStringLiteral("--data-bits: '%1' is not 7 or 8").arg(dataBits);
        return result;
    }
    if (parity != "even" && parity != "odd" && parity != "none") {
        error = QStringLiteral("--parity: '%1' is not even, odd or none").arg(parity);
        return result;
    }
    if (stopBits != "1" && stopBits != "2") {
        error = QStringLiteral("--stop-bits: '%1' is not 1 or 2").arg(stopBits);
        return result;
    }
    options.serial.dataBits = dataBits.toInt();
    // None can be the last branch because every word but the three known ones was refused above.
    options.serial.parity = parity == "even"  ? Parity::Even
                            : parity == "odd" ? Parity::Odd
                                              : Parity::None;
    options.serial.stopBits = stopBits.toInt();
    options.pace = parser_.isSet("pace");
    // The chain stops at the first failure, so the error text belongs to that option and is not
    // overwritten by a later one. Zero turnaround scans are allowed, but a scan lasts at least 1
    // ms.
    if (!parseCount(parser_.value("turnaround-scans"), "turnaround-scans", 0,
                    &options.turnaroundScans, &error) ||
        !parseCount(parser_.value("scan-ms"), "scan-ms", 1, &options.scanMs, &error) ||
        !parseSeconds(parser_.value("seconds"), "seconds", &options.seconds, &error)) {
        return result;
    }

    const std::optional<QList<int>> units = parseUnits(parser_.value("units"), "units", &error);
    if (!units) {
        return result;
    }
    // Only the number is set here; the lists of dead and refusing units change their entries
    // further down.
    for (int number : *units) {
        UnitConfig unit;
        unit.number = number;
        options.line.units.append(unit);
    }
    bool codeOk = false;
    const QString codeText = parser_.value("refuse-mode-code");
    // Read as hexadecimal, so "13" is 0x13, or 19. The length test refuses "1" and "013", which
    // would convert well enough. Zero is refused because 00 is the normal end code, and a refusal
    // carrying it would look like success. The check runs even when no unit is set to refuse.
    const uint code = codeText.toUInt(&codeOk, 16);
    if (!codeOk || codeText.size() != 2 || code == 0) {
        error = QStringLiteral("--refuse-mode-code: '%1' is not a nonzero two-character "
                               "hexadecimal end code")
                    .arg(codeText);
        return result;
    }
    // Both lists go through the same parsing and lookup and differ only in the field they set. A
    // unit may stand in both.
    for (const char *listOption : {"dead-units", "refuse-mode-units"}) {
        // An absent list must be skipped: its empty value would be refused by parseUnits().
        if (!parser_.isSet(listOption)) {
            continue;
        }
        const std::optional<QList<int>> listed =
            parseUnits(parser_.value(listOption), listOption, &error);
        if (!listed) {
            return result;
        }
        for (int number : *listed) {
            // The iterator points into options.line.units, so the assignments below change the
            // stored unit and not a copy. With --units 0,1 a --dead-units 2 finds nothing and is
            // an error.
            auto unit = std::find_if(options.line.units.begin(), options.line.units.end(),
                                     [number](const UnitConfig &u) { return u.number == number; });
            if (unit == options.line.units.end()) {
                error =
                    QStringLiteral("--%1: unit %2 is not in --units").arg(listOption).arg(number);
                return result;
            }
            // The wrappers make this a comparison of text; == on two char pointers would compare
            // addresses.
            if (QLatin1String(listOption) == QLatin1String("dead-units")) {
                unit->dead = true;
            } else {
                unit->modeRefusal = static_cast<EndCode>(code);
            }
        }
    }

    bool seedOk = false;
    // Read as 64 bits so that a number just too large is seen as such: 4294967296 is refused here,
    // whereas the cast to 32 bits would turn it into 0.
    const qulonglong seed = parser_.value("seed").toULongLong(&seedOk);
    if (!seedOk || seed > 0xFFFFFFFFull) {
        error =
            QStringLiteral("--seed: '%1' is not a number 0-4294967295").arg(parser_.value("seed"));
        return result;
    }
    options.line.seed = static_cast<quint32>(seed);
    // Another reference into the local options, so the helpers below fill the fault settings in
    // place.
    FaultSettings &faults = options.line.faults;
    // Each percentage is checked alone and their sum is not limited: 60 for both --drop and --late
    // is accepted. The two hold times may be 0.
    if (!parsePercent(parser_.value("drop"), "drop", &faults.dropPercent, &error) ||
        !parsePercent(parser_.value("bad-fcs"), "bad-fcs", &faults.badFcsPercent, &error) ||
        !parsePercent(parser_.value("truncate"), "truncate", &faults.truncatePercent, &error) ||
        !parsePercent(parser_.value("delay"), "delay", &faults.delayPercent, &error) ||
        !parsePercent(parser_.value("late"), "late", &faults.latePercent, &error) ||
        !parseCount(parser_.value("delay-ms"), "delay-ms", 0, &faults.delayMs, &error) ||
        !parseCount(parser_.value("late-ms"), "late-ms", 0, &faults.lateMs, &error)) {
        return result;
    }
    // Parsed only when given: the option has no default, so its empty value would be an error, and
    // the field must keep its -1 to mean the whole run. A given 0 is a different setting from
    // leaving the option out.
    if (parser_.isSet("faults-for-seconds") &&
        !parseSeconds(parser_.value("faults-for-seconds"), "faults-for-seconds",
                      &options.faultsForSeconds, &error)) {
        return result;
    }
    options.line.live = !parser_.isSet("no-live");

    // values() returns each occurrence of a repeated option, and each may itself be a
    // comma-separated list. The ranges are appended, so they keep the order of the command line.
    for (const QString &text : parser_.values("dump-at-exit")) {
        // A separate string, because the message still needs the option's name in front.
        QString rangeError;
        const std::optional<QList<DumpRange>> ranges = parseDumpRanges(text, &rangeError);
        if (!ranges) {
            error = QStringLiteral("--dump-at-exit: %1").arg(rangeError);
            return result;
        }
        options.dumps += *ranges;
    }
    options.verbose = parser_.isSet("verbose");
    // Reached only after the last check has passed. The caller takes a filled `options` as the
    // sign that a run may start.
    result.options = options;
    return result;
}

} // namespace sim
