#ifndef CPMLINK_SIM_FRAME_ASSEMBLER_H
#define CPMLINK_SIM_FRAME_ASSEMBLER_H

#include <QByteArray>
#include <QList>

namespace sim {

// One CR-terminated piece of the byte stream.
struct Chunk {
    enum class Kind {
        Command,      // starts with "@": a command frame, or the first frame of a split one
        Continuation, // text without "@": a later frame of a split command
        Delimiter,    // a bare CR: the host asks for the next frame of a split response
        Binary,       // a binary request frame, cut out of the stream before the assembler
    };
    Kind kind = Kind::Delimiter;
    QByteArray bytes; // CR included; at most kMaxAnsweredChars + 1 characters are kept
    int length = 0;   // characters the piece really had, CR included
};

// Cuts the incoming bytes into chunks. An "@" always starts a new frame: whatever came before it
// without a CR (line noise, a frame cut short) is dropped, which is how a unit finds the start of
// the next command.
class FrameAssembler {
public:
    [[nodiscard]] QList<Chunk> feed(const QByteArray &bytes);

private:
    QByteArray buffer_;
    int length_ = 0;
};

} // namespace sim

#endif
