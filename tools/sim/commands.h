#ifndef CPMLINK_SIM_COMMANDS_H
#define CPMLINK_SIM_COMMANDS_H

#include "end_codes.h"
#include "memory.h"
#include "unit.h"

#include <QByteArray>
#include <array>

namespace sim {

enum class CommandKind {
    ReadWords,          // 4 hexadecimal characters per word
    ReadPresentValues,  // 4 BCD digits per timer/counter
    ReadFlags,          // one "0"/"1" per completion flag
    WriteWords,         // address, then 4 hexadecimal characters per word
    WritePresentValues, // address, then 4 BCD digits per timer/counter
    WriteFlag,          // TC number, then one "0"/"1"
    StatusChange,       // two characters of mode data
};

struct CommandInfo {
    const char *header;
    CommandKind kind;
    Area area; // not used by StatusChange
};

// Every header a unit knows; any other gets the "IC" response.
constexpr std::array<CommandInfo, 15> kCommands = {{
    {"RR", CommandKind::ReadWords, Area::IrSr},
    {"RL", CommandKind::ReadWords, Area::Lr},
    {"RH", CommandKind::ReadWords, Area::Hr},
    {"RJ", CommandKind::ReadWords, Area::Ar},
    {"RD", CommandKind::ReadWords, Area::Dm},
    {"RC", CommandKind::ReadPresentValues, Area::TcPresent},
    {"RG", CommandKind::ReadFlags, Area::TcFlag},
    {"WR", CommandKind::WriteWords, Area::IrSr},
    {"WL", CommandKind::WriteWords, Area::Lr},
    {"WH", CommandKind::WriteWords, Area::Hr},
    {"WJ", CommandKind::WriteWords, Area::Ar},
    {"WD", CommandKind::WriteWords, Area::Dm},
    {"WC", CommandKind::WritePresentValues, Area::TcPresent},
    {"WG", CommandKind::WriteFlag, Area::TcFlag},
    {"SC", CommandKind::StatusChange, Area::IrSr},
}};

// The command for a two-letter header, or null.
[[nodiscard]] const CommandInfo *findCommand(const QByteArray &header);

// Only the word and present-value writes may come in several frames; a split read, flag write or
// mode change is a format error.
[[nodiscard]] bool maySplit(CommandKind kind);

// What a unit answers to one command: the end code and, for a read that completed, the data text
// with the width of one item so that a long answer can be cut between items.
struct Outcome {
    EndCode code = EndCode::Normal;
    QByteArray data;
    int itemChars = 4;
};

// Runs a command that came in one frame. `text` is what follows the header, without FCS.
[[nodiscard]] Outcome execute(Unit &unit, const CommandInfo &command, const QByteArray &text);

// The state of a write that comes in several frames: where the next frame's values go.
struct SplitWrite {
    EndCode code = EndCode::Normal;
    int nextAddress = 0;
};

// The first frame of a split write: address and the first values. Its errors carry the ordinary
// end codes, and nothing is written when there is one.
[[nodiscard]] SplitWrite startSplitWrite(Unit &unit, const CommandInfo &command,
                                         const QByteArray &text);

// A later frame of a split write: only values, written from `address` on. Errors carry the
// ordinary end codes; the caller reports them with the codes of a later frame. What earlier
// frames wrote stays written.
[[nodiscard]] SplitWrite continueSplitWrite(Unit &unit, const CommandInfo &command, int address,
                                            const QByteArray &values);

} // namespace sim

#endif
