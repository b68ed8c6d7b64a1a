#include "frame_assembler.h"

#include "codec.h"

namespace sim {

QList<Chunk> FrameAssembler::feed(const QByteArray &bytes) {
    QList<Chunk> chunks;
    for (char c : bytes) {
        if (c == '@') {
            buffer_.clear();
            length_ = 0;
        }
        ++length_;
        // A frame is kept up to one character past the longest one that is answered: enough to
        // tell that it is too long, while a stream without CR cannot grow the buffer.
        if (buffer_.size() <= kMaxAnsweredChars) {
            buffer_ += c;
        }
        if (c != '\r') {
            continue;
        }
        Chunk chunk;
        chunk.bytes = buffer_;
        chunk.length = length_;
        if (length_ == 1) {
            chunk.kind = Chunk::Kind::Delimiter;
        } else if (buffer_.startsWith('@')) {
            chunk.kind = Chunk::Kind::Command;
        } else {
            chunk.kind = Chunk::Kind::Continuation;
        }
        chunks.append(chunk);
        buffer_.clear();
        length_ = 0;
    }
    return chunks;
}

} // namespace sim
