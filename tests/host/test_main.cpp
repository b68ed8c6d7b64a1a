// The host's parts use Qt objects that want an application object on the main thread (the
// serial port's notifiers); gtest's own main has none.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
