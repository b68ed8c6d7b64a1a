/*
 * Checks loading the driver library at run time and where it is looked for. A load either resolves
 * all entry points and returns an empty error, or returns a message and leaves the library not
 * loaded.
 */
#include "driver_loader.h"

#include "printers.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(DriverLoader, ResolvesEveryEntryPoint) {
    DriverLibrary lib;
    const QString error = lib.load(QStringLiteral(FAKE_DRIVER));
    // Must stop the test on an error, as the calls below go through the resolved function
    // pointers.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(lib.loaded());
    EXPECT_EQ(lib.api().FlashLocalRegister(1, 2, 3), 3);
    EXPECT_EQ(lib.api().QueryFinishFlag(), 1);
    EXPECT_EQ(lib.api().ComCommunication(), nullptr);
    lib.unload();
    EXPECT_FALSE(lib.loaded());
    // Unloading also clears the table, so no pointer into the unloaded library remains.
    EXPECT_EQ(lib.api().DataCom, nullptr);
}

TEST(DriverLoader, NamesTheMissingEntryPoints) {
    DriverLibrary lib;
    const QString error = lib.load(QStringLiteral(FAKE_DRIVER_PARTIAL));
    EXPECT_FALSE(lib.loaded());
    // One message lists all missing names, not just the first.
    EXPECT_TRUE(error.contains(QLatin1String("lacks the entry points ComCommunication, DataCom")))
        << error.toStdString();
}

TEST(DriverLoader, ReportsAFileThatIsNoLibrary) {
    DriverLibrary lib;
    const QString error = lib.load(QStringLiteral("/nonexistent/libcpmlink.so"));
    EXPECT_FALSE(lib.loaded());
    EXPECT_TRUE(error.contains(QLatin1String("cannot load the driver /nonexistent/libcpmlink.so")))
        << error.toStdString();
}

TEST(DriverLoader, LooksInTheLibraryDirectoryBesideTheBinaries) {
    const QStringList paths = defaultDriverPaths(QStringLiteral("/opt/x/bin"));
    // Both directories are found from the parent of the binaries' own, /opt/x.
    EXPECT_EQ(paths.first(), QStringLiteral("/opt/x/" CPMLINK_TEST_LIBDIR "/libcpmlink.so.1"))
        << "the SONAME in the configured library directory comes first";
    EXPECT_TRUE(paths.contains(QStringLiteral("/opt/x/lib/libcpmlink.so.1")));
    EXPECT_TRUE(paths.contains(QStringLiteral("/opt/x/lib/libcpmlink.so")));
    EXPECT_EQ(paths.last(), QStringLiteral("/opt/x/bin/libcpmlink.so"));
}

} // namespace
} // namespace host
