/*
 * Checks the three ways a set of variables is shown: one line per refresh, a JSON object and a
 * table. The same list, with a variable for nearly every freshness state, goes through all three
 * renderers, so their marks for stale and unread values can be compared. The line-down state has
 * its own test because it also shows an age.
 */
#include "display.h"

#include "printers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace host {
namespace {

// Gives each value both as text and as JSON, since the renderers need one or the other. The age is
// left at its default; a test that shows it sets it afterwards.
ShownVariable var(const char *label, bool list, std::vector<int> values, Freshness state) {
    ShownVariable v;
    v.label = QLatin1String(label);
    v.list = list;
    v.state = state;
    for (int x : values) {
        v.values.append({QString::number(x), QJsonValue(x)});
    }
    return v;
}

// The list flag, not the number of values, brings the brackets, so DM300:1 shows [7]. 5:HR0 holds
// a 0 but was never read, so that 0 must not appear anywhere.
const QList<ShownVariable> kVars = {
    var("DM100", false, {1234}, Freshness::Ok),
    var("DM200:3", true, {1, 2, 3}, Freshness::Ok),
    var("DM300:1", true, {7}, Freshness::Failed),
    var("5:HR0", false, {0}, Freshness::Never),
    var("IR10.03", false, {1}, Freshness::Parked),
    var("9:DM0", false, {}, Freshness::Parked), // parked before it was ever read
};

TEST(Display, OneLinePerRefresh) {
    EXPECT_EQ(renderLine(1.5, 4, kVars),
              QLatin1String("t=1.500 cycle=4 DM100=1234 DM200:3=[1,2,3] DM300:1=[7]! 5:HR0=-- "
                            "IR10.03=1! 9:DM0=--!"));
}

TEST(Display, JsonForScripts) {
    // Never-read and empty variables become null, and every state but Ok puts the label in
    // "stale". Keys come out sorted because QJsonObject orders them, while "stale" keeps the order
    // of the list.
    const QJsonObject o = renderJson(QStringLiteral("watch"), 1.5, 4, kVars);
    EXPECT_EQ(QJsonDocument(o).toJson(QJsonDocument::Compact),
              QByteArray("{\"cycle\":4,\"event\":\"watch\",\"stale\":[\"DM300:1\",\"5:HR0\","
                         "\"IR10.03\",\"9:DM0\"],\"t\":1.5,\"values\":{\"5:HR0\":null,"
                         "\"9:DM0\":null,\"DM100\":1234,\"DM200:3\":[1,2,3],\"DM300:1\":[7],"
                         "\"IR10.03\":1}}"));
}

TEST(Display, TableMarksStaleValues) {
    // Never read gives a bare "--", while a parked unit without a value still gets its note.
    const QStringList lines = renderTable(QStringLiteral("heading"), kVars);
    EXPECT_EQ(lines,
              QStringList({"heading", "ADDRESS  VALUE", "DM100    1234", "DM200:3  1 2 3",
                           "DM300:1  7 (stale: read failed)", "5:HR0    --",
                           "IR10.03  1 (stale: unit parked)", "9:DM0    -- (stale: unit parked)"}));
}

// While the line is down every value read before is shown stale, with its age.
TEST(Display, LineDownShowsTheAgeOfEachValue) {
    ShownVariable old = var("DM100", false, {1234}, Freshness::LineDown);
    old.ageS = 12.34;
    const ShownVariable never = var("DM200", false, {}, Freshness::Never);
    const QList<ShownVariable> vars = {old, never};
    // Line and table round the age to one decimal, 12.34 to 12.3; the JSON below keeps it in full.
    EXPECT_EQ(renderLine(20, 9, vars), QLatin1String("t=20.000 cycle=9 DM100=1234!12.3s DM200=--"));
    EXPECT_EQ(renderTable(QStringLiteral("h"), vars),
              QStringList({"h", "ADDRESS  VALUE", "DM100    1234 (stale: line down, 12.3 s old)",
                           "DM200    --"}));
    const QJsonObject o = renderJson(QStringLiteral("watch"), 20, 9, vars);
    // Comparing the whole object also proves that DM200, never read, gets no age, though it still
    // counts among the two stale labels.
    EXPECT_EQ(
        QJsonDocument(o.value(QStringLiteral("age_s")).toObject()).toJson(QJsonDocument::Compact),
        QByteArray("{\"DM100\":12.34}"));
    EXPECT_EQ(o.value(QStringLiteral("stale")).toArray().size(), 2);
}

} // namespace
} // namespace host
