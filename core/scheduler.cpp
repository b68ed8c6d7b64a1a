// ComCommunication: which request goes on the line next, and the frames it becomes.
#include "binlink/frames.h"
#include "core/engine.h"
#include "core/image_lock.h"
#include "core/request.h"
#include "hostlink/area_table.h"
#include "hostlink/frames.h"
#include "image/access.h"

#include <QMutexLocker>

namespace core {

namespace {

// Writes and one-shot reads each get at most this many turns in a row before a cyclic read.
constexpr int kMaxBurst = 4; // counts 0 to 4: five in a row

void appendFrame(Omron_C_CPM_Series &d, const SendFrame &f) {
    d.sendList.append(new SendFrame(f));
}

// Stores a written value into the image at once (listLock held, so imageLock comes second).
void storeWritten(Omron_C_CPM_Series &d, const ComInfo &info, const VarInfo &v) {
    PriorityImageLock image(d);
    image::storeVarToImage({d.LocalImage, d.stationImage, info.multiStation != 0}, v);
}

void buildHostLinkRead(Omron_C_CPM_Series &d, ComInfo &, const VarInfo &v) {
    appendFrame(d, hostlink::buildReadFrame(v));
}

void buildHostLinkWrite(Omron_C_CPM_Series &d, ComInfo &info, const VarInfo &v) {
    switch (hostlink::areaCodes(v.areaType).kind) {
    case hostlink::AreaKind::Bits: {
        // The word is written back whole; the image learns the bit from later reads.
        const hostlink::BitWriteFrames halves = hostlink::buildBitWriteFrames(v);
        appendFrame(d, halves.readHalf);
        appendFrame(d, halves.writeHalf);
        return;
    }
    case hostlink::AreaKind::Flags:
        appendFrame(d, hostlink::buildTcStatusWriteFrame(v));
        break;
    case hostlink::AreaKind::Words:
        appendFrame(d, hostlink::buildWordWriteFrame(v));
        break;
    }
    if (!d.lastReplyFailed.load(std::memory_order_acquire))
        storeWritten(d, info, v);
}

// A unit gets "SC02" before its first command, and again after the driver has given up.
template <typename Build>
void throughModeGate(Omron_C_CPM_Series &d, ComInfo &info, const VarInfo &v, Build build) {
    const auto mode = d.stationModeMap.constFind(v.station);
    if (mode != d.stationModeMap.constEnd() && mode.value() == 0) {
        build(d, info, v);
        return;
    }
    if (mode == d.stationModeMap.constEnd())
        d.stationModeMap.insert(v.station, 1);
    appendFrame(d, hostlink::buildModeChangeFrame(v.station));
    d.modeChangeUnit = v.station;
}

bool fitsWrite(const ComInfo &info, const VarInfo &v) {
    return info.binaryMode != 0 ? binlink::binaryFits(v) : hostlink::writeFits(v);
}
bool fitsRead(const ComInfo &info, const VarInfo &v) {
    return info.binaryMode != 0 ? binlink::binaryFits(v) : hostlink::readFits(v);
}

void buildWrite(Omron_C_CPM_Series &d, ComInfo &info, const VarInfo &v) {
    d.hostLinkInFlight = info.binaryMode == 0;
    if (!d.hostLinkInFlight) {
        appendFrame(d, binlink::buildBinaryWriteFrame(v));
        storeWritten(d, info, v); // binary writes reach the image whatever the line did last
    } else {
        throughModeGate(d, info, v, buildHostLinkWrite);
    }
}

void buildRead(Omron_C_CPM_Series &d, ComInfo &info, const VarInfo &v) {
    d.hostLinkInFlight = info.binaryMode == 0;
    if (!d.hostLinkInFlight) {
        appendFrame(d, binlink::buildBinaryReadFrame(v));
    } else {
        throughModeGate(d, info, v, buildHostLinkRead);
    }
}

// Picks the next request and builds its frames (listLock held). A request that no frame can
// carry is retired unsent, so it never blocks its queue, and the next one is served instead.
// The frame counters are set by the caller from what was built.
void serveNext(Omron_C_CPM_Series &d, ComInfo &info, Notices &notices) {
    ComResult &r = d.comResult;
    int unsendableReads = 0;
    for (;;) {
        if (!d.writeList.isEmpty() && r.writeBurst <= kMaxBurst) {
            r.requestSource = 1;
            const VarInfo &v = *d.writeList.first();
            if (!fitsWrite(info, v)) {
                retireAt(d.writeList, 0);
                continue;
            }
            buildWrite(d, info, v);
            ++r.writeBurst;
            return;
        }
        if (!d.onceReadList.isEmpty() && r.onceBurst <= kMaxBurst) {
            r.requestSource = 2;
            const VarInfo &v = *d.onceReadList.first();
            if (!fitsRead(info, v)) {
                dropOnceReads(d, info, isHead, ReadOutcome::Failed, notices);
                continue;
            }
            buildRead(d, info, v);
            ++r.onceBurst;
            return;
        }
        if (!d.readList.isEmpty() && unsendableReads < d.readList.size()) {
            r.requestSource = 0;
            const VarInfo &v = *d.readList.first();
            if (!fitsRead(info, v)) {
                d.readList.append(d.readList.takeFirst()); // cyclic reads stay listed
                ++unsendableReads;
                continue;
            }
            buildRead(d, info, v);
            r.writeBurst = 0;
            r.onceBurst = 0;
            return;
        }
        r.writeBurst = 0;
        r.onceBurst = 0;
        info.cycleDone = 1;
        return;
    }
}

} // namespace

} // namespace core

SendFrame *Omron_C_CPM_Series::ComCommunication() {
    // A frame waiting for its reply is handed out again, unchanged.
    if (!sendList.isEmpty())
        return sendList.first();
    ComInfo *info = settings();
    if (!info)
        return nullptr;
    core::Notices notices;
    {
        QMutexLocker lists(&listLock);
        core::serveNext(*this, *info, notices);
        // The exchange starts at the first of the frames just built, however many there are:
        // counters left from a request given up half-way (a bit write at its read half, say)
        // must not hold the next one back as its later frame.
        if (!sendList.isEmpty()) {
            info->framesExpected = sendList.size();
            info->framesDone = 0;
        }
    }
    core::notifyHost(*this, notices);
    return sendList.isEmpty() ? nullptr : sendList.first();
}
