// The smallest cpmlink host: one unit on one serial line, DM 0-3 watched for a few seconds.
//
//   minimal-host /dev/ttyUSB0 [seconds]
//
// The line is opened at 9600 bit/s, 7 data bits, even parity, 2 stop bits.
#include <cpmlink/driver.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

int openLine(const char *path) {
    const int fd = open(path, O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARODD)) | CS7 | PARENB | CSTOPB | CLOCAL | CREAD;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Collects up to `want` bytes, or what arrives within `timeoutMs`.
QByteArray collect(int fd, int want, int timeoutMs) {
    QByteArray reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (reply.size() < want) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        reply.append(buf, static_cast<int>(n));
    }
    return reply;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: minimal-host DEVICE [seconds]\n");
        return 2;
    }
    const int fd = openLine(argv[1]);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 3;

    static ComInfo info{}; // the host owns the settings record for as long as the driver runs
    info.blockSize = 29;
    info.defaultStation = 0;
    info.retryLimit = 3;
    info.writeMode = 2;
    SetComInfo(&info);

    ReadVarDef dm;
    dm.areaType = 10; // DM words
    dm.addressText = "0";
    dm.length = 4;
    QList<ReadVarDef *> screen{&dm};
    ReCreatReadVarList(&screen);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int good = 0;
    while (std::chrono::steady_clock::now() < end) {
        SendFrame *frame = ComCommunication();
        if (!frame) {
            usleep(10000);
            continue;
        }
        tcflush(fd, TCIFLUSH); // a late reply must never be taken for this one's
        if (write(fd, frame->frame.constData(), frame->frame.size()) != frame->frame.size())
            break;
        QByteArray reply = collect(fd, frame->replyLength, 1000);
        const ComResult *result = DataCom(&reply, reply.size());
        good += result->resultCode == 1;
    }

    QByteArray values;
    QString first("0");
    GetRegisterData(nullptr, 10, &first, 0, &values, 4);
    for (int i = 0; i < 4; ++i) {
        const unsigned word = static_cast<unsigned char>(values[2 * i]) |
                              static_cast<unsigned char>(values[2 * i + 1]) << 8;
        std::printf("DM%d = %u\n", i, word);
    }
    std::printf("%d good exchanges\n", good);
    close(fd);
    return good > 0 ? 0 : 1;
}
