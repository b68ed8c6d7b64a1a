// The reply a unit that did what it was asked would send to a frame, with data from the input.
#ifndef CPMLINK_FUZZ_GOOD_REPLY_H
#define CPMLINK_FUZZ_GOOD_REPLY_H

#include "input.h"

#include <cpmlink/records.h>

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace fuzz {

class CheckedDriver;

struct GoodReply {
    QByteArray bytes;
    std::vector<uint16_t> items; // the data items it carries: words, or groups of eight flags
    bool exact = false;          // it has the length the frame expects
};

// `modeChange`: the frame is the "SC02" in flight; `binary`: it is a binary request frame,
// answered in the line's reply form all the same.
GoodReply goodReply(const SendFrame &f, bool modeChange, bool binary, Input &in);

// One exchange as the input chooses it: the frame in flight (ComCommunication) answered with a
// good reply, a disturbed one, raw bytes, nothing, or no reply array at all, with the length
// reported truly or not (DataCom). Both calls are checked.
struct Exchange {
    bool inFlight = false; // whether a frame was in flight
    bool modeChange = false;
    SendFrame frame;   // a copy of it
    bool good = false; // answered with `reply` unchanged, its length reported
    GoodReply reply;
    int32_t code = 0;
};
const char *exchangeOnce(CheckedDriver &c, Input &in, Exchange &x);

// The line answers every frame well from now on: exchanges until no write or one-shot read is
// left queued. Fails when one stays queued beyond a bound (a few exchanges per queued entry: its
// unit's mode change, a bit write's two frames, the repeats before a give-up, the cyclic reads
// between bursts) or when a one-shot host request in `c.awaited` ended without its report.
const char *drainQueues(CheckedDriver &c, Input &in);

// Replaces, drops or adds bytes of a reply, as a disturbed line would.
QByteArray disturb(QByteArray reply, Input &in);

// A reported length for a reply of `size` bytes to a frame expecting `expected`: the true one,
// the expected one, nothing, negative, one more, far more, or any int.
int reportedLength(Input &in, int size, int expected);

} // namespace fuzz

#endif
