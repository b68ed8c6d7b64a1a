// The cyclic read list and the write and one-shot read queues.
#ifndef CPMLINK_VARS_LISTS_H
#define CPMLINK_VARS_LISTS_H

#include <cpmlink/records.h>

#include <QList>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vars {

// The settings a list operation reads, taken once from the host's record.
struct ListSettings {
    int blockSize = 1; // at least 1: smaller values are taken as 1
    int defaultStation = 0;
    bool multiStation = false;
    int binaryMode = 0;
    int configTag = 0;
};
ListSettings listSettings(const ComInfo &info);

// No request starts beyond the largest address a frame can carry, so a huge extent cannot make
// the lists grow without bound.
constexpr long long kMaxRequestAddress = 9999;

// What becomes of the blocks that start past kMaxRequestAddress.
enum class PastLastAddress {
    // Not made: a cyclic read no frame can carry would only go round the list unsent.
    Drop,
    // The first of them is made (its start held within int32_t), the rest not: a one-shot read
    // must reach the queue, where the scheduler retires it unsent and the host request behind it
    // is reported as failed. The blocks after it would fail the same way.
    KeepFirst,
};

// Calls emit(address, count) for the blocks of `total` units: `size` units each, the last one
// the remainder, block i starting at start + i * step, until a block starts past the largest
// address (see PastLastAddress).
template <typename Emit>
void cutBlocks(long long start, long long total, long long size, long long step, Emit emit,
               PastLastAddress past = PastLastAddress::Drop) {
    if (total <= 0)
        return;
    const long long q = total / size;
    const long long r = total % size;
    const long long blocks = r == 0 ? q : q + 1;
    const long long last = r == 0 ? size : r;
    for (long long i = 0; i < blocks; ++i) {
        const long long address = start + i * step;
        const int32_t count = static_cast<int32_t>(i == blocks - 1 ? last : size);
        if (address > kMaxRequestAddress) {
            if (past == PastLastAddress::KeepFirst)
                emit(static_cast<int32_t>(std::min<long long>(address, INT32_MAX)), count);
            break;
        }
        emit(static_cast<int32_t>(address), count);
    }
}

// The cyclic read list for the host's variables, in read units: long ranges cut into blocks of
// at most blockSize units; with one station, neighbouring ranges of one area merged, the areas
// in a fixed order (flags 4, flags 5, IR, HR, LR, AR, DM, TC); with several, one request per
// block and no duplicates.
std::vector<VarInfo> buildReadList(const QList<ReadVarDef *> &defs, const ListSettings &s);

// Queues a write. Mode 1 appends; any other mode replaces a waiting write (never the head,
// which may be on the line) to the same unit, area, address and count, or appends when the
// queue holds fewer than kMaxQueued entries. Returns the queue's size.
constexpr int kMaxQueued = 1024;
int queueWrite(QList<VarInfo *> &writeList, const VarInfo &var, int mode);

// Converts a one-shot read to read units in place and returns its blocks, a block no frame can
// carry among them (it is retired unsent and reported). False when the address text or the count
// cannot be used; `var` is then untouched.
bool planOnceRead(VarInfo &var, const ListSettings &s, std::vector<VarInfo> &blocks);
// Appends the blocks not already queued for the same host request. Returns the queue's size.
int queueOnceReads(QList<VarInfo *> &onceReadList, const std::vector<VarInfo> &blocks);

} // namespace vars

#endif
