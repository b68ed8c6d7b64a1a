// Fault injection: what each fault does to a reply frame, and that a seed repeats a run.

#include "faults.h"
#include "sim_test_support.h"

#include <QSet>
#include <gtest/gtest.h>
#include <vector>

namespace {

using sim::FaultInjector;
using sim::FaultKind;
using sim::FaultSettings;
using sim::Outgoing;

// 15 characters: 11 of header and data, the FCS 56 at index 11, then "*" and CR. The offsets in
// the tests below depend on this layout.
const QByteArray kReply("@00RD00000056*\r");
const QByteArray kFirstOfSplit("@00RD0000000157\r");
constexpr quint32 kSeed = 12345;

// Sets one kind's percentage and leaves the other settings at their defaults, so a test sees that
// fault alone. A percentage of 100 makes the fault certain on each frame.
FaultSettings only(FaultKind kind, double percent) {
    FaultSettings s;
    switch (kind) {
    case FaultKind::Drop:
        s.dropPercent = percent;
        break;
    case FaultKind::BadFcs:
        s.badFcsPercent = percent;
        break;
    case FaultKind::Truncate:
        s.truncatePercent = percent;
        break;
    case FaultKind::Delay:
        s.delayPercent = percent;
        break;
    case FaultKind::Late:
        s.latePercent = percent;
        break;
    }
    return s;
}

// The outcome of `n` frames as comparable text.
std::vector<std::string> run(FaultInjector &f, int n, const QByteArray &frame = kReply) {
    // The injector comes in by reference, so a second call carries on from the random state the
    // first one left. An untouched reply is recorded as its bytes followed by "|0|0", a dropped
    // one with nothing before the first bar.
    std::vector<std::string> outcomes;
    for (int i = 0; i < n; ++i) {
        const Outgoing out = f.apply(frame);
        outcomes.push_back(out.bytes.toStdString() + "|" + std::to_string(out.extraDelayMs) + "|" +
                           std::to_string(out.faults));
    }
    return outcomes;
}

TEST(Faults, NoneByDefault) {
    FaultInjector f(FaultSettings(), kSeed);
    for (int i = 0; i < 1000; ++i) {
        const Outgoing out = f.apply(kReply);
        ASSERT_EQ(out.bytes, kReply);
        ASSERT_EQ(out.extraDelayMs, 0);
        ASSERT_EQ(out.faults, 0u);
    }
    EXPECT_EQ(f.total(), 0);
}

TEST(Faults, DropSendsNothing) {
    FaultInjector f(only(FaultKind::Drop, 100), kSeed);
    const Outgoing out = f.apply(kReply);
    EXPECT_TRUE(out.bytes.isEmpty());
    EXPECT_TRUE(out.has(FaultKind::Drop));
    EXPECT_EQ(f.count(FaultKind::Drop), 1);
}

TEST(Faults, BadFcsChangesOnlyTheFcs) {
    FaultInjector f(only(FaultKind::BadFcs, 100), kSeed);
    // Enough tries that a corruption which could leave the FCS right (1 in 256) would show.
    for (int i = 0; i < 3000; ++i) {
        // If a spoiled FCS could come out right once in 256 tries, 3000 tries would show it about
        // 12 times.
        const QByteArray bytes = f.apply(kReply).bytes;
        ASSERT_EQ(bytes.size(), kReply.size());
        EXPECT_EQ(bytes.left(11), kReply.left(11));
        EXPECT_EQ(bytes.right(2), QByteArray("*\r"));
        const QByteArray fcs = bytes.mid(11, 2);
        EXPECT_NE(fcs, QByteArray("56"));
        EXPECT_EQ(fcs, fcs.toUpper()); // still looks like an FCS: only its value is wrong
    }
    EXPECT_EQ(f.count(FaultKind::BadFcs), 3000);
}

TEST(Faults, BadFcsFindsTheFcsOfAFrameWithoutStar) {
    // With no "*" to go by, the FCS is the two characters before the CR: index 13 and 14 of these
    // 16. Spoiling the place used for a frame with "*" would damage data instead.
    FaultInjector f(only(FaultKind::BadFcs, 100), kSeed);
    const QByteArray bytes = f.apply(kFirstOfSplit).bytes;
    ASSERT_EQ(bytes.size(), kFirstOfSplit.size());
    EXPECT_EQ(bytes.left(13), kFirstOfSplit.left(13));
    EXPECT_NE(bytes.mid(13, 2), QByteArray("57"));
    EXPECT_EQ(bytes.right(1), QByteArray("\r"));
}

TEST(Faults, BareCrHasNoFcsToSpoil) {
    FaultInjector f(only(FaultKind::BadFcs, 100), kSeed);
    EXPECT_EQ(f.apply("\r").bytes, QByteArray("\r"));
    // The count is of faults really applied. At 100 percent the fault is due here, but a frame
    // that can't carry it passes unchanged and uncounted.
    EXPECT_EQ(f.count(FaultKind::BadFcs), 0);
}

TEST(Faults, TruncateLeavesAProperPrefixWithoutTheCr) {
    FaultInjector f(only(FaultKind::Truncate, 100), kSeed);
    QSet<int> lengths;
    for (int i = 0; i < 300; ++i) {
        const QByteArray bytes = f.apply(kReply).bytes;
        ASSERT_GE(bytes.size(), 1);
        ASSERT_LT(bytes.size(), kReply.size());
        EXPECT_TRUE(kReply.startsWith(bytes));
        // A length of 14 is the reply lacking only its CR, and 1 is the "@" alone. The seed is
        // fixed, so the set of lengths is the same on each run.
        lengths.insert(bytes.size());
    }
    // Every cut from 1 to 14 characters shows up in 300 tries.
    EXPECT_EQ(lengths.size(), kReply.size() - 1);
}

TEST(Faults, DelayAndLateHoldTheReplyUnchanged) {
    FaultSettings s;
    s.delayPercent = 100;
    s.delayMs = 250;
    FaultInjector delayed(s, kSeed);
    Outgoing out = delayed.apply(kReply);
    EXPECT_EQ(out.bytes, kReply);
    EXPECT_EQ(out.extraDelayMs, 250);
    EXPECT_TRUE(out.has(FaultKind::Delay));

    // s still holds the 250 ms delay, so both faults hit the one frame. Their times add up, 250 +
    // 1500 = 1750, and total() counts two faults for a single reply.
    s.latePercent = 100;
    s.lateMs = 1500;
    FaultInjector both(s, kSeed);
    out = both.apply(kReply);
    EXPECT_EQ(out.extraDelayMs, 1750);
    EXPECT_TRUE(out.has(FaultKind::Late));
    EXPECT_EQ(both.total(), 2);
}

TEST(Faults, RateFollowsThePercentage) {
    FaultInjector f(only(FaultKind::Drop, 25), kSeed);
    int dropped = 0;
    for (int i = 0; i < 2000; ++i) {
        dropped += f.apply(kReply).bytes.isEmpty() ? 1 : 0;
    }
    // 25 percent of 2000 is 500, with a standard deviation of about 19, so the bounds lie some
    // five deviations away on either side.
    EXPECT_GT(dropped, 400);
    EXPECT_LT(dropped, 600);
    EXPECT_EQ(f.count(FaultKind::Drop), dropped);
}

TEST(Faults, FractionalPercentages) {
    FaultInjector f(only(FaultKind::Drop, 0.5), kSeed);
    int dropped = 0;
    for (int i = 0; i < 20000; ++i) {
        dropped += f.apply(kReply).bytes.isEmpty() ? 1 : 0;
    }
    // 0.5 percent of 20000 is 100. A rate rounded to a whole percent would drop none or about 200
    // frames, and both fall outside these bounds.
    EXPECT_GT(dropped, 50);
    EXPECT_LT(dropped, 150);
}

FaultSettings mixed() {
    FaultSettings s;
    s.dropPercent = 10;
    s.badFcsPercent = 10;
    s.truncatePercent = 10;
    s.delayPercent = 10;
    s.latePercent = 10;
    return s;
}

TEST(Faults, SameSeedRepeatsTheRun) {
    FaultInjector a(mixed(), kSeed);
    FaultInjector b(mixed(), kSeed);
    EXPECT_EQ(run(a, 500), run(b, 500));
}

TEST(Faults, OtherSeedGivesAnotherRun) {
    FaultInjector a(mixed(), kSeed);
    FaultInjector b(mixed(), kSeed + 1);
    EXPECT_NE(run(a, 500), run(b, 500));
}

TEST(Faults, OneKindsPercentageDoesNotShiftAnothersDecisions) {
    FaultSettings delayOnly = only(FaultKind::Delay, 30);
    FaultSettings delayAndBadFcs = delayOnly;
    delayAndBadFcs.badFcsPercent = 50;
    FaultInjector a(delayOnly, kSeed);
    FaultInjector b(delayAndBadFcs, kSeed);
    // Both injectors must take the same random numbers for Delay on each frame. If a kind at zero
    // percent skipped its draw, or spoiling an FCS used up extra ones from the same sequence, the
    // two would drift apart after the first difference.
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(a.apply(kReply).has(FaultKind::Delay), b.apply(kReply).has(FaultKind::Delay))
            << "frame " << i;
    }
}

TEST(Faults, SwitchedOffPassesFramesAndDrawsNothing) {
    FaultInjector a(mixed(), kSeed);
    FaultInjector b(mixed(), kSeed);
    // a handles 50 frames, pauses for 50, then handles 50 more; b handles 100 without a pause. The
    // outcomes match only if the paused frames take nothing from the random sequence.
    std::vector<std::string> withPause = run(a, 50);
    a.setEnabled(false);
    for (int i = 0; i < 50; ++i) {
        const Outgoing out = a.apply(kReply);
        ASSERT_EQ(out.bytes, kReply);
        ASSERT_EQ(out.faults, 0u);
    }
    a.setEnabled(true);
    const std::vector<std::string> rest = run(a, 50);
    withPause.insert(withPause.end(), rest.begin(), rest.end());
    EXPECT_EQ(withPause, run(b, 100));
}

TEST(Faults, AppliedToTheLinesReplies) {
    sim::LineConfig config;
    config.live = false;
    config.units = {sim::UnitConfig{0, false, {}}};
    config.faults.dropPercent = 100;
    sim::Line line(config);
    const QList<sim::Exchange> ex = line.receive("@00RD0000000157*\r");
    ASSERT_EQ(ex.size(), 1);
    // The dropped reply stays in the exchange, marked with its fault, so a caller can still see
    // what was lost. It is not counted as answered.
    ASSERT_EQ(ex[0].replies.size(), 1);
    EXPECT_TRUE(ex[0].replies[0].has(FaultKind::Drop));
    EXPECT_EQ(line.stats().answered, 0);
    EXPECT_EQ(line.faults().count(FaultKind::Drop), 1);

    line.faults().setEnabled(false);
    EXPECT_EQ(simtest::exchange(line, "@00RD0000000157*\r"), QByteArray("@00RD00000056*\r"));
    // The count is 1 and not 2 because the dropped reply before it added nothing.
    EXPECT_EQ(line.stats().answered, 1);
}

TEST(Faults, SilenceDrawsNoFault) {
    sim::LineConfig config;
    // Unit 5 is set up as dead and unit 7 is not on the line, so neither frame below yields a
    // reply. Faults act on replies, and even a certain drop then has nothing to count.
    config.units = {sim::UnitConfig{0, false, {}}, sim::UnitConfig{5, true, {}}};
    config.faults.dropPercent = 100;
    sim::Line line(config);
    (void)line.receive("@05RD0000000152*\r@07RD0000000150*\r");
    EXPECT_EQ(line.faults().total(), 0);
}

} // namespace
