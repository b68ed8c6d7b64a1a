// Commands of one unit, frame in and frame out. Every frame here was worked out by hand from the
// protocol (FCS = XOR of "@" through the last text character), not produced by the simulator.

#include "sim_test_support.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using sim::Mode;

struct Step {
    const char *send;
    const char *expect; // nullptr: the unit stays silent
};

struct ScriptCase {
    const char *name;
    Mode mode; // the unit's mode before the first step
    std::vector<Step> steps;
};

class CommandScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(CommandScript, AnswersEachFrame) {
    const ScriptCase &c = GetParam();
    sim::Line line = simtest::makeLine({0}, c.mode);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step &step = c.steps[i];
        SCOPED_TRACE(testing::Message()
                     << "step " << i << ": " << sim::printable(step.send).data());
        EXPECT_EQ(simtest::exchange(line, step.send),
                  QByteArray(step.expect == nullptr ? "" : step.expect));
    }
}

const ScriptCase kScripts[] = {
    {"ReadOneDmWord", Mode::Monitor, {{"@00RD0000000157*\r", "@00RD00000056*\r"}}},
    {"WriteThenReadDm",
     Mode::Monitor,
     {{"@00WD01001234ABCD52*\r", "@00WD0053*\r"}, {"@00RD0100000255*\r", "@00RD001234ABCD56*\r"}}},
    {"ReadsWorkInRunMode",
     Mode::Run,
     {{"@00RD0000000157*\r", "@00RD00000056*\r"},
      {"@00RR0000000141*\r", "@00RR00000040*\r"},
      {"@00RG000000085D*\r", "@00RG000000000055*\r"}}},
    {"LastIrWord",
     Mode::Monitor,
     {{"@00WR0511BEEF44*\r", "@00WR0045*\r"}, {"@00RR0511000144*\r", "@00RR00BEEF44*\r"}}},
    {"IrPastEnd",
     Mode::Monitor,
     {{"@00RR0511000247*\r", "@00RR1544*\r"},
      {"@00RR0512000147*\r", "@00RR1544*\r"},
      {"@00WR0511BEEF000145*\r", "@00WR1541*\r"}}},
    {"LastLrWord",
     Mode::Monitor,
     {{"@00WL006301025D*\r", "@00WL005B*\r"},
      {"@00RL006300015A*\r", "@00RL0001025D*\r"},
      {"@00RL006400015D*\r", "@00RL155A*\r"}}},
    {"LastHrWord",
     Mode::Monitor,
     {{"@00WH0099A5A55F*\r", "@00WH005F*\r"},
      {"@00RH009900015B*\r", "@00RH00A5A55A*\r"},
      {"@00RH0098000358*\r", "@00RH155E*\r"}}},
    {"LastArWord",
     Mode::Monitor,
     {{"@00WJ00277FFF29*\r", "@00WJ005D*\r"},
      {"@00RJ002700015C*\r", "@00RJ007FFF29*\r"},
      {"@00RJ0028000153*\r", "@00RJ155C*\r"}}},
    {"AreasAreSeparate",
     Mode::Monitor,
     {{"@00WR0010111144*\r", "@00WR0045*\r"},
      {"@00WH001022225E*\r", "@00WH005F*\r"},
      {"@00WL001033335A*\r", "@00WL005B*\r"},
      {"@00WJ001044445C*\r", "@00WJ005D*\r"},
      {"@00WD0010555552*\r", "@00WD0053*\r"},
      {"@00RR0010000140*\r", "@00RR00111140*\r"},
      {"@00RH001000015A*\r", "@00RH0022225A*\r"},
      {"@00RL001000015E*\r", "@00RL0033335E*\r"},
      {"@00RJ0010000158*\r", "@00RJ00444458*\r"},
      {"@00RD0010000156*\r", "@00RD00555556*\r"}}},
    {"DmGapReadsZeroAndDiscardsWrites",
     Mode::Monitor,
     {{"@00WD6656FFFF50*\r", "@00WD0053*\r"}, {"@00RD6655000355*\r", "@00RD0000000000000056*\r"}}},
    {"DmGapEdgesHoldValues",
     Mode::Monitor,
     {{"@00WD6655123457*\r", "@00WD0053*\r"},
      {"@00WD7000567858*\r", "@00WD0053*\r"},
      {"@00RD6655000157*\r", "@00RD00123452*\r"},
      {"@00RD699900025B*\r", "@00RD00000056785A*\r"}}},
    {"DmExtensionLastWord",
     Mode::Monitor,
     {{"@00WD9999CAFE52*\r", "@00WD0053*\r"},
      {"@00RD9999000157*\r", "@00RD00CAFE57*\r"},
      {"@00RD9999000254*\r", "@00RD1552*\r"},
      {"@00WD9999CAFE000052*\r", "@00WD1557*\r"}}},
    {"DmZeroCountFromNonzeroStart", Mode::Monitor, {{"@00RD0001000057*\r", "@00RD1552*\r"}}},
    {"ZeroCountOutsideDm",
     Mode::Monitor,
     {{"@00RR0000000040*\r", "@00RR1544*\r"},
      {"@00RC0000000051*\r", "@00RC1555*\r"},
      {"@00RG0000000055*\r", "@00RG1551*\r"}}},
    {"PresentValueRoundTrip",
     Mode::Monitor,
     {{"@00WC00051234987655*\r", "@00WC0054*\r"}, {"@00RC0005000256*\r", "@00RC001234987655*\r"}}},
    {"PresentValueNotBcd",
     Mode::Monitor,
     {{"@00WC000512A427*\r", "@00WC1550*\r"},
      {"@00WC0005123F27*\r", "@00WC1550*\r"},
      {"@00RC0005000155*\r", "@00RC00000051*\r"}}},
    {"PresentValueLastTimer",
     Mode::Monitor,
     {{"@00WC0511000150*\r", "@00WC0054*\r"},
      {"@00RC0511000155*\r", "@00RC00000150*\r"},
      {"@00RC0511000256*\r", "@00RC1555*\r"},
      {"@00WC0512000153*\r", "@00WC1550*\r"}}},
    {"FlagWriteAndRead",
     Mode::Monitor,
     {{"@00WG0003162*\r", "@00WG0050*\r"},
      {"@00RG000000085D*\r", "@00RG000001000054*\r"},
      {"@00WG0003063*\r", "@00WG0050*\r"},
      {"@00RG0003000157*\r", "@00RG00065*\r"}}},
    {"FlagLastTimer",
     Mode::Monitor,
     {{"@00WG0511164*\r", "@00WG0050*\r"},
      {"@00RG050400085C*\r", "@00RG000000000154*\r"},
      {"@00RG050500085D*\r", "@00RG1551*\r"},
      {"@00WG0512167*\r", "@00WG1554*\r"}}},
    {"FlagCharacterOtherThanZeroOrOne",
     Mode::Monitor,
     {{"@00WG0003261*\r", "@00WG1554*\r"},
      {"@00WG0003A12*\r", "@00WG1554*\r"},
      {"@00RG0003000157*\r", "@00RG00065*\r"}}},
    {"FlagTextLength",
     Mode::Monitor,
     {{"@00WG000353*\r", "@00WG1455*\r"}, {"@00WG00031153*\r", "@00WG1455*\r"}}},
    {"PresentValueWriteTurnsFlagOff",
     Mode::Monitor,
     {{"@00WG0007166*\r", "@00WG0050*\r"},
      {"@00WC0007005056*\r", "@00WC0054*\r"},
      {"@00RG0007000153*\r", "@00RG00065*\r"},
      {"@00RC0007000157*\r", "@00RC00005054*\r"}}},
    {"FlagsAndPresentValuesAreSeparate",
     Mode::Monitor,
     {{"@00WG0001160*\r", "@00WG0050*\r"}, {"@00RC0001000151*\r", "@00RC00000051*\r"}}},
    {"WritesRefusedInRunMode",
     Mode::Run,
     {{"@00WD01001234ABCD52*\r", "@00WD0152*\r"},
      {"@00WR0000000144*\r", "@00WR0144*\r"},
      {"@00WC0000000155*\r", "@00WC0155*\r"},
      {"@00WG0000161*\r", "@00WG0151*\r"},
      {"@00RD0100000255*\r", "@00RD000000000056*\r"}}},
    {"MonitorModeTakesWrites",
     Mode::Run,
     {{"@00SC0252*\r", "@00SC0050*\r"},
      {"@00WD01001234ABCD52*\r", "@00WD0053*\r"},
      {"@00RD0100000255*\r", "@00RD001234ABCD56*\r"}}},
    {"ProgramModeTakesWrites",
     Mode::Run,
     {{"@00SC0050*\r", "@00SC0050*\r"}, {"@00WH000000015E*\r", "@00WH005F*\r"}}},
    {"BackToRunRefusesWrites",
     Mode::Monitor,
     {{"@00SC0353*\r", "@00SC0050*\r"}, {"@00WD0000000152*\r", "@00WD0152*\r"}}},
    {"RunModeIsCheckedBeforeTheText", Mode::Run, {{"@00WD010012362*\r", "@00WD0152*\r"}}},
    {"ModeDataUnknown",
     Mode::Run,
     {{"@00SC0151*\r", "@00SC1554*\r"},
      {"@00SC0X38*\r", "@00SC1554*\r"},
      {"@00WD0000000152*\r", "@00WD0152*\r"}}},
    {"ModeDataLength",
     Mode::Monitor,
     {{"@00SC060*\r", "@00SC1455*\r"}, {"@00SC00262*\r", "@00SC1455*\r"}}},
    {"ReadTextLength",
     Mode::Monitor,
     {{"@00RD00000056*\r", "@00RD1453*\r"},
      {"@00RD00000001067*\r", "@00RD1453*\r"},
      {"@00RD56*\r", "@00RD1453*\r"}}},
    {"ReadDigitsNotDecimal",
     Mode::Monitor,
     {{"@00RD00A0000126*\r", "@00RD1552*\r"},
      {"@00RD0000000A27*\r", "@00RD1552*\r"},
      {"@00RR 000000151*\r", "@00RR1544*\r"}}},
    {"WriteDataLength",
     Mode::Monitor,
     {{"@00WD010012362*\r", "@00WD1456*\r"},
      {"@00WD010052*\r", "@00WD1456*\r"},
      {"@00WD0152*\r", "@00WD1456*\r"}}},
    {"WriteDataNotHex",
     Mode::Monitor,
     {{"@00WD0100abcd56*\r", "@00WD1557*\r"},
      {"@00WD01001G0024*\r", "@00WD1557*\r"},
      {"@00WD01A0123427*\r", "@00WD1557*\r"}}},
    {"BadWordLeavesOthersUnwritten",
     Mode::Monitor,
     {{"@00WD01001111222G27*\r", "@00WD1557*\r"}, {"@00RD0100000255*\r", "@00RD000000000056*\r"}}},
    {"FcsWrong", Mode::Monitor, {{"@00RD0000000158*\r", "@00RD1354*\r"}}},
    {"FcsLowercase", Mode::Monitor, {{"@00RH000000015b*\r", "@00RH1358*\r"}}},
    {"FcsCheckedBeforeHeader", Mode::Monitor, {{"@00XX00*\r", "@00XX1342*\r"}}},
    {"UnknownHeader",
     Mode::Monitor,
     {{"@00XX000040*\r", "@00IC4A*\r"},
      {"@00rd0000000157*\r", "@00IC4A*\r"},
      {"@00MS5E*\r", "@00IC4A*\r"}}},
    {"TooShortForHeaderAndFcs",
     Mode::Monitor,
     {{"@00RD*\r", nullptr}, {"@00*\r", nullptr}, {"@0\r", nullptr}}},
    {"LongestWriteAccepted",
     Mode::Monitor,
     {{"@00WD000000000111022203330444055506660777088809990AAA0BBB0CCC0DDD0EEE0FF"
       "F1110122113321443155416651776188719981AA91BBA1CCB1DDC25*\r",
       "@00WD0053*\r"},
      {"@00RD002800015D*\r", "@00RD001DDC24*\r"}}},
    {"Command132CharactersIsJudgedOnItsText",
     Mode::Monitor,
     {{"@00WD000000000111022203330444055506660777088809990AAA0BBB0CCC0DDD0EEE0FF"
       "F1110122113321443155416651776188719981AA91BBA1CCB1DDC12315*\r",
       "@00WD1456*\r"}}},
    {"Command133CharactersIsTooLong",
     Mode::Monitor,
     {{"@00WD000000000111022203330444055506660777088809990AAA0BBB0CCC0DDD0EEE0FF"
       "F1110122113321443155416651776188719981AA91BBA1CCB1DDCFFFF25*\r",
       "@00WD185A*\r"},
      {"@00RD0000000157*\r", "@00RD00000056*\r"}}},
    {"Command280CharactersIsTooLong",
     Mode::Monitor,
     {{"@00WD0000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000063*\r",
       "@00WD185A*\r"}}},
    {"Command281CharactersGetsNoAnswer",
     Mode::Monitor,
     {{"@00WD0000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000053*\r",
       nullptr},
      {"@00RD0000000157*\r", "@00RD00000056*\r"}}},
    {"TooLongEvenInRunMode",
     Mode::Run,
     {{"@00WD000000000111022203330444055506660777088809990AAA0BBB0CCC0DDD0EEE0FF"
       "F1110122113321443155416651776188719981AA91BBA1CCB1DDCFFFF25*\r",
       "@00WD185A*\r"}}},
};

INSTANTIATE_TEST_SUITE_P(Unit, CommandScript, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<ScriptCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
