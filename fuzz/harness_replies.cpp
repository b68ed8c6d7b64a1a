// The first input byte picks the frame in flight; the second the settings around it: retry
// limit, one or many units, a configTag changed under the request, one-shot or cyclic, a second
// request queued behind. Every exchange is checked by CheckedDriver; the first good reply to a
// read is also read back out of the image.
#include "harness_replies.h"

#include "checks.h"
#include "good_reply.h"
#include "input.h"

namespace fuzz {

namespace {

enum class Situation {
    WordRead,
    StatusRead,
    WordWrite,
    FlagWrite,
    BitWriteReadHalf,
    BitWriteWriteHalf,
    ModeChange,
    BinaryRead,
    BinaryWrite,
};
constexpr int kSituations = 9;
constexpr int kMaxExchanges = 8;

bool binarySituation(Situation s) {
    return s == Situation::BinaryRead || s == Situation::BinaryWrite;
}
bool writeSituation(Situation s) {
    return s == Situation::WordWrite || s == Situation::FlagWrite ||
           s == Situation::BitWriteReadHalf || s == Situation::BitWriteWriteHalf ||
           s == Situation::BinaryWrite;
}

// Mostly 0 .. small; one time in 128 near `full` or anywhere up to it. Long replies cost time
// in proportion, so they are kept rare; the limits they reach lie at the far end.
int smallOrFull(Input &in, int small, int full) {
    const uint8_t sel = in.byte();
    if (sel < 254)
        return sel % (small + 1);
    return sel == 254 ? full - in.byte() % 4 : in.u16() % (full + 1);
}

// A request that the situation's frame serves, within what a frame can carry.
VarInfo makeRequest(Situation s, Input &in, bool aligned) {
    static constexpr int kWordAreas[] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11};
    VarInfo v;
    v.requestId = in.byte() % 16; // 12 and up give no offset to the failure codes
    v.requestSub = in.byte() % 4;
    v.station = in.byte();
    v.auxText = QStringLiteral("aux");
    v.addressText = QStringLiteral("text");
    switch (s) {
    case Situation::WordRead:
    case Situation::ModeChange:
        v.areaType = kWordAreas[in.pick(10)];
        v.address = in.u16() % 10000;
        v.count = 1 + smallOrFull(in, 29, 9998);
        break;
    case Situation::StatusRead:
        v.areaType = 4 + in.pick(2);
        v.address = aligned ? 8 * (in.u16() % 1250) : in.u16() % 10000;
        v.count = 1 + smallOrFull(in, 14, 1248); // groups of eight flags
        break;
    case Situation::WordWrite:
        v.direction = 1;
        v.areaType = 6 + in.pick(6);
        v.address = in.u16() % 10000;
        v.count = smallOrFull(in, 29, 9999);
        v.data = in.bytes(2 * 30);
        break;
    case Situation::FlagWrite:
        v.direction = 1;
        v.areaType = 4 + in.pick(2);
        v.address = in.u16() % 10000;
        v.count = 1;
        v.data = QByteArray(1, static_cast<char>(in.byte() & 1));
        break;
    case Situation::BitWriteReadHalf:
    case Situation::BitWriteWriteHalf:
        v.direction = 1;
        v.areaType = in.pick(4);
        v.address = 16 * (in.u16() % 10000);
        v.address += in.byte() % 16;
        v.count = 1;
        v.data = QByteArray(1, static_cast<char>(in.byte() % 3)); // 2 leaves the word alone
        break;
    case Situation::BinaryRead:
        v.areaType = in.pick(12);
        v.address = in.flag() ? in.u16() % 10000 : in.anyInt();
        v.count = in.flag() ? 1 + in.byte() % 30 : in.anyInt();
        v.bitWriteMark = in.flag() ? 0 : in.anyInt();
        v.hostWord = in.i32();
        break;
    case Situation::BinaryWrite:
        v.direction = 1;
        v.areaType = in.pick(12);
        v.address = in.flag() ? in.u16() % 10000 : in.anyInt();
        v.count = in.byte() % 40;
        v.data = in.bytes(64);
        v.hostWord = in.i32();
        break;
    }
    return v;
}

// What the image must hold once a write request has been built into its frame.
const char *checkWrittenAtOnce(CheckedDriver &c, const VarInfo &v) {
    if (!knownArea(v.areaType) || v.count <= 0)
        return nullptr;
    const Kind kind = area(v.areaType).kind;
    std::vector<int> want;
    if (kind == Kind::Words) {
        for (int k = 0; k < v.count && k < 64; ++k) {
            const int lo = 2 * k;
            want.push_back(lo + 1 < v.data.size() ? static_cast<uint8_t>(v.data[lo]) |
                                                        (static_cast<uint8_t>(v.data[lo + 1]) << 8)
                                                  : 0);
        }
    } else {
        for (int i = 0; i < v.count && i < 64; ++i)
            want.push_back(i < v.data.size() && v.data[i] == 1 ? 1 : 0);
    }
    return expectImage(c, v.areaType, v.address, v.station, want,
                       "a written value is not in the image once its frame is built");
}

// What the image must hold after a good reply to a read: the items it carried.
const char *checkReadBack(CheckedDriver &c, const Exchange &x) {
    const VarInfo &q = x.frame.request;
    if (!knownArea(q.areaType) || q.direction != 0)
        return nullptr;
    std::vector<int> want;
    switch (area(q.areaType).kind) {
    case Kind::Words:
        for (uint16_t w : x.reply.items)
            want.push_back(w);
        return expectImage(c, q.areaType, q.address, q.station, want,
                           "a word read is not in the image after its reply");
    case Kind::Bits:
        for (uint16_t w : x.reply.items) {
            for (int k = 0; k < 16; ++k)
                want.push_back((w >> k) & 1);
        }
        return expectImage(c, q.areaType, 16LL * q.address, q.station, want,
                           "a word read of a bit area is not in the image after its reply");
    case Kind::Flags:
        if (q.address % 8 != 0)
            return nullptr; // the flags land in the group that holds the first one
        for (uint16_t g : x.reply.items) {
            for (int k = 0; k < 8; ++k)
                want.push_back((g >> k) & 1);
        }
        return expectImage(c, q.areaType, q.address, q.station, want,
                           "a status read is not in the image after its reply");
    }
    return nullptr;
}

} // namespace

const char *runReplies(const uint8_t *data, size_t size) {
    Input in(data, size);
    const auto situation = static_cast<Situation>(in.byte() % kSituations);
    const uint8_t opts = in.byte();
    const bool otherTag = (opts >> 3) & 1;
    const bool oneShot = (opts >> 4) & 1;
    const bool behind = (opts >> 5) & 1;
    const bool aligned = (opts >> 6) & 1;

    ComInfo info{};
    info.blockSize = 10;
    info.retryLimit = (opts & 0x80) != 0 ? -1 : opts & 3;
    info.multiStation = (opts >> 2) & 1;
    info.binaryMode = binarySituation(situation) ? 1 : 0;
    info.notifyArg = 7;
    CheckedDriver c(info);

    const VarInfo v = makeRequest(situation, in, aligned);
    if (writeSituation(situation))
        c.d.AddListWriteVar(v, 1);
    else if (oneShot) {
        VarInfo once = v;
        c.addOnceRead(once, 1);
    } else {
        c.d.AddListReadVar(v);
    }
    if (behind) {
        // A second request behind the first: a one-shot read of the same host request, so the
        // notice waits for the last, or a cyclic read that keeps the line busy.
        VarInfo next = v;
        next.direction = 0;
        next.areaType = 10;
        next.address = in.u16() % 10000;
        next.count = 1 + in.byte() % 4;
        next.data.clear();
        if (in.flag())
            c.addOnceRead(next, 1);
        else
            c.d.AddListReadVar(next);
    }

    int32_t code = 0;
    SendFrame *f = nullptr;
    FUZZ_TRY(c.communicate(f));
    FUZZ_CHECK(f != nullptr, "the queued request was not served");
    if (!binarySituation(situation)) {
        FUZZ_CHECK(c.d.modeChangeUnit == v.station, "a unit's first request was not gated");
        if (situation != Situation::ModeChange) {
            const QByteArray accept = closeReply("@" + f->frame.mid(1, 2) + "SC00");
            FUZZ_TRY(c.exchange(&accept, accept.size(), code));
            FUZZ_CHECK(code == 1, "a unit's agreement to the mode change was not accepted");
            FUZZ_TRY(c.communicate(f));
            FUZZ_CHECK(f != nullptr, "the request was not served after its mode change");
        }
    }
    if (situation == Situation::WordWrite || situation == Situation::FlagWrite ||
        situation == Situation::BinaryWrite)
        FUZZ_TRY(checkWrittenAtOnce(c, v));
    if (situation == Situation::BitWriteWriteHalf) {
        const GoodReply word = goodReply(*f, false, false, in);
        FUZZ_TRY(c.exchange(&word.bytes, word.bytes.size(), code));
        FUZZ_CHECK(code == 1, "a good reply to the read half of a bit write was refused");
    }
    if (otherTag)
        c.info.configTag = 1;

    for (int i = 0; i < kMaxExchanges; ++i) {
        Exchange x;
        FUZZ_TRY(exchangeOnce(c, in, x));
        if (i == 0 && x.good && !otherTag && !x.modeChange && x.code == 1)
            FUZZ_TRY(checkReadBack(c, x));
        if (!x.inFlight || in.exhausted())
            break;
    }
    FUZZ_TRY(c.invariants());
    c.forgetUnreportable();
    return drainQueues(c, in);
}

} // namespace fuzz
