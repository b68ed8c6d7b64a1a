/*
 * Plays the unit at the far end of the line: it turns the frame in flight and the remaining input
 * bytes into a reply, and passes that reply to the checked driver. One exchange is communicate(),
 * which yields the frame, then a reply built from that frame, then exchange(). exchangeOnce does
 * this once and lets the input damage the reply or misreport its length, while drainQueues repeats
 * it with well-formed replies until the queues are empty. Both read modeChangeUnit between the two
 * calls, because it decides which form of reply fits the frame.
 */
#include "good_reply.h"

#include "checks.h"

#include <climits>

namespace fuzz {

namespace {
// Longer replies than any read of 9999 flag groups are not made.
constexpr int kMaxReply = 11 + 8 * 9999;
} // namespace

GoodReply goodReply(const SendFrame &f, bool modeChange, bool binary, Input &in) {
    GoodReply out;
    const VarInfo &req = f.request;
    // A binary frame is not read as text, so its unit comes from the low byte of the request's
    // station: station 258 answers as "02".
    const QByteArray unit =
        binary ? hex2(static_cast<unsigned>(req.station) & 0xFF) : f.frame.mid(1, 2);
    if (modeChange) {
        out.bytes = closeReply("@" + unit + "SC00");
        out.exact = true;
        return out;
    }
    bool flags;
    QByteArray header;
    if (binary) {
        flags = req.areaType == 4 || req.areaType == 5;
        header = knownArea(req.areaType) ? QByteArray(area(req.areaType).read) : "RD";
    } else {
        header = f.frame.mid(3, 2);
        flags = header == "RG";
    }
    // Seven characters stand before the data and four after it, so 23 expected characters leave 12
    // for data, which is three words. A length outside the range gets a reply without data and
    // leaves `exact` false.
    const int length = f.replyLength;
    if (length < 11 || length > kMaxReply) {
        out.bytes = closeReply("@" + unit + header + "00");
        return out;
    }
    static const char digits[] = "0123456789ABCDEF";
    const int chars = length - 11;
    const int width = flags ? 8 : 4;
    QByteArray body = "@" + unit + header + "00";
    body.resize(7 + chars);
    char *p = body.data() + 7;
    int i = 0;
    out.items.reserve(static_cast<size_t>(chars / width));
    for (; i + width <= chars; i += width) {
        // The first character of a flag group is bit 0, so 0x05 is sent as "10100000". Words go
        // out highest digit first.
        if (flags) {
            const uint8_t v = in.byte();
            for (int k = 0; k < 8; ++k)
                p[i + k] = (v >> k) & 1 ? '1' : '0';
            out.items.push_back(v);
        } else {
            const uint16_t v = in.u16();
            for (int k = 0; k < 4; ++k)
                p[i + k] = digits[(v >> (12 - 4 * k)) & 0xF];
            out.items.push_back(v);
        }
    }
    for (; i < chars; ++i)
        p[i] = '0'; // a data field that is not whole items
    out.bytes = closeReply(body);
    out.exact = true;
    return out;
}

QByteArray disturb(QByteArray reply, Input &in) {
    const int edits = 1 + in.pick(3);
    for (int e = 0; e < edits; ++e) {
        // The test for an empty reply avoids a remainder by zero. Earlier edits can empty the
        // reply, and later ones can fill it again.
        const int at = reply.isEmpty() ? 0 : in.u16() % reply.size();
        switch (in.pick(6)) {
        case 0:
            if (!reply.isEmpty())
                reply[at] = static_cast<char>(in.byte());
            break;
        case 1:
            reply.truncate(at);
            break;
        case 2:
            reply.insert(at, static_cast<char>(in.byte()));
            break;
        case 3:
            if (!reply.isEmpty())
                reply[at] = static_cast<char>(reply[at] | 0x20); // lowercase hexadecimal
            break;
        case 4:
            reply.append(in.bytes(8));
            break;
        default:
            if (!reply.isEmpty())
                reply.remove(at, 1);
            break;
        }
    }
    return reply;
}

const char *exchangeOnce(CheckedDriver &c, Input &in, Exchange &x) {
    SendFrame *f = nullptr;
    FUZZ_TRY(c.communicate(f));
    x = Exchange();
    if (!f) {
        // With no frame in flight the driver is still handed stray bytes or no array, which it
        // must cope with too.
        QByteArray reply = in.bytes(16);
        return c.exchange(in.flag() ? &reply : nullptr, reportedLength(in, reply.size(), 0),
                          x.code);
    }
    const bool modeChange = c.d.modeChangeUnit != Omron_C_CPM_Series::kNoUnit;
    x.inFlight = true;
    x.modeChange = modeChange;
    x.frame = *f;
    const int expected = f->replyLength;
    const int how = in.pick(8);
    QByteArray reply;
    int len = 0;
    // Choices 0 to 2 deliver the reply untouched. `good` stays false for 3 and 4 even if the edits
    // cancel out or the true length happens to be reported.
    if (how <= 4) {
        x.reply = goodReply(*f, modeChange, c.binaryInFlight, in);
        reply = x.reply.bytes;
        len = reply.size();
        if (how == 3) {
            reply = disturb(reply, in);
            len = reportedLength(in, reply.size(), expected);
        } else if (how == 4) {
            len = reportedLength(in, reply.size(), expected);
        } else {
            x.good = x.reply.exact;
        }
    } else if (how == 5) {
        reply = in.bytes(40);
        len = reportedLength(in, reply.size(), expected);
    } else if (how == 6) {
        return c.exchange(nullptr, in.anyInt(), x.code); // no reply array at all
    }
    return c.exchange(&reply, len, x.code); // 7: nothing arrived
}

const char *drainQueues(CheckedDriver &c, Input &in) {
    constexpr long long kPerEntry = 8;
    const auto queued = [&c] {
        return static_cast<long long>(c.d.writeList.size()) + c.d.onceReadList.size();
    };
    // A host that sets a limit clears the count with it; a limit near INT_MAX would repeat a
    // request whose replies can never pass (a direction that is neither read nor write) forever.
    ComInfo &s = *c.d.settings();
    s.retryLimit = 3;
    s.retryCount = 0;
    // Reports that can no longer come must leave `awaited`, or the last check would blame the
    // driver for them.
    c.forgetUnreportable();
    // Three queued entries allow 64 + 8 * 3 = 88 exchanges before the loop is judged stuck.
    long long allowance = 64 + kPerEntry * queued();
    while (queued() > 0 || !c.d.sendList.isEmpty()) {
        FUZZ_CHECK(allowance-- > 0,
                   "a write or one-shot read stayed queued on a line that answers every frame");
        const long long before = queued();
        SendFrame *f = nullptr;
        FUZZ_TRY(c.communicate(f));
        // A block retired unsent is reported at once, and the callback may queue more work.
        if (f) {
            const bool modeChange = c.d.modeChangeUnit != Omron_C_CPM_Series::kNoUnit;
            const GoodReply r = goodReply(*f, modeChange, c.binaryInFlight, in);
            int32_t code = 0;
            FUZZ_TRY(c.exchange(&r.bytes, r.bytes.size(), code));
        } // else a burst of writes or one-shot reads ended with nothing cyclic to send
        // Only net growth earns more rounds: an entry that joins while another leaves adds
        // nothing.
        if (queued() > before)
            allowance += kPerEntry * (queued() - before); // queued by the callback
    }
    FUZZ_CHECK(queued() == 0,
               "a write or one-shot read stayed queued on a line that answers every frame");
    c.forgetUnreportable();
    FUZZ_CHECK(c.awaited.empty(), "an accepted one-shot read ended without a report");
    return nullptr;
}

int reportedLength(Input &in, int size, int expected) {
    switch (in.pick(9)) {
    case 0:
    case 1:
        return size;
    case 2:
        return expected;
    case 3:
        return 0;
    case 4:
        return -1 - in.byte();
    case 5:
        return size + 1 + in.byte();
    case 6:
        return in.flag() ? INT_MAX : INT_MIN;
    case 7:
        // The low 16 bits equal those of the true size, so a length cut to 16 bits would pass for
        // the right one.
        return size + 65536; // the FCS count is a 16-bit number
    default:
        return in.i32();
    }
}

} // namespace fuzz
