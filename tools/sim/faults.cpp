#include "faults.h"

#include "codec.h"

namespace sim {

const char *faultName(FaultKind kind) {
    switch (kind) {
    case FaultKind::Drop:
        return "drop";
    case FaultKind::BadFcs:
        return "bad-fcs";
    case FaultKind::Truncate:
        return "truncate";
    case FaultKind::Delay:
        return "delay";
    case FaultKind::Late:
        return "late";
    }
    return "?";
}

FaultInjector::FaultInjector(const FaultSettings &settings, quint32 seed)
    : settings_(settings), rng_(seed) {}

double FaultInjector::draw() {
    // mt19937 yields 32 bits on every standard library; its distributions are not portable.
    return static_cast<double>(rng_()) / 4294967296.0;
}

bool FaultInjector::hits(double percent) {
    return draw() * 100.0 < percent;
}

void FaultInjector::record(Outgoing &out, FaultKind kind) {
    out.faults |= 1u << static_cast<unsigned>(kind);
    ++counts_[static_cast<int>(kind)];
}

int FaultInjector::total() const {
    int sum = 0;
    for (int n : counts_) {
        sum += n;
    }
    return sum;
}

Outgoing FaultInjector::apply(const QByteArray &frame) {
    Outgoing out;
    out.bytes = frame;
    if (!enabled_) {
        return out;
    }
    // All draws first, in a fixed order, so that the sequence does not depend on the outcome.
    const bool drop = hits(settings_.dropPercent);
    const bool badFcs = hits(settings_.badFcsPercent);
    const bool truncate = hits(settings_.truncatePercent);
    const bool delay = hits(settings_.delayPercent);
    const bool late = hits(settings_.latePercent);
    const quint32 cutDraw = rng_();
    const quint32 fcsDraw = rng_();

    if (drop) {
        record(out, FaultKind::Drop);
        out.bytes.clear();
        return out;
    }
    // The FCS sits before "*" CR in a last frame and before the bare CR in any other; a
    // delimiter (a lone CR) has none.
    const int fcsAt = frame.endsWith("*\r") ? frame.size() - 4 : frame.size() - 3;
    if (badFcs && fcsAt >= 1) {
        // Every frame's FCS covers the characters before it, so the right value is known here;
        // a nonzero XOR makes the sent one wrong for certain.
        const quint8 sent = static_cast<quint8>(fcsOf(frame.left(fcsAt)) ^ (1 + fcsDraw % 255));
        out.bytes.replace(fcsAt, 2, hex2(sent));
        record(out, FaultKind::BadFcs);
    }
    if (truncate && out.bytes.size() >= 2) {
        // Somewhere from the first character to all but the CR.
        out.bytes.truncate(1 + static_cast<int>(cutDraw % static_cast<quint32>(frame.size() - 1)));
        record(out, FaultKind::Truncate);
    }
    if (delay) {
        out.extraDelayMs += settings_.delayMs;
        record(out, FaultKind::Delay);
    }
    if (late) {
        out.extraDelayMs += settings_.lateMs;
        record(out, FaultKind::Late);
    }
    return out;
}

} // namespace sim
