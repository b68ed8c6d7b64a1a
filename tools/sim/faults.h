#ifndef CPMLINK_SIM_FAULTS_H
#define CPMLINK_SIM_FAULTS_H

#include <QByteArray>
#include <array>
#include <random>

namespace sim {

enum class FaultKind { Drop, BadFcs, Truncate, Delay, Late };

constexpr int kFaultKinds = 5;

// Name of a fault as the log and the summary write it.
[[nodiscard]] const char *faultName(FaultKind kind);

// How often each fault hits a reply frame, in percent (0 to 100), and how long the two kinds of
// delay hold a reply.
struct FaultSettings {
    double dropPercent = 0;
    double badFcsPercent = 0;
    double truncatePercent = 0;
    double delayPercent = 0;
    double latePercent = 0;
    int delayMs = 200;
    int lateMs = 1500;
};

// A reply frame on its way out, after the faults have had their say.
struct Outgoing {
    QByteArray bytes;     // empty when the reply was dropped
    int extraDelayMs = 0; // on top of the unit's own turnaround
    unsigned faults = 0;  // bit (1 << FaultKind) for each fault applied
    [[nodiscard]] bool has(FaultKind kind) const {
        return (faults & (1u << static_cast<unsigned>(kind))) != 0;
    }
};

// Decides, from a seeded generator, which faults hit each reply frame. Every decision draws the
// same number of values, whatever the percentages, so one seed gives one sequence of draws and a
// run can be repeated exactly.
class FaultInjector {
public:
    FaultInjector(const FaultSettings &settings, quint32 seed);

    // Faults switched off let every frame through untouched and draw nothing.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    [[nodiscard]] bool enabled() const { return enabled_; }

    [[nodiscard]] Outgoing apply(const QByteArray &frame);

    // How many frames each fault has hit.
    [[nodiscard]] int count(FaultKind kind) const { return counts_[static_cast<int>(kind)]; }
    [[nodiscard]] int total() const;

private:
    // A uniform value in [0, 1), the same on every platform for a given seed.
    [[nodiscard]] double draw();
    [[nodiscard]] bool hits(double percent);
    void record(Outgoing &out, FaultKind kind);

    FaultSettings settings_;
    std::mt19937 rng_;
    bool enabled_ = true;
    std::array<int, kFaultKinds> counts_{};
};

} // namespace sim

#endif
