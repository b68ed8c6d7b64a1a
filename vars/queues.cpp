/*
 * Fills the two request queues that hosts add to: writes and one-shot reads. A write goes straight
 * to queueWrite(), while a one-shot read is first turned into blocks by planOnceRead(), which
 * queueOnceReads() then appends. The list functions return the queue's size.
 */
#include "core/request.h"
#include "vars/address.h"
#include "vars/lists.h"

namespace vars {

namespace {
bool samePlace(const VarInfo &a, const VarInfo &b) {
    return a.station == b.station && a.areaType == b.areaType && a.address == b.address &&
           a.count == b.count;
}
// The request numbers count too: two host requests for the same place each keep their own entry.
bool sameOnceRead(const VarInfo &a, const VarInfo &b) {
    return a.requestId == b.requestId && a.requestSub == b.requestSub && samePlace(a, b);
}
} // namespace

int queueWrite(QList<VarInfo *> &writeList, const VarInfo &var, int mode) {
    // With fewer than two entries there is at most the head, so nothing is waiting that could be
    // replaced.
    if (mode == 1 || writeList.size() < 2) {
        appendCopy(writeList, var);
        return writeList.size();
    }
    // The head may be on the line: only the waiting entries behind it take the new value.
    for (int i = 1; i < writeList.size(); ++i) {
        if (samePlace(*writeList[i], var)) {
            *writeList[i] = requestCopy(var);
            return writeList.size();
        }
    }
    if (writeList.size() < kMaxQueued)
        appendCopy(writeList, var);
    return writeList.size();
}

bool planOnceRead(VarInfo &var, const ListSettings &s, std::vector<VarInfo> &blocks) {
    const int v = convertAddress(var.areaType, var.addressText);
    if (v < 0 || var.count < 0)
        return false;
    const long long n = var.count;
    const long long B = s.blockSize < 1 ? 1 : s.blockSize;
    var.bitWriteMark = 0;
    var.hostWord = 0;
    if (!s.multiStation)
        var.station = s.defaultStation;

    long long start, units, step;
    if (var.areaType >= 0 && var.areaType <= 3) {
        start = v / 16;
        // Counts the words touched, not only those filled: 4 bits from 10.14 give v = 174, start
        // 10 and (14 + 4) / 16 + 1 = 2 words.
        units = (v % 16 + n) / 16 + ((v % 16 + n) % 16 != 0 ? 1 : 0);
        step = B;
    } else if (var.areaType >= 4 && var.areaType <= 5) {
        // Rounds down to a group of eight: 4 flags from 13 start at 8 and need 2 groups. Addresses
        // count flags but units count groups, hence the step of 8 * B.
        start = v & ~7;
        units = (v % 8 + n) / 8 + ((v % 8 + n) % 8 != 0 ? 1 : 0);
        step = 8 * B;
    } else {
        start = v;
        units = n;
        step = B;
    }
    var.address = static_cast<int32_t>(start);
    var.count = static_cast<int32_t>(units);

    blocks.clear();
    cutBlocks(
        start, units, B, step,
        [&](int32_t address, int32_t count) {
            if (static_cast<int>(blocks.size()) >= kMaxQueued)
                return; // the queue is bounded: the rest could not be queued anyway
            // `var` serves as the template for each block, so afterwards it holds the address and
            // count of the last one stored.
            var.address = address;
            var.count = count;
            blocks.push_back(var);
        },
        PastLastAddress::KeepFirst);
    return true;
}

int queueOnceReads(QList<VarInfo *> &onceReadList, const std::vector<VarInfo> &blocks) {
    for (const VarInfo &block : blocks) {
        bool queued = false;
        for (const VarInfo *e : onceReadList) {
            // Blocks appended earlier in this call are compared as well, so a repeat within
            // `blocks` is queued once.
            if (sameOnceRead(*e, block)) {
                queued = true;
                break;
            }
        }
        if (!queued && onceReadList.size() < kMaxQueued)
            appendCopy(onceReadList, block);
    }
    return onceReadList.size();
}

} // namespace vars
