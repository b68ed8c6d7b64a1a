// Where a host finds the simulator: a stable path to its pty (--link) and a TCP port
// (--tcp-listen), the way a udev name and a serial device server are found.

#include "sim_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace {

using sim_test::Clock;
using sim_test::SimProcess;

const std::string kReadDm0 = "@00RD0000000157*\r";
const std::string kDm0IsZero = "@00RD00000056*\r";

std::string ptyPath(const SimProcess &sim) {
    return sim.firstLine().substr(4);
}

TEST(Link, PointsAtThePtyAndIsReplacedByTheNextStart) {
    QTemporaryDir dir;
    const QString link = dir.filePath("line");
    SimProcess first;
    ASSERT_TRUE(first.start({"--pty", "--no-live", "--link", link}));
    ASSERT_TRUE(first.connect());
    EXPECT_EQ(QFileInfo(link).symLinkTarget().toStdString(), ptyPath(first));

    // A second simulator on the same path takes it over in one step.
    SimProcess second;
    ASSERT_TRUE(second.start({"--pty", "--no-live", "--link", link}));
    ASSERT_TRUE(second.connect());
    EXPECT_EQ(QFileInfo(link).symLinkTarget().toStdString(), ptyPath(second));
    // The first leaves a path that is no longer its own alone.
    EXPECT_EQ(first.stop(), 0);
    EXPECT_EQ(QFileInfo(link).symLinkTarget().toStdString(), ptyPath(second));

    // A host opening the path reaches the second.
    const int fd = open(link.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    EXPECT_EQ(SimProcess::transactOn(fd, kReadDm0), kDm0IsZero);
    close(fd);

    // At its end the path goes: a pty that is gone must not be opened under the old name.
    EXPECT_EQ(second.stop(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST(Link, RefusesToReplaceAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("precious");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--link", path}));
    EXPECT_EQ(sim.waitForExit(), 1);
    EXPECT_NE(sim.err().find("not a symlink"), std::string::npos) << sim.err();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

TEST(TcpListen, OneHostAtATimeAndTheNextAfterADisconnect) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp-listen", "0", "--no-live", "--dump-at-exit", "DM:100:1"}));
    ASSERT_TRUE(sim.connect());
    const std::string address = sim.firstLine().substr(4);
    EXPECT_EQ(address.rfind("127.0.0.1:", 0), 0u) << address;
    EXPECT_EQ(sim.transact("@00SC0252*\r"), "@00SC0050*\r");
    EXPECT_EQ(sim.transact("@00WD0100ABCD56*\r"), "@00WD0053*\r");

    // A second host waits while the first is connected; its frame is answered after the
    // first has gone, by the same memory.
    const int next = SimProcess::connectTcp(address);
    ASSERT_GE(next, 0);
    const std::string readDm100 = "@00RD0100000156*\r";
    ASSERT_EQ(write(next, readDm100.data(), readDm100.size()), ssize_t(readDm100.size()));
    EXPECT_EQ(sim.transact(kReadDm0), kDm0IsZero); // the first is still served
    sim.hangUp();
    std::string reply;
    sim_test::readUntil(next, reply, Clock::now() + sim_test::kPatience,
                        [](const std::string &t) { return t.find('\r') != std::string::npos; });
    EXPECT_EQ(reply, "@00RD00ABCD52*\r");
    close(next);
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_NE(sim.out().find("0:DM100=ABCD"), std::string::npos) << sim.out();
    EXPECT_NE(sim.err().find("waiting for the next one"), std::string::npos) << sim.err();
}

TEST(TcpListen, PaceHoldsTheReplyToTheLineSpeed) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp-listen", "127.0.0.1:0", "--no-live", "--pace", "--baud", "300"}));
    ASSERT_TRUE(sim.connect());
    // 15 characters of 11 bits at 300 bit/s take 0.55 s; a busy machine only adds to that.
    const Clock::time_point sent = Clock::now();
    EXPECT_EQ(sim.transact(kReadDm0), kDm0IsZero);
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(500));
    EXPECT_EQ(sim.stop(), 0);
}

} // namespace
