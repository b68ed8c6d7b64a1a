/*
 * Runs a Host Link command on a unit: execute() picks a handler by the command's kind, reads
 * return their data as text, and the other kinds change the unit and report only an end code. A
 * word or present-value write passes through writeFirst(), which checks mode and layout, then
 * writeValues(), which decodes and stores. Split writes enter the same path, the first frame at
 * writeFirst() and later ones at writeValues(). Each handler finishes its checks before its first
 * change, so a refused frame alters nothing, though earlier frames of a split write stay stored.
 */
#include "commands.h"

#include "codec.h"

#include <QVector>

namespace sim {

namespace {

// A read names its first entry and its count in four decimal digits each.
constexpr int kReadTextChars = 8;
constexpr int kAddressChars = 4;
constexpr int kValueChars = 4;
// "0000" as the count of a DM read stands for 10000 words.
constexpr int kDmZeroCount = 10000;

Outcome fail(EndCode code) {
    Outcome outcome;
    outcome.code = code;
    return outcome;
}

Outcome read(const Unit &unit, const CommandInfo &command, const QByteArray &text) {
    // A wrong length is a FormatError; bad digits or a range outside the area are an
    // EntryNumberError. Checking the length first settles which one the host sees when both apply.
    if (text.size() != kReadTextChars) {
        return fail(EndCode::FormatError);
    }
    const std::optional<int> first = parseDecimal(text, 0, kAddressChars);
    std::optional<int> count = parseDecimal(text, kAddressChars, kAddressChars);
    if (!first || !count) {
        return fail(EndCode::EntryNumberError);
    }
    if (*count == 0) {
        if (command.area != Area::Dm) {
            return fail(EndCode::EntryNumberError);
        }
        // The replaced count still goes through the range check below, so the first address must
        // leave room for all 10000 words.
        count = kDmZeroCount;
    }
    if (!fitsArea(command.area, *first, *count)) {
        return fail(EndCode::EntryNumberError);
    }
    Outcome outcome;
    const bool flags = command.kind == CommandKind::ReadFlags;
    // Flags take one character each and words four: three flags on, off, on give "101", while one
    // word 0x12AB gives "12AB".
    outcome.itemChars = flags ? 1 : kValueChars;
    outcome.data.reserve(*count * outcome.itemChars);
    for (int i = *first; i < *first + *count; ++i) {
        const quint16 value = unit.memory.read(command.area, i);
        if (flags) {
            outcome.data += value != 0 ? '1' : '0';
        } else {
            appendHex4(outcome.data, value);
        }
    }
    return outcome;
}

// Decodes the values of a word or present-value write; every value is checked before any is
// stored, so a bad frame leaves memory as it was.
SplitWrite writeValues(Unit &unit, const CommandInfo &command, int address,
                       const QByteArray &values) {
    SplitWrite result;
    // Set before the checks, so a refusal here still reports the address it was given.
    result.nextAddress = address;
    if (values.size() % kValueChars != 0) {
        result.code = EndCode::FormatError;
        return result;
    }
    const int count = values.size() / kValueChars;
    QVector<quint16> words;
    words.reserve(count);
    const bool bcd = command.kind == CommandKind::WritePresentValues;
    for (int i = 0; i < count; ++i) {
        // "12A4" is a valid word but not a valid present value, which must be BCD. The word is
        // stored as written, not converted to its decimal value.
        const std::optional<quint16> word =
            bcd ? parseBcd4(values, i * kValueChars) : parseHex4(values, i * kValueChars);
        if (!word) {
            result.code = EndCode::EntryNumberError;
            return result;
        }
        words.append(*word);
    }
    if (!fitsArea(command.area, address, count)) {
        result.code = EndCode::EntryNumberError;
        return result;
    }
    for (int i = 0; i < count; ++i) {
        unit.memory.write(command.area, address + i, words.at(i));
        if (bcd) {
            // A new present value restarts the timer or counter: its completion flag goes off.
            unit.memory.setFlag(address + i, false);
        }
    }
    // Values "00010002" at address 100 fill 100 and 101 and give 102, where the next frame's
    // values belong.
    result.nextAddress = address + count;
    return result;
}

// The address and values of a word write, in one frame or as the first of several.
SplitWrite writeFirst(Unit &unit, const CommandInfo &command, const QByteArray &text,
                      bool needValues) {
    SplitWrite result;
    // Comes before the look at the text, so in RUN mode even a malformed write is answered with
    // NotInRunMode.
    if (unit.mode == Mode::Run) {
        result.code = EndCode::NotInRunMode;
        return result;
    }
    // The first test is needed for empty text: (0 - 4) % 4 is 0 and would pass the second. An
    // address alone, such as "0100", is accepted only when `needValues` is false.
    if (text.size() < kAddressChars || (text.size() - kAddressChars) % kValueChars != 0 ||
        (needValues && text.size() == kAddressChars)) {
        result.code = EndCode::FormatError;
        return result;
    }
    const std::optional<int> address = parseDecimal(text, 0, kAddressChars);
    if (!address) {
        result.code = EndCode::EntryNumberError;
        return result;
    }
    return writeValues(unit, command, *address, text.mid(kAddressChars));
}

Outcome writeFlag(Unit &unit, const QByteArray &text) {
    if (unit.mode == Mode::Run) {
        return fail(EndCode::NotInRunMode);
    }
    if (text.size() != kAddressChars + 1) {
        return fail(EndCode::FormatError);
    }
    const std::optional<int> tc = parseDecimal(text, 0, kAddressChars);
    // Reading this character relies on the length check above. "00071" turns flag 7 on.
    const char state = text.at(kAddressChars);
    if (!tc || (state != '0' && state != '1') || !fitsArea(Area::TcFlag, *tc, 1)) {
        return fail(EndCode::EntryNumberError);
    }
    unit.memory.setFlag(*tc, state == '1');
    return Outcome();
}

Outcome changeStatus(Unit &unit, const QByteArray &text) {
    if (text.size() != 2) {
        return fail(EndCode::FormatError);
    }
    Mode mode;
    if (text == "00") {
        mode = Mode::Program;
    } else if (text == "02") {
        mode = Mode::Monitor;
    } else if (text == "03") {
        mode = Mode::Run;
    } else {
        return fail(EndCode::EntryNumberError);
    }
    // Looked at only after the text has named a known mode, so "01" gets EntryNumberError even on
    // a unit set to refuse. A refusal leaves the mode as it was.
    if (unit.config.modeRefusal) {
        return fail(*unit.config.modeRefusal);
    }
    unit.mode = mode;
    return Outcome();
}

} // namespace

// Returns the table's own entry, not a copy, or nullptr for an unknown header. The match is exact,
// including case.
const CommandInfo *findCommand(const QByteArray &header) {
    for (const CommandInfo &command : kCommands) {
        if (header == command.header) {
            return &command;
        }
    }
    return nullptr;
}

bool maySplit(CommandKind kind) {
    return kind == CommandKind::WriteWords || kind == CommandKind::WritePresentValues;
}

Outcome execute(Unit &unit, const CommandInfo &command, const QByteArray &text) {
    switch (command.kind) {
    case CommandKind::ReadWords:
    case CommandKind::ReadPresentValues:
    case CommandKind::ReadFlags:
        return read(unit, command, text);
    case CommandKind::WriteWords:
    case CommandKind::WritePresentValues:
        // fail() only wraps the code here, also that of a write that succeeded; the next address
        // is dropped because a single-frame write has no follower.
        return fail(writeFirst(unit, command, text, true).code);
    case CommandKind::WriteFlag:
        return writeFlag(unit, text);
    case CommandKind::StatusChange:
        return changeStatus(unit, text);
    }
    return fail(EndCode::NotSupported);
}

SplitWrite startSplitWrite(Unit &unit, const CommandInfo &command, const QByteArray &text) {
    return writeFirst(unit, command, text, false);
}

SplitWrite continueSplitWrite(Unit &unit, const CommandInfo &command, int address,
                              const QByteArray &values) {
    // The text holds values only, so `address` must come from the previous frame's result. The
    // mode is not looked at again here.
    return writeValues(unit, command, address, values);
}

} // namespace sim
