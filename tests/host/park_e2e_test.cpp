// cpmlink-host end to end with a unit that never answers and with a paced scan: the host runs
// against cpmlink-sim on a pty and is watched event by event on its --json output, while
// requests are typed on its stdin. Bounds on time are lower bounds only (a loaded machine makes
// everything slower, never faster). Tests skip while the driver or the simulator is not built.
#include "e2e_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>

namespace {

QString str(const QJsonObject &o, const char *key) {
    return o.value(QLatin1String(key)).toString();
}

using e2e::LiveHost;

// The entry of `unit` in an event's "parked" list, or an empty object.
QJsonObject parkedEntry(const QJsonObject &event, int unit) {
    for (const QJsonValue &v : event.value(QStringLiteral("parked")).toArray()) {
        if (v.toObject().value(QStringLiteral("unit")).toInt(-1) == unit) {
            return v.toObject();
        }
    }
    return {};
}

const char *const kDeadUnitWatch = "watch 0:DM0 1:DM0 2:DM0 --json --refresh-ms 0 --timeout-ms 300 "
                                   "--retry-limit 1 --seconds 120 --sim-args --dead-units=1";

TEST(DeadUnit, RequestsForItFailAtOnceWhileItIsParked) {
    NEED_LINE();
    LiveHost host(QString::fromLatin1(kDeadUnitWatch) + QStringLiteral(" --park-seconds 60"));
    const QJsonObject parked =
        host.waitFor([](const QJsonObject &o) { return !parkedEntry(o, 1).isEmpty(); });
    ASSERT_FALSE(parked.isEmpty()) << host.describe();
    EXPECT_GT(parkedEntry(parked, 1).value(QStringLiteral("until_t")).toDouble(),
              parked.value(QStringLiteral("t")).toDouble())
        << host.describe();
    EXPECT_EQ(parked.value(QStringLiteral("stale")).toArray(), QJsonArray({"1:DM0"}))
        << host.describe();

    host.type("1:DM5=7");
    const QJsonObject refused = host.waitForEvent("write");
    const QString why = refused.value(QStringLiteral("results"))
                            .toObject()
                            .value(QStringLiteral("1:DM5"))
                            .toString();
    EXPECT_FALSE(refused.value(QStringLiteral("ok")).toBool(true)) << host.describe();
    EXPECT_TRUE(why.contains(QLatin1String("parked until"))) << host.describe();

    host.type("1:DM5");
    const QJsonObject read = host.waitForEvent("read");
    EXPECT_FALSE(read.value(QStringLiteral("ok")).toBool(true)) << host.describe();
    EXPECT_TRUE(read.value(QStringLiteral("errors")).toObject().contains(QStringLiteral("1:DM5")))
        << host.describe();

    // The live units are served as before, and what is typed for them goes out.
    host.type("2:DM5=9");
    const QJsonObject written = host.waitForEvent("write");
    EXPECT_TRUE(written.value(QStringLiteral("ok")).toBool()) << host.describe();
    host.type("2:DM5");
    const QJsonObject back = host.waitForEvent("read");
    EXPECT_EQ(back.value(QStringLiteral("values")).toObject().value(QStringLiteral("2:DM5")), 9)
        << host.describe();

    const QJsonObject summary = host.stop();
    // Parked before anything was typed: the requests for unit 1 never reached the line, and
    // the unit had its two tries once.
    EXPECT_EQ(summary.value(QStringLiteral("mode_refusals")).toInt(), 2) << host.describe();
}

TEST(DeadUnit, EachParkIsTwiceAsLongAndATrialCostsOneTimeOut) {
    NEED_LINE();
    LiveHost host(QString::fromLatin1(kDeadUnitWatch) + QStringLiteral(" --park-seconds 1"));
    double until[4] = {};
    for (int park = 1; park <= 3; ++park) {
        const QJsonObject e = host.waitFor([park](const QJsonObject &o) {
            return parkedEntry(o, 1).value(QStringLiteral("parks_in_row")).toInt() == park;
        });
        ASSERT_FALSE(e.isEmpty()) << "park " << park << "\n" << host.describe();
        until[park] = parkedEntry(e, 1).value(QStringLiteral("until_t")).toDouble();
    }
    // A park starts after the park before it has ended: at least its own period later.
    EXPECT_GE(until[2] - until[1], 2.0) << host.describe();
    EXPECT_GE(until[3] - until[2], 4.0) << host.describe();
    const QJsonObject summary = host.stop();
    // Two tries before the first park (--retry-limit 1), then one try after each park.
    EXPECT_EQ(summary.value(QStringLiteral("mode_refusals")).toInt(), 4) << host.describe();
}

TEST(DeadUnit, StatusShowsItParked) {
    NEED_LINE();
    LiveHost host(QStringLiteral("status 0 1 2 --json --timeout-ms 300 --retry-limit 1 "
                                 "--sim-args --dead-units=1"));
    const QJsonObject status = host.waitForEvent("status");
    const QJsonArray units = status.value(QStringLiteral("units")).toArray();
    ASSERT_EQ(units.size(), 3) << host.describe();
    for (int i = 0; i < 3; ++i) {
        const QJsonObject u = units[i].toObject();
        EXPECT_EQ(u.value(QStringLiteral("parked")).toBool(), i == 1) << host.describe();
        EXPECT_EQ(u.value(QStringLiteral("parked_until_t")).isDouble(), i == 1) << host.describe();
    }
}

TEST(ScanRate, CyclesWaitAndTypedRequestsDoNot) {
    NEED_LINE();
    LiveHost host(QStringLiteral("watch DM0 --json --refresh-ms 0 --scan-ms 5000 --seconds 120"));
    const QJsonObject first = host.waitForEvent("watch");
    ASSERT_EQ(first.value(QStringLiteral("cycle")).toInt(), 1) << host.describe();
    host.type("DM7=42");
    host.type("DM7");
    // Both end before the second cycle, which is not due for another five seconds.
    const QJsonObject next = host.waitFor([](const QJsonObject &o) {
        return str(o, "event") == QLatin1String("watch") ||
               str(o, "event") == QLatin1String("read");
    });
    EXPECT_EQ(str(next, "event"), QLatin1String("read")) << host.describe();
    EXPECT_EQ(next.value(QStringLiteral("values")).toObject().value(QStringLiteral("DM7")), 42)
        << host.describe();
    const QJsonObject second = host.waitForEvent("watch");
    EXPECT_GE(second.value(QStringLiteral("t")).toDouble() -
                  first.value(QStringLiteral("t")).toDouble(),
              4.0) // 5 s after the first started, less what the first refresh was late by
        << host.describe();
    const QJsonObject summary = host.stop();
    EXPECT_LE(summary.value(QStringLiteral("cycles")).toInt(), 2 + 1) << host.describe();
}

} // namespace
