#ifndef CPMLINK_SIM_LINE_H
#define CPMLINK_SIM_LINE_H

#include "binary_gateway.h"
#include "commands.h"
#include "faults.h"
#include "frame_assembler.h"
#include "unit.h"

#include <QByteArray>
#include <QList>
#include <optional>
#include <vector>

namespace sim {

constexpr quint32 kDefaultSeed = 20240601;

// Everything about a line of units that does not concern the port.
struct LineConfig {
    QList<UnitConfig> units;
    FaultSettings faults;
    quint32 seed = kDefaultSeed;
    bool live = true; // run the live values of live_values.h
};

struct LineStats {
    int framesReceived = 0; // command frames, later frames of split commands, binary frames
    int binaryFrames = 0;   // of those, binary request frames
    int delimiters = 0;     // bare CRs
    int ignored = 0;        // frames and CRs that got no answer by the protocol's rules
    int answered = 0;       // frames put on the line (each frame of a split response counts)
};

// What one CR-terminated piece of input led to.
struct Exchange {
    Chunk received;
    QList<Outgoing> replies; // in the order they go out
    QByteArray note;         // why nothing was answered, when nothing was
};

// A multi-drop line with its units: takes the bytes the host sends and produces the bytes the
// units send back. No clock and no I/O: time reaches it through advance(), and the caller owns
// the port, the pacing and the delays that the outgoing frames ask for.
class Line {
public:
    explicit Line(const LineConfig &config);

    [[nodiscard]] QList<Exchange> receive(const QByteArray &bytes);

    // Lets `ms` milliseconds of program time pass on every unit that is not in PROGRAM mode.
    void advance(int ms);

    [[nodiscard]] FaultInjector &faults() { return faults_; }

    // The unit with this number, or null.
    [[nodiscard]] Unit *unit(int number);
    [[nodiscard]] const std::vector<Unit> &units() const { return units_; }

    [[nodiscard]] const LineStats &stats() const { return stats_; }

private:
    struct PendingResponse {
        int unit;
        QList<QByteArray> frames;
        int next;
    };
    struct PendingWrite {
        int unit;
        const CommandInfo *command;
        int nextAddress;
    };

    // Host Link text through the assembler; its exchanges appended in order.
    void onText(const QByteArray &text, QList<Exchange> &exchanges);
    [[nodiscard]] Exchange onCommand(const Chunk &chunk);
    [[nodiscard]] Exchange onContinuation(const Chunk &chunk);
    [[nodiscard]] Exchange onDelimiter(const Chunk &chunk);
    [[nodiscard]] Exchange onBinary(const Chunk &chunk);
    void send(Exchange &exchange, const QByteArray &frame);
    void ignore(Exchange &exchange, const char *why);
    [[nodiscard]] int unitIndex(const QByteArray &address) const;
    // The index of the unit with this address when it answers; else -1, the frame ignored.
    [[nodiscard]] int answeringUnit(Exchange &exchange, const QByteArray &address);

    bool live_; // LineConfig::live
    std::vector<Unit> units_;
    BinarySplitter splitter_;
    FrameAssembler assembler_;
    FaultInjector faults_;
    std::optional<PendingResponse> pendingResponse_;
    std::optional<PendingWrite> pendingWrite_;
    LineStats stats_;
};

} // namespace sim

#endif
