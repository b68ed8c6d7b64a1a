/*
 * Builds the host's settings from the command line and an optional INI file, driven by one table
 * of options. parseHostOptions registers the table with the Qt parser, opens the file if one is
 * named, then fetches values by name through Reader, which checks type and range, and Lookup,
 * which picks the source. An absent option leaves the default in HostOptions alone. Value errors
 * don't stop the pass: the first is kept and handed back at the end. Checks that compare options
 * have to come after those options are read.
 */
#include "options.h"

#include "tcp_line.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace host {

namespace {

// Each option and the section of the configuration file that may hold it.
struct OptionDef {
    // Serves both as the long option and as the key inside its section: --timeout-ms 500 equals
    // timeout-ms=500 under [line].
    const char *name;
    const char *section;   // nullptr: command line only
    const char *valueName; // nullptr: a switch
    const char *help;
};

// A name asked for in parseHostOptions needs a row here, because optionDef has no answer for an
// unknown one. The defaults in the help texts are words only; nothing here applies them, so they
// have to be kept in step with the values HostOptions starts with. The config row has no section,
// so a file cannot name another file.
const OptionDef kOptions[] = {
    {"port", "line", "DEVICE",
     "Serial device (e.g. /dev/ttyUSB0); without it (and without --tcp) the simulator runs."},
    {"tcp", "line", "HOST:PORT",
     "A serial device server's raw TCP port instead of a serial device ([IPv6]:PORT for an "
     "IPv6 address)."},
    {"simulate", "simulator", nullptr, "Talk to a cpmlink-sim started on a pty (the default)."},
    {"baud", "line", "RATE", "Bit rate (default 9600)."},
    {"data-bits", "line", "N", "Data bits 5-8 (default 7)."},
    {"parity", "line", "P", "none, even, odd, space or mark (default even)."},
    {"stop-bits", "line", "N", "Stop bits 1 or 2 (default 2)."},
    {"timeout-ms", "line", "MS", "Reply time-out (default 1000)."},
    {"gap-ms", "line", "MS", "Pause between a reply and the next command (default 0)."},
    {"driver", "driver", "PATH",
     "The driver library (default: ../lib/libcpmlink.so beside the "
     "binary, else libcpmlink.so beside it)."},
    {"block-size", "driver", "N",
     "Largest request in words (default 29; 14 when completion "
     "flags are read)."},
    {"unit", "driver", "N", "Unit number of addresses without a U: prefix (default 0)."},
    {"retry-limit", "driver", "N",
     "Failed exchanges repeated before the driver gives up "
     "(default 3)."},
    {"multi-station", "driver", nullptr,
     "Every request carries its own unit (on by itself when "
     "addresses name several units)."},
    {"binary", "driver", nullptr, "Binary frames instead of Host Link."},
    {"write-mode", "driver", "N",
     "2 sends writes to the PLC (default); other values only "
     "change the driver's image."},
    {"sim", "simulator", "PATH", "The simulator (default: cpmlink-sim beside the binary)."},
    {"sim-args", "simulator", "ARGS", "More simulator options, separated by spaces."},
    {"json", "output", nullptr, "One JSON object per line on stdout, the summary included."},
    {"trace", "output", nullptr, "Every frame and result code on stderr."},
    {"word-order", "output", "ORDER",
     "Words of a 32- or 64-bit value and of lbcd: lohi (default: the first word holds the "
     "lowest 16 bits, each next word the next higher 16) or hilo (the first word holds the "
     "highest 16 bits)."},
    {"refresh-ms", "output", "MS",
     "Shortest time between two refreshes of watch (default 250; "
     "0: every read cycle)."},
    {"seconds", "run", "S", "End after S seconds."},
    {"cycles", "run", "N",
     "End after N full read cycles (watch, status) or N exchanges (read, "
     "write)."},
    {"park-seconds", "run", "S",
     "How long a unit that does not take the mode change is first "
     "left out of the cyclic reads while other units are read; each "
     "park after it without an answer doubles, up to 5 minutes "
     "(default 10)."},
    {"scan-ms", "run", "MS",
     "A full read cycle starts at most every MS ms; writes and "
     "one-shot reads still go out at once (default 0: back to back)."},
    {"line-wait", "run", "S",
     "read, write: how long a line that went down is waited for before the requests not "
     "ended are reported as failed (default 10). watch and status wait as long as they run."},
    {"verify", "run", nullptr, "write: read every written range back and compare."},
    {"config", nullptr, "FILE",
     "INI file with [line] [driver] [simulator] [output] [run] "
     "sections; the command line wins."},
};

const char *kDescription =
    "Reference host for the cpmlink driver: loads the library, runs the line and shows values.\n"
    "\n"
    "Commands:\n"
    "  watch ADDR...        read cyclically and show the values; a line typed on stdin\n"
    "                       writes (ADDR=VALUE) or reads once (ADDR) meanwhile\n"
    "  read ADDR...         read once and print the values\n"
    "  write ADDR=VALUE...  write values (VALUE,VALUE,... for a range)\n"
    "  status [UNIT...]     check which units answer\n"
    "\n"
    "Addresses: [UNIT:]AREA<word>[.bit][:count][/format]\n"
    "  areas IR SR HR LR AR DM TC (present values, BCD) TCF (completion flags)\n"
    "  e.g. DM100  DM100:10/hex  IR10.03  HR5.01:4  TC5  TCF5  3:DM100/f32\n"
    "  formats u16 i16 hex bin bcd; u32 i32 f32 lbcd (2 words); u64 i64 f64 (4 words);\n"
    "  str strlo (text, 2 characters a word, high or low byte first)\n"
    "  a count counts values, but words of one text for str and strlo (DM100:10/str)";

// Looks an option up on the command line first, then in the configuration file.
class Lookup {
public:
    // Keeps a reference and a pointer, so the parser and the settings must outlive it. A null
    // `config` means that no file was given.
    Lookup(const QCommandLineParser &parser, const QSettings *config)
        : parser_(parser), config_(config) {}

    // A switch carries no argument on the command line, so its presence alone yields "true"; in
    // the file the same key holds a word that Reader::flag interprets. The command line can
    // therefore turn a switch on but cannot turn off one that the file sets.
    std::optional<QString> value(const OptionDef &def) const {
        const QString name = QLatin1String(def.name);
        if (parser_.isSet(name)) {
            return def.valueName != nullptr ? parser_.value(name) : QStringLiteral("true");
        }
        if (config_ != nullptr && def.section != nullptr) {
            const QString key = QLatin1String(def.section) + QLatin1Char('/') + name;
            if (config_->contains(key)) {
                return config_->value(key).toString();
            }
        }
        // Absence is kept apart from an empty value: an option given as an empty string is still
        // returned, and callers treat it as set.
        return std::nullopt;
    }

private:
    const QCommandLineParser &parser_;
    const QSettings *config_;
};

// `name` must be in the table. An unknown one runs into Q_UNREACHABLE, which is undefined
// behaviour in a release build, not an error message.
const OptionDef &optionDef(const char *name) {
    for (const OptionDef &s : kOptions) {
        if (qstrcmp(s.name, name) == 0) {
            return s;
        }
    }
    Q_UNREACHABLE();
}

// Fetches options by name and converts them. The converting methods write to `out` only after the
// value has passed its checks, so an absent or refused option keeps what the caller put there.
// Holds the Lookup by reference.
class Reader {
public:
    explicit Reader(const Lookup &lookup) : lookup_(lookup) {}

    std::optional<QString> text(const char *name) const { return lookup_.value(optionDef(name)); }

    // Both limits are inclusive: with 50 to 4000000 for baud, 50 passes and 49 is refused. Base 10
    // is fixed, so 0x10 is an error and 010 means ten. Blanks around the number are ignored.
    void integer(const char *name, int &out, int min, int max) {
        const auto v = text(name);
        if (!v) {
            return;
        }
        bool ok = false;
        const int n = v->trimmed().toInt(&ok, 10);
        if (!ok || n < min || n > max) {
            fail(QStringLiteral("--%1 '%2': expected a whole number %3-%4")
                     .arg(QLatin1String(name), *v)
                     .arg(min)
                     .arg(max));
            return;
        }
        out = n;
    }

    // Takes fractions, so 0.5 seconds is possible; the decimal sign is a point whatever the
    // locale. Zero passes and no upper limit is applied.
    void number(const char *name, double &out) {
        const auto v = text(name);
        if (!v) {
            return;
        }
        bool ok = false;
        const double d = v->trimmed().toDouble(&ok);
        if (!ok || d < 0) {
            fail(QStringLiteral("--%1 '%2': expected a number of 0 or more")
                     .arg(QLatin1String(name), *v));
            return;
        }
        out = d;
    }

    // The command line can only deliver "true" here; the other spellings come from the file. Case
    // and surrounding blanks don't matter, and any other word is an error that leaves `out` as it
    // was.
    void flag(const char *name, bool &out) {
        const auto v = text(name);
        if (!v) {
            return;
        }
        const QString t = v->trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes")) {
            out = true;
        } else if (t == QLatin1String("false") || t == QLatin1String("0") ||
                   t == QLatin1String("no")) {
            out = false;
        } else {
            fail(QStringLiteral("%1 '%2': expected true or false").arg(QLatin1String(name), *v));
        }
    }

    // Parsing goes on after a failure, so a later check may complain merely because of an earlier
    // one. Keeping the first message shows the operator the cause.
    void fail(const QString &message) {
        if (error.isEmpty()) {
            error = message;
        }
    }

    QString error; // the first error found

private:
    const Lookup &lookup_;
};

} // namespace

// The leading 1 is the start bit. Space and mark parity count as well, since they too put a bit on
// the line. With 7 data bits, even parity and 2 stop bits the sum is 1 + 7 + 1 + 2 = 11, about
// 1.15 ms a character at 9600 baud.
int bitsPerCharacter(const HostOptions &o) {
    return 1 + o.dataBits + (o.parity == Parity::None ? 0 : 1) + o.stopBits;
}

// The result has three outcomes: `text` holds the help to print, `error` says why the arguments
// are unusable, and with both empty `options` is ready. The options are filled in place through
// `o`, so after an error they may be partly set.
OptionsResult parseHostOptions(const QStringList &arguments) {
    OptionsResult result;
    HostOptions &o = result.options;

    QCommandLineParser parser;
    parser.setApplicationDescription(QLatin1String(kDescription));
    // Makes -port mean --port; by default Qt would read it as the single letters p, o, r and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption = parser.addHelpOption();
    for (const OptionDef &s : kOptions) {
        if (s.valueName != nullptr) {
            parser.addOption(QCommandLineOption(QLatin1String(s.name), QLatin1String(s.help),
                                                QLatin1String(s.valueName)));
        } else {
            parser.addOption(QCommandLineOption(QLatin1String(s.name), QLatin1String(s.help)));
        }
    }
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("watch, read, write or status"));
    parser.addPositionalArgument(QStringLiteral("operands"),
                                 QStringLiteral("Addresses, ADDR=VALUE pairs or unit numbers."),
                                 QStringLiteral("[operands...]"));
    // parse() hands errors and the help request back, where process() would print and exit by
    // itself. The help test follows it, so --help next to an unknown option reports the error.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(helpOption)) {
        result.text = parser.helpText();
        return result;
    }

    // Declared before `lookup`, which holds a bare pointer to it, and left null without --config.
    std::unique_ptr<QSettings> config;
    if (parser.isSet(QStringLiteral("config"))) {
        const QString file = parser.value(QStringLiteral("config"));
        // Checked first because QSettings takes a missing file for an empty one and reports no
        // error.
        if (!QFileInfo(file).isReadable()) {
            result.error = QStringLiteral("--config %1: no such readable file").arg(file);
            return result;
        }
        config = std::make_unique<QSettings>(file, QSettings::IniFormat);
        if (config->status() != QSettings::NoError) {
            result.error = QStringLiteral("--config %1: not a valid INI file").arg(file);
            return result;
        }
    }
    const Lookup lookup(parser, config.get());
    Reader r(lookup);

    if (const auto v = r.text("port")) {
        o.port = *v;
    }
    // The parsed target is dropped; this call just finds a malformed one early. What is stored is
    // the text.
    if (const auto v = r.text("tcp")) {
        QString why;
        if (!parseTcpTarget(*v, &why)) {
            r.fail(QStringLiteral("--tcp %1").arg(why));
        }
        o.tcp = *v;
    }
    // Serves only to detect contradictions; o.simulate is derived further down. Values from the
    // file take part too, so --simulate also clashes with a port set under [line].
    bool simulate = false;
    r.flag("simulate", simulate);
    if (simulate && !o.port.isEmpty()) {
        r.fail(QStringLiteral("--simulate and --port exclude each other"));
    }
    if (!o.tcp.isEmpty() && (simulate || !o.port.isEmpty())) {
        r.fail(QStringLiteral("--tcp excludes --port and --simulate"));
    }
    // Naming no line is enough to select the simulator, whether or not --simulate was given.
    o.simulate = o.port.isEmpty() && o.tcp.isEmpty();
    r.integer("baud", o.baud, 50, 4000000);
    r.integer("data-bits", o.dataBits, 5, 8);
    if (const auto v = r.text("parity")) {
        struct Named {
            const char *name;
            Parity parity;
        };
        constexpr Named names[] = {{"none", Parity::None},
                                   {"even", Parity::Even},
                                   {"odd", Parity::Odd},
                                   {"space", Parity::Space},
                                   {"mark", Parity::Mark}};
        // Names match in any case, so "Even" works, but blanks are not trimmed as they are for
        // numbers. An unknown word leaves o.parity unchanged.
        bool known = false;
        for (const Named &n : names) {
            if (v->compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
                o.parity = n.parity;
                known = true;
            }
        }
        if (!known) {
            r.fail(
                QStringLiteral("--parity '%1': expected none, even, odd, space or mark").arg(*v));
        }
    }
    r.integer("stop-bits", o.stopBits, 1, 2);
    r.integer("timeout-ms", o.timeoutMs, 1, 600000);
    r.integer("gap-ms", o.gapMs, 0, 600000);
    if (const auto v = r.text("driver")) {
        o.driverPath = *v;
    }
    // o.blockSize is touched only when the option is present, so that absence stays visible in it.
    // A refused value stores 0, but then an error is returned as well.
    if (r.text("block-size")) {
        int b = 0;
        r.integer("block-size", b, 1, 9999);
        o.blockSize = b;
    }
    r.integer("unit", o.unit, 0, 31);
    r.integer("retry-limit", o.retryLimit, 0, 1000000);
    r.flag("multi-station", o.multiStation);
    r.flag("binary", o.binary);
    r.integer("write-mode", o.writeMode, -2147483647, 2147483647);
    if (const auto v = r.text("sim")) {
        o.simPath = *v;
    }
    if (const auto v = r.text("sim-args")) {
        // Splits at blanks and drops empty parts, so doubled blanks do no harm. There is no
        // quoting: an argument that itself holds a blank cannot be passed this way.
        o.simArgs = v->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    r.flag("json", o.json);
    r.flag("trace", o.trace);
    if (const auto v = r.text("word-order")) {
        if (const auto w = wordOrderFromName(*v)) {
            o.wordOrder = *w;
        } else {
            r.fail(QStringLiteral("--word-order '%1': expected lohi or hilo").arg(*v));
        }
    }
    r.integer("refresh-ms", o.refreshMs, 0, 3600000);
    r.number("seconds", o.seconds);
    // Stored only when given, as with the block size; an explicit 0 is stored too.
    if (r.text("cycles")) {
        int n = 0;
        r.integer("cycles", n, 0, 2147483647);
        o.cycles = n;
    }
    r.number("park-seconds", o.parkSeconds);
    r.integer("scan-ms", o.scanMs, 0, 3600000);
    r.number("line-wait", o.lineWaitSeconds);
    r.flag("verify", o.verify);

    QStringList positional = parser.positionalArguments();
    // The first positional word is the command and the rest are its operands, which are not parsed
    // here. After an option error this step is skipped and o.command stays empty.
    if (r.error.isEmpty()) {
        if (positional.isEmpty()) {
            r.fail(QStringLiteral("no command given (watch, read, write or status)"));
        } else {
            o.command = positional.takeFirst();
            o.operands = positional;
            const QStringList commands = {QStringLiteral("watch"), QStringLiteral("read"),
                                          QStringLiteral("write"), QStringLiteral("status")};
            if (!commands.contains(o.command)) {
                r.fail(QStringLiteral("unknown command '%1' (watch, read, write or status)")
                           .arg(o.command));
            } else if (o.command != QLatin1String("status") && o.operands.isEmpty()) {
                r.fail(QStringLiteral("%1 needs at least one %2")
                           .arg(o.command, o.command == QLatin1String("write")
                                               ? QLatin1String("ADDR=VALUE")
                                               : QLatin1String("address")));
            }
        }
    }
    // Needs o.command, so it comes after the command is taken and is skipped when an earlier error
    // left that unset. A verify key under [run] in the file counts like the switch.
    if (o.verify && o.command != QLatin1String("write") && r.error.isEmpty()) {
        r.fail(QStringLiteral("--verify belongs to the write command"));
    }
    // Errors have been gathered in the Reader until now; without this copy the caller would take
    // bad options for good ones.
    result.error = r.error;
    return result;
}

} // namespace host
