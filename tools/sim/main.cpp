// cpmlink-sim: a line of simulated C-series units on a pseudo-terminal or a serial device.

#include "options.h"
#include "serve.h"

#include <QCoreApplication>
#include <cstdio>

// The exit status is 0 for help and version, 2 for a refused command line, and otherwise whatever
// serve() returns.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cpmlink-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CPMLINK_SIM_VERSION));

    sim::OptionParser parser;
    const sim::OptionParser::Result parsed = parser.parse(QCoreApplication::arguments());
    // Help and version must be handled before the check for options: parse() leaves options empty
    // for both, and they would be reported as errors with no text.
    if (parsed.help) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parsed.version) {
        std::printf("cpmlink-sim %s\n", CPMLINK_SIM_VERSION);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "cpmlink-sim: %s\nTry 'cpmlink-sim --help'.\n",
                     parsed.error.toLocal8Bit().constData());
        return 2;
    }
    return sim::serve(*parsed.options);
}
