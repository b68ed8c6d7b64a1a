// The value formats end to end: a value written through the host lands in the simulator's words
// in the layout its format and --word-order give, and reads back through the driver as written.
// Bad values are refused before anything starts (the usage table of e2e_test.cpp).
#include <QJsonValue>

#include "e2e_support.h"

#include <ostream>

namespace {

using namespace e2e;

struct FormatCase {
    const char *name;
    const char *assignment; // ADDR=VALUE, one argument
    const char *order;      // --word-order
    const char *dump;       // the simulator's range, AREA:FROM:COUNT
    const char *words;      // what the simulator holds there, "<unit>:<AREA><n>=<hex4>" lines
    QJsonValue expected;    // the value read back, in JSON
};

std::ostream &operator<<(std::ostream &os, const FormatCase &c) {
    return os << c.name;
}

const FormatCase kFormats[] = {
    {"lbcd_lohi", "DM100/lbcd=12345678", "lohi", "DM:100:2", "0:DM100=5678 0:DM101=1234", 12345678},
    {"lbcd_hilo", "DM100/lbcd=12345678", "hilo", "DM:100:2", "0:DM100=1234 0:DM101=5678", 12345678},
    {"u64_lohi", "DM200/u64=0x0004000300020001", "lohi", "DM:200:4",
     "0:DM200=0001 0:DM201=0002 0:DM202=0003 0:DM203=0004", 1125912791875585.0},
    {"u64_hilo", "DM200/u64=0x0004000300020001", "hilo", "DM:200:4",
     "0:DM200=0004 0:DM201=0003 0:DM202=0002 0:DM203=0001", 1125912791875585.0},
    {"u64_beyond_doubles", "HR10/u64=18000000000000000001", "lohi", "HR:10:4",
     "0:HR10=0001 0:HR11=C508 0:HR12=D8A1 0:HR13=F9CC", QStringLiteral("18000000000000000001")},
    {"i64_negative", "DM300/i64=-2", "hilo", "DM:300:4",
     "0:DM300=FFFF 0:DM301=FFFF 0:DM302=FFFF 0:DM303=FFFE", -2},
    {"f64_lohi", "DM400/f64=-0.1", "lohi", "DM:400:4",
     "0:DM400=999A 0:DM401=9999 0:DM402=9999 0:DM403=BFB9", -0.1},
    {"f64_hilo", "DM400/f64=1.5", "hilo", "DM:400:4",
     "0:DM400=3FF8 0:DM401=0000 0:DM402=0000 0:DM403=0000", 1.5},
    {"str_fills_with_nuls", "DM500:5/str=Pump", "lohi", "DM:500:5",
     "0:DM500=5075 0:DM501=6D70 0:DM502=0000 0:DM503=0000 0:DM504=0000", QStringLiteral("Pump")},
    {"str_commas_kept", "DM500:5/str=Pump 3, ok", "lohi", "DM:500:5",
     "0:DM500=5075 0:DM501=6D70 0:DM502=2033 0:DM503=2C20 0:DM504=6F6B",
     QStringLiteral("Pump 3, ok")},
    {"strlo", "DM600:2/strlo=AbC", "hilo", "DM:600:2", "0:DM600=6241 0:DM601=0043",
     QStringLiteral("AbC")},
};

class FormatWriteTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatWriteTest, LandsInItsWordsAndReadsBack) {
    NEED_LINE();
    const FormatCase &c = GetParam();
    const HostRun r = runHost(QStringList{
        QStringLiteral("write"), QLatin1String(c.assignment), QStringLiteral("--word-order"),
        QLatin1String(c.order), QStringLiteral("--verify"), QStringLiteral("--json"),
        QStringLiteral("--sim-args"),
        QStringLiteral("--no-live --dump-at-exit %1").arg(QLatin1String(c.dump))});
    const QString label = QString::fromLatin1(c.assignment).section(QLatin1Char('='), 0, 0);
    const QByteArray labelBytes = label.toLatin1();
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(verifyEntry(r, labelBytes.constData()).value(QStringLiteral("ok")).toBool())
        << describe(r);
    EXPECT_EQ(verified(r, labelBytes.constData()), c.expected) << describe(r);
    for (const QString &word : QString::fromLatin1(c.words).split(QLatin1Char(' '))) {
        EXPECT_TRUE(r.err.contains(QStringLiteral("sim: ") + word))
            << word.toStdString() << describe(r);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FormatWriteTest, ::testing::ValuesIn(kFormats),
                         [](const auto &info) { return std::string(info.param.name); });

// A text is shown as one quoted value, also where a count is written.
TEST(FormatText, ShownQuotedAsOneValue) {
    NEED_LINE();
    const HostRun r = runHost(QStringList{
        QStringLiteral("write"), QStringLiteral("DM700:3/str=a \"b\""), QStringLiteral("--verify"),
        QStringLiteral("--sim-args"), QStringLiteral("--no-live")});
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("DM700:3/str: written; read back \"a \\\"b\\\"\"")))
        << describe(r);
}

} // namespace
