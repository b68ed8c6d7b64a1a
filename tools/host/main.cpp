// cpmlink-host: the reference host of the cpmlink driver.
#include "options.h"
#include "session.h"

#include <QCoreApplication>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char *argv[]) {
    // Started with standard input closed, the next file opened would become descriptor 0 and
    // be read as typed requests by watch: it is held by /dev/null instead.
    if (fcntl(STDIN_FILENO, F_GETFD) < 0) {
        const int fd = open("/dev/null", O_RDONLY);
        if (fd > STDIN_FILENO) {
            close(fd);
        }
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cpmlink-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    const host::OptionsResult parsed = host::parseHostOptions(QCoreApplication::arguments());
    if (!parsed.text.isEmpty()) {
        std::fputs(parsed.text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "cpmlink-host: %s\nTry 'cpmlink-host --help'.\n",
                     parsed.error.toLocal8Bit().constData());
        return 2;
    }
    host::Session session(parsed.options);
    return session.run();
}
