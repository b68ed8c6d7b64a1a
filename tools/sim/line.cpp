/*
 * Carries the bytes a host sends through to the replies of the addressed units. Input is first
 * parted into binary requests and text; the text is cut into chunks, and each chunk goes to the
 * handler for its kind, which returns one exchange. Two optional states link successive calls: a
 * response whose remaining frames wait for a CR, and a write that waits for its next frame. A
 * command sets at most one of them, and a new command or binary request clears both. Replies pass
 * through the fault injector on their way out.
 */
#include "line.h"

#include "codec.h"
#include "responses.h"

#include <algorithm>

namespace sim {

namespace {

// "@", two unit characters and a two-letter header.
constexpr int kCommandPrefixChars = 5;
constexpr int kFcsChars = 2;

// Characters of the frame before its terminator: "*" CR for a last frame, CR for one that
// another follows.
int bodySizeOf(const QByteArray &frame, bool last) {
    // With the terminator gone, a frame of 17 characters ending in "*" CR has a body of 15.
    return std::max(0, frame.size() - (last ? 2 : 1));
}

// Whether the two characters that end the body are the FCS of all before them. The caller has
// checked that the body holds at least those two.
bool fcsMatches(const QByteArray &frame, int bodySize) {
    // In a body of 15 characters the FCS covers the first 13, and its two digits stand at indexes
    // 13 and 14, high digit first.
    const int covered = bodySize - kFcsChars;
    const quint8 fcs = fcsOf(frame.constData(), covered);
    return frame.at(covered) == hexDigit(fcs >> 4) && frame.at(covered + 1) == hexDigit(fcs);
}

} // namespace

Line::Line(const LineConfig &config) : live_(config.live), faults_(config.faults, config.seed) {
    // The vector is filled here and not resized afterwards. The pending states hold indexes into
    // it and unit() hands out pointers into it, so adding or removing units later would break
    // both.
    units_.reserve(static_cast<size_t>(config.units.size()));
    for (const UnitConfig &setup : config.units) {
        units_.emplace_back(setup);
    }
}

QList<Exchange> Line::receive(const QByteArray &bytes) {
    QList<Exchange> exchanges;
    // Pieces are handled strictly in stream order, because a command in one piece can set the
    // state that the next piece depends on.
    for (const LinePiece &piece : splitter_.feed(bytes)) {
        if (piece.binary) {
            exchanges.append(onBinary(Chunk{Chunk::Kind::Binary, piece.bytes, piece.bytes.size()}));
        } else {
            onText(piece.bytes, exchanges);
        }
    }
    // A split write waits for its later frame, which may be a single character and its CR.
    if (pendingWrite_) {
        // Asked only after the loop, since a piece of this same call may have started or ended the
        // split write. The released text joins whatever the assembler already holds.
        onText(splitter_.releaseLoneText(), exchanges);
    }
    return exchanges;
}

// The text need not hold whole frames: the assembler keeps an unfinished one for the next call, so
// this may append no exchange or several.
void Line::onText(const QByteArray &text, QList<Exchange> &exchanges) {
    for (const Chunk &chunk : assembler_.feed(text)) {
        switch (chunk.kind) {
        case Chunk::Kind::Command:
            exchanges.append(onCommand(chunk));
            break;
        case Chunk::Kind::Continuation:
            exchanges.append(onContinuation(chunk));
            break;
        case Chunk::Kind::Delimiter:
            exchanges.append(onDelimiter(chunk));
            break;
        case Chunk::Kind::Binary: // cut out before the assembler: never among its chunks
            exchanges.append(onBinary(chunk));
            break;
        }
    }
}

void Line::advance(int ms) {
    if (!live_) {
        return;
    }
    for (Unit &u : units_) {
        // In PROGRAM mode the program does not run, so its values stand still.
        if (u.mode != Mode::Program) {
            u.live.advance(u.memory, ms);
        }
    }
}

// If two units share a number, the first one configured is found.
Unit *Line::unit(int number) {
    for (Unit &u : units_) {
        if (u.config.number == number) {
            return &u;
        }
    }
    return nullptr;
}

int Line::unitIndex(const QByteArray &address) const {
    for (size_t i = 0; i < units_.size(); ++i) {
        if (units_[i].address() == address) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// On -1 the exchange already has its note and has been counted as ignored, so the caller only has
// to return it.
int Line::answeringUnit(Exchange &exchange, const QByteArray &address) {
    const int index = unitIndex(address);
    if (index < 0) {
        ignore(exchange, "not for a unit on this line");
        return -1;
    }
    if (units_[static_cast<size_t>(index)].config.dead) {
        ignore(exchange, "dead unit");
        return -1;
    }
    return index;
}

// A dropped reply is still appended, with empty bytes and its fault bit set, so the caller can
// tell it from a frame that was ignored. It just does not count as answered.
void Line::send(Exchange &exchange, const QByteArray &frame) {
    Outgoing out = faults_.apply(frame);
    if (!out.bytes.isEmpty()) {
        ++stats_.answered;
    }
    exchange.replies.append(out);
}

void Line::ignore(Exchange &exchange, const char *why) {
    exchange.note = why;
    ++stats_.ignored;
}

Exchange Line::onCommand(const Chunk &chunk) {
    Exchange exchange;
    exchange.received = chunk;
    ++stats_.framesReceived;
    // A new command ends any split transfer that was under way.
    pendingResponse_.reset();
    // Both resets come before the frame is examined, so even a command that is ignored or meant
    // for another unit ends the transfer.
    pendingWrite_.reset();

    const QByteArray &frame = chunk.bytes;
    // The test uses the real length, because the kept bytes of an overlong frame are cut off and
    // may lack the CR.
    if (chunk.length > kMaxAnsweredChars) {
        ignore(exchange, "longer than 280 characters: not answered");
        return exchange;
    }
    // A frame too short to hold two unit digits names no unit.
    const int index = answeringUnit(exchange, frame.mid(1, 2));
    if (index < 0) {
        return exchange;
    }
    Unit &u = units_[static_cast<size_t>(index)];
    const QByteArray header = frame.mid(3, 2);
    // Checked after the address, so that only the unit spoken to reports the length error.
    if (chunk.length > kMaxCommandChars) {
        send(exchange, endCodeFrame(u.address(), header, EndCode::FrameLengthError));
        return exchange;
    }
    const bool last = frame.endsWith("*\r");
    const int bodySize = bodySizeOf(frame, last);
    // The least body is 7 characters: prefix and FCS with no text. Anything shorter would make the
    // FCS overlap the header or fall before the start of the frame.
    if (bodySize < kCommandPrefixChars + kFcsChars) {
        ignore(exchange, "too short to hold a header and an FCS");
        return exchange;
    }
    // Tested before the header is looked up, so a header damaged on the way gives an FCS error and
    // not the invalid command response.
    if (!fcsMatches(frame, bodySize)) {
        send(exchange, endCodeFrame(u.address(), header, EndCode::FcsError));
        return exchange;
    }
    const CommandInfo *command = findCommand(header);
    if (command == nullptr) {
        send(exchange, invalidCommandFrame(u.address()));
        return exchange;
    }
    // For a body of 15 characters this takes the 8 that start at index 5, leaving out the FCS.
    const QByteArray text =
        frame.mid(kCommandPrefixChars, bodySize - kCommandPrefixChars - kFcsChars);
    if (!last) {
        if (!maySplit(command->kind)) {
            send(exchange, endCodeFrame(u.address(), header, EndCode::FormatError));
            return exchange;
        }
        const SplitWrite started = startSplitWrite(u, *command, text);
        if (started.code != EndCode::Normal) {
            send(exchange, endCodeFrame(u.address(), header, started.code));
            return exchange;
        }
        // The command pointer is kept between calls, so it must point to something that outlives
        // this frame, as the entries of kCommands do.
        pendingWrite_ = PendingWrite{index, command, started.nextAddress};
        // This lone CR tells the host to go on. It passes through the fault injector as well, but
        // at one character it can only be dropped or delayed, not truncated or given a bad FCS.
        send(exchange, "\r");
        return exchange;
    }
    const Outcome outcome = execute(u, *command, text);
    const QList<QByteArray> frames =
        responseFrames(u.address(), header, outcome.code, outcome.data, outcome.itemChars);
    send(exchange, frames.first());
    if (frames.size() > 1) {
        // Frame 0 has just gone out, so the next CR must fetch frame 1.
        pendingResponse_ = PendingResponse{index, frames, 1};
    }
    return exchange;
}

Exchange Line::onContinuation(const Chunk &chunk) {
    Exchange exchange;
    exchange.received = chunk;
    ++stats_.framesReceived;
    pendingResponse_.reset();
    if (!pendingWrite_) {
        ignore(exchange, "text outside a split command");
        return exchange;
    }
    // The state is copied and cleared first, so every early return below ends the split write.
    // Only a good frame that is not the last sets it again.
    const PendingWrite pending = *pendingWrite_;
    pendingWrite_.reset();
    Unit &u = units_[static_cast<size_t>(pending.unit)];
    const QByteArray header = pending.command->header;
    const QByteArray &frame = chunk.bytes;

    if (chunk.length > kMaxAnsweredChars) {
        ignore(exchange, "longer than 280 characters: not answered");
        return exchange;
    }
    if (chunk.length > kMaxCommandChars) {
        send(exchange, endCodeFrame(u.address(), header, inLaterFrame(EndCode::FrameLengthError)));
        return exchange;
    }
    const bool last = frame.endsWith("*\r");
    const int bodySize = bodySizeOf(frame, last);
    // A body of exactly two characters passes: an FCS with no values before it.
    if (bodySize < kFcsChars) {
        send(exchange, endCodeFrame(u.address(), header, inLaterFrame(EndCode::FormatError)));
        return exchange;
    }
    if (!fcsMatches(frame, bodySize)) {
        send(exchange, endCodeFrame(u.address(), header, inLaterFrame(EndCode::FcsError)));
        return exchange;
    }
    // A later frame has no unit or header to skip, so its values start at index 0, and the unit
    // and address come from the stored state.
    const SplitWrite written = continueSplitWrite(u, *pending.command, pending.nextAddress,
                                                  frame.left(bodySize - kFcsChars));
    if (written.code != EndCode::Normal) {
        // A format error, 0x14 in a first frame, goes out as 0xA4 here, while a mode error keeps
        // its code.
        send(exchange, endCodeFrame(u.address(), header, inLaterFrame(written.code)));
        return exchange;
    }
    if (last) {
        send(exchange, endCodeFrame(u.address(), header, EndCode::Normal));
        return exchange;
    }
    pendingWrite_ = PendingWrite{pending.unit, pending.command, written.nextAddress};
    send(exchange, "\r");
    return exchange;
}

Exchange Line::onDelimiter(const Chunk &chunk) {
    Exchange exchange;
    exchange.received = chunk;
    ++stats_.delimiters;
    // A waiting split write is left alone: a stray CR is ignored without ending it.
    if (!pendingResponse_) {
        ignore(exchange, "CR outside a split response");
        return exchange;
    }
    send(exchange, pendingResponse_->frames.at(pendingResponse_->next));
    // With three frames, next goes from 1 to 2 on the first CR and to 3 on the second, which
    // clears the state. It moves on even when the frame was dropped by a fault, so the following
    // CR does not repeat it.
    if (++pendingResponse_->next == pendingResponse_->frames.size()) {
        pendingResponse_.reset();
    }
    return exchange;
}

Exchange Line::onBinary(const Chunk &chunk) {
    Exchange exchange;
    exchange.received = chunk;
    ++stats_.framesReceived;
    ++stats_.binaryFrames;
    // A binary request is a new command: it ends any split transfer that was under way.
    pendingResponse_.reset();
    pendingWrite_.reset();

    const std::optional<BinaryRequest> request = parseBinaryFrame(chunk.bytes);
    if (!request) {
        ignore(exchange, "binary frame with a wrong checksum: not answered");
        return exchange;
    }
    // The station byte carries the unit number as the two digits of the Host Link unit field.
    const int index = answeringUnit(exchange, hex2(request->station));
    if (index < 0) {
        return exchange;
    }
    send(exchange, answerBinaryRequest(units_[static_cast<size_t>(index)], *request));
    return exchange;
}

} // namespace sim
