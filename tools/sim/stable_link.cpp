#include "stable_link.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

QString systemError(const QString &what) {
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

QByteArray linkTarget(const QByteArray &link) {
    char buffer[4096];
    const ssize_t n = readlink(link.constData(), buffer, sizeof buffer);
    return n < 0 || n == ssize_t(sizeof buffer) ? QByteArray() : QByteArray(buffer, int(n));
}

} // namespace

bool placeLink(const QString &link, const QString &target, QString *error) {
    const QByteArray path = QFile::encodeName(link);
    struct stat st {};
    if (lstat(path.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        *error = QStringLiteral("--link %1: the path exists and is not a symlink; not replaced")
                     .arg(link);
        return false;
    }
    // The temporary name sits in the same directory, so that the rename stays in one file
    // system and is atomic; the pid keeps two simulators starting at once apart.
    const QFileInfo info(link);
    const QByteArray temporary = QFile::encodeName(
        info.absolutePath() + QStringLiteral("/.%1.%2.tmp").arg(info.fileName()).arg(getpid()));
    unlink(temporary.constData()); // a leftover of this pid's crashed namesake, if any
    if (symlink(QFile::encodeName(target).constData(), temporary.constData()) != 0) {
        *error = systemError(QStringLiteral("--link %1").arg(link));
        return false;
    }
    if (rename(temporary.constData(), path.constData()) != 0) {
        *error = systemError(QStringLiteral("--link %1").arg(link));
        unlink(temporary.constData());
        return false;
    }
    return true;
}

void removeLink(const QString &link, const QString &target) {
    const QByteArray path = QFile::encodeName(link);
    if (linkTarget(path) == QFile::encodeName(target)) {
        unlink(path.constData());
    }
}

} // namespace sim
