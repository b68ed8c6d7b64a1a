// DataCom: judging the reply to the frame in flight, retries, giving up, retiring requests.
#include "core/engine.h"
#include "core/image_lock.h"
#include "core/request.h"
#include "hostlink/area_table.h"
#include "hostlink/frames.h"
#include "hostlink/reply.h"
#include "image/access.h"

#include <QMutexLocker>

namespace core {

namespace {

using hostlink::ReplyCheck;

// Fills in the word of a bit write's pending write half from the word its read half returned.
void completeBitWrite(Omron_C_CPM_Series &d, uint16_t word) {
    if (d.sendList.size() < 2 || d.sendList.first()->request.bitWriteMark != -1)
        return;
    SendFrame &writeHalf = *d.sendList[1];
    writeHalf.frame = hostlink::completeBitWriteFrame(
        writeHalf.frame, hostlink::applyBitWrite(word, writeHalf.request));
}

// Decodes a read reply against the head frame and stores its items into the image. The
// characters are taken apart before any lock is taken; storing holds listLock (a bit write's
// pending half may be completed) and then imageLock.
void decodeReadReply(Omron_C_CPM_Series &d, const ComInfo &info, const QByteArray &reply,
                     std::optional<ImageLockClaim> &claim) {
    const SendFrame &head = *d.sendList.first();
    const VarInfo &req = head.request;
    if (!hostlink::isAreaType(req.areaType))
        return;
    const hostlink::AreaKind kind = hostlink::areaCodes(req.areaType).kind;
    const hostlink::ReplyItems items =
        kind == hostlink::AreaKind::Flags
            ? hostlink::decodeFlagGroups(reply, head.dataOffset, head.dataLength)
            : hostlink::decodeWords(reply, head.dataOffset, head.dataLength);
    const bool perStation = info.multiStation != 0;
    // Only reads come with a claim: a write the host marked as a bit write's read half comes
    // here under another configTag without one.
    if (!claim)
        claim.emplace(d);
    QMutexLocker lists(&d.listLock);
    claim->lock();
    image::storeReadItems({d.LocalImage, d.stationImage, perStation}, req.areaType, req.address,
                          req.station, items);
    claim->unlock();
    if (kind != hostlink::AreaKind::Bits)
        return;
    // A bit read answers the read half of a bit write, if one is in flight.
    uint16_t last = 0;
    for (const std::optional<uint16_t> &item : items) {
        if (!item)
            continue;
        last = *item;
        if (perStation)
            completeBitWrite(d, last);
    }
    if (!perStation)
        completeBitWrite(d, last);
}

// Judges the reply to the head frame; returns the result code of the exchange.
int32_t judgeReply(Omron_C_CPM_Series &d, const ComInfo &info, const QByteArray &reply,
                   int replyLen, bool other) {
    const SendFrame &head = *d.sendList.first();
    const int32_t id = head.request.requestId;
    if (replyLen == 0 && head.replyLength != 0)
        return withOffset(other ? ResultCode::NoReplyOtherTag : ResultCode::NoReply, id);
    if (head.replyLength != replyLen && head.replyLength != -1)
        return withOffset(other ? ResultCode::LengthMismatchOtherTag : ResultCode::LengthMismatch,
                          id);
    // A good reply to a read is stored into the image: host reads are held back from here on,
    // while the reply is checked and taken apart, so that imageLock is free when it is needed.
    std::optional<ImageLockClaim> claim;
    if (head.request.direction == 0)
        claim.emplace(d);
    ReplyCheck check = hostlink::validateReply(reply, replyLen, head.request.direction);
    // A sound reply that names another unit or another command is a late answer to an earlier
    // exchange, or another unit's on a shared line: taking it would put foreign values into this
    // request's image (and into a bit write's write half). It fails like a garbled reply.
    if (check != ReplyCheck::Refused && d.hostLinkInFlight &&
        !hostlink::answersCommand(reply, head.frame))
        check = ReplyCheck::Refused;
    if (!other) {
        switch (check) {
        case ReplyCheck::ReadData:
            decodeReadReply(d, info, reply, claim);
            return static_cast<int32_t>(ResultCode::Success);
        case ReplyCheck::WriteDone:
            return static_cast<int32_t>(ResultCode::Success);
        case ReplyCheck::Refused:
            break;
        }
        return withOffset(ResultCode::Refused, id);
    }
    // A request made under another configTag: only the read half of a bit write is decoded.
    if (check == ReplyCheck::Refused)
        return withOffset(ResultCode::RefusedOtherTag, id);
    if (head.request.bitWriteMark != -1)
        return static_cast<int32_t>(ResultCode::SuccessOtherTag);
    decodeReadReply(d, info, reply, claim);
    return static_cast<int32_t>(info.framesDone == 1 ? ResultCode::SuccessOtherTag
                                                     : ResultCode::Success);
}

void copyIntoResult(ComResult &r, const VarInfo &v) {
    r.requestId = v.requestId;
    r.requestSub = v.requestSub;
    r.direction = v.direction;
    r.binaryMode = v.binaryMode;
    r.configTag = v.configTag;
    r.auxText = v.auxText;
    r.addressText = v.addressText;
    r.areaType = v.areaType;
    r.address = v.address;
    r.station = v.station;
    r.count = v.count;
    r.bitWriteMark = v.bitWriteMark;
    r.hostWord = v.hostWord;
    r.data.clear();
}

// Retires the request just served from the queue it came from (listLock held).
void retireServed(Omron_C_CPM_Series &d, const ComInfo &info, Notices &notices) {
    switch (d.comResult.requestSource) {
    case 0:
        if (!d.readList.isEmpty()) {
            copyIntoResult(d.comResult, *d.readList.first());
            d.readList.append(d.readList.takeFirst()); // cyclic reads go round; constant time
        }
        break;
    case 1:
        if (!d.writeList.isEmpty()) {
            copyIntoResult(d.comResult, *d.writeList.first());
            retireAt(d.writeList, 0);
        }
        break;
    case 2:
        if (!d.onceReadList.isEmpty()) {
            copyIntoResult(d.comResult, *d.onceReadList.first());
            dropOnceReads(d, info, isHead,
                          d.lastReplyFailed.load(std::memory_order_acquire) ? ReadOutcome::Failed
                                                                            : ReadOutcome::Done,
                          notices);
        }
        break;
    default:
        break; // nothing served yet
    }
}

// After giving up: the queued writes and one-shot reads of the failed unit (of every unit with
// one station per line) go, each ended host read reported as failed (listLock held).
void dropQueuedAfterGiveUp(Omron_C_CPM_Series &d, const ComInfo &info, Notices &notices) {
    const bool perUnit = info.multiStation != 0;
    const int32_t unit = d.comResult.station;
    const auto ofUnit = [&](int, const VarInfo &e) { return !perUnit || e.station == unit; };
    dropOnceReads(d, info, ofUnit, ReadOutcome::Failed, notices);
    QList<VarInfo *> keptWrites;
    for (VarInfo *e : d.writeList) {
        if (ofUnit(0, *e))
            delete e;
        else
            keptWrites.append(e);
    }
    d.writeList.swap(keptWrites);
}

// A failed exchange: counted, and repeated while the count is within the limit. Returns true
// when the driver gives up, having retired the request and dropped the unit's queued work.
bool countFailure(Omron_C_CPM_Series &d, ComInfo &info, Notices &notices) {
    d.lastReplyFailed.store(1, std::memory_order_release);
    {
        QMutexLocker lists(&d.listLock);
        d.cycleReadCount = 0;
        info.cycleDone = 0;
    }
    ++info.retryCount;
    if (info.retryCount <= info.retryLimit)
        return false;
    info.retryCount = 0;
    retireAll(d.sendList);
    d.modeChangeUnit = Omron_C_CPM_Series::kNoUnit;
    info.commFailed = 1;
    d.stationModeMap.clear(); // every unit is switched again before its next command
    QMutexLocker lists(&d.listLock);
    retireServed(d, info, notices);
    dropQueuedAfterGiveUp(d, info, notices);
    return true;
}

// The reply to "SC02". A refusal is a failed exchange like any other, so a unit that does not
// answer is given up on in time and the requests behind it move on.
int32_t handleModeChangeReply(Omron_C_CPM_Series &d, ComInfo &info, const QByteArray &reply,
                              Notices &notices) {
    const int unit = d.modeChangeUnit;
    retireAll(d.sendList);
    d.modeChangeUnit = Omron_C_CPM_Series::kNoUnit;
    if (hostlink::acceptModeChangeReply(reply)) {
        d.stationModeMap.insert(unit, 0);
        info.commFailed = 0;
        return static_cast<int32_t>(ResultCode::Success);
    }
    // Whether repeated (the request is served again and sends a fresh "SC02") or given up, the
    // exchange reports the refusal.
    countFailure(d, info, notices);
    return static_cast<int32_t>(ResultCode::ModeChangeRefused);
}

int32_t handleReply(Omron_C_CPM_Series &d, ComInfo &info, const QByteArray &reply, int replyLen,
                    Notices &notices) {
    if (d.modeChangeUnit != Omron_C_CPM_Series::kNoUnit)
        return handleModeChangeReply(d, info, reply, notices);

    const bool other = d.sendList.first()->request.configTag != info.configTag;
    const int32_t b = judgeReply(d, info, reply, replyLen, other);
    if (b == static_cast<int32_t>(ResultCode::Success) ||
        b == static_cast<int32_t>(ResultCode::SuccessOtherTag)) {
        d.lastReplyFailed.store(0, std::memory_order_release);
        delete d.sendList.takeFirst();
        ++info.framesDone;
        if (info.framesDone < info.framesExpected)
            return b; // the write half of a bit write is still to come
        QMutexLocker lists(&d.listLock);
        if (info.cycleDone == 0 && !other && ++d.cycleReadCount > d.readList.size()) {
            d.cycleReadCount = 0;
            info.cycleDone = 1;
        }
        retireServed(d, info, notices);
        return b;
    }
    if (!countFailure(d, info, notices))
        return static_cast<int32_t>(ResultCode::Retrying); // the same frame goes out again
    return b;
}

} // namespace

} // namespace core

ComResult *Omron_C_CPM_Series::DataCom(const QByteArray *reply, int replyLen) {
    comResult.resultCode = static_cast<int32_t>(core::ResultCode::Success);
    ComInfo *info = settings();
    if (sendList.isEmpty() || !info)
        return &comResult;
    static const QByteArray nothing;
    if (!reply) {
        reply = &nothing; // no reply bytes at all: nothing was received
        replyLen = 0;
    }
    core::Notices notices;
    comResult.resultCode = core::handleReply(*this, *info, *reply, replyLen, notices);
    core::notifyHost(*this, notices);
    return &comResult;
}
