// What every fuzz target holds the driver to, written from the documented behaviour rather than
// from the driver's code: the frames it builds, the way it judges a reply, the result codes it
// reports, its retry and give-up rules and the notices it sends the host.
//
// A check returns null when the driver behaved, else a short text naming the broken rule; the
// fuzzer aborts on it and the regression test reports it.
#ifndef CPMLINK_FUZZ_CHECKS_H
#define CPMLINK_FUZZ_CHECKS_H

#include "core/driver.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace fuzz {

// Stops the enclosing check at the first broken rule.
#define FUZZ_CHECK(cond, why)                                                                      \
    do {                                                                                           \
        if (!(cond))                                                                               \
            return why;                                                                            \
    } while (0)
#define FUZZ_TRY(expr)                                                                             \
    do {                                                                                           \
        if (const char *why_ = (expr))                                                             \
            return why_;                                                                           \
    } while (0)

// The areas as the line knows them: bit, flag and word areas with their header codes.
enum class Kind { Bits, Flags, Words };
struct Area {
    Kind kind;
    const char *read;
    const char *write;
    int charsPerUnit;
};
bool knownArea(int areaType);
const Area &area(int areaType);
// Words (bit areas: words of 16 bits) or, for the flag areas, flag bytes the plain image holds.
int plainImageSize(int areaType);

// 0, 1, 100, 11-22, 41-52, 71-82, 111-122, 141-152, 171-182 and 201.
bool documentedResultCode(int32_t code);

// The value of one received character as the decoders read it: "0"-"?" give 0-15, bytes from
// "A" to 0x7F their value less 0x37 ("A"-"F" 10-15, "a"-"f" 42-47), every other byte 0.
int hexCharValue(char c);

// XOR of the first n bytes, as the line computes it.
uint8_t xorOf(const QByteArray &bytes, int n);
// Two uppercase hexadecimal characters.
QByteArray hex2(unsigned v);
// The reply envelope around a body: FCS, "*", CR.
QByteArray closeReply(const QByteArray &body);

// Whether a reply of `len` reported bytes is taken for a request of `direction` (0 read, 1
// write): its length, its FCS and, for a write, end code "00".
bool acceptedReply(const QByteArray &reply, int len, int direction);
// Whether a reply to "SC02" switches the unit: 11 bytes, "@", end code "00", "*", CR.
bool acceptedModeChange(const QByteArray &reply);
// The word read back for a single-bit write with the bit of `v` applied: set for value 1,
// cleared for 0, the word unchanged for any other value or no data.
unsigned withBitWritten(unsigned word, const VarInfo &v);

struct Notice {
    int arg, requestId, requestSub, outcome;
    bool operator==(const Notice &o) const {
        return arg == o.arg && requestId == o.requestId && requestSub == o.requestSub &&
               outcome == o.outcome;
    }
};

// A fresh driver with its settings record, watched through every communication call.
class CheckedDriver {
    std::unique_ptr<Omron_C_CPM_Series> owned; // first: `d` refers to it

public:
    explicit CheckedDriver(const ComInfo &settings);
    ~CheckedDriver();
    CheckedDriver(const CheckedDriver &) = delete;
    CheckedDriver &operator=(const CheckedDriver &) = delete;

    Omron_C_CPM_Series &d;
    ComInfo info;           // the record handed to SetComInfo first
    bool callbackOn = true; // whether a callback is registered

    // Called inside every notice, after it has been recorded; may queue requests.
    std::function<void()> onNotice;
    // Set by onNotice when it queued something, so queue sizes are not compared then.
    bool queuedByCallback = false;
    std::vector<Notice> notices;
    // Whether the frames in flight were built as binary frames.
    bool binaryInFlight = false;

    // A one-shot host request that the queue rules took under the current configTag, with a
    // callback registered: it must end with a report (the request's last entry retired, read or
    // failed, sent or unsent), and leaves this list when the report comes.
    struct Awaited {
        int32_t requestId, requestSub, configTag;
    };
    std::vector<Awaited> awaited;
    // AddListOnceReadVar, with the host request added to `awaited` when the queue rules take
    // it: an address text that converts, an extent of at least one read unit and room in the
    // queue (mode 1 appends whatever it is given), made under the current configTag. A request
    // with entries of another configTag as well is not followed: the request ends when the last
    // of all its entries goes, and is not reported when that one is of the other configTag.
    int addOnceRead(VarInfo &v, int mode);
    // Drops the awaited reports that can no longer come: none when the callback is off, none
    // for a request of a configTag other than the current one.
    void forgetUnreportable();

    // ComCommunication, with the frames it builds checked against the request they serve.
    const char *communicate(SendFrame *&frame);
    // DataCom, with its outcome checked against the reply it was given.
    const char *exchange(const QByteArray *reply, int len, int32_t &code);
    // The rules that hold between any two calls.
    const char *invariants() const;
    // Where communicate() and exchange() describe each frame, reply and result; null (the
    // fuzzers' setting) prints nothing.
    static FILE *&trace();

    // The callback that records notices, for registering it again.
    static NotifyCallback callbackFunction() { return &CheckedDriver::callback; }

private:
    CheckedDriver *previous;
    static void callback(int arg, int id, int sub, int outcome);
    const char *checkBuilt(int writeBurst, int onceBurst) const;
};

// Reads `want.size()` elements of `areaType` from element `start` back through GetRegisterData
// and compares them with `want` (bits and flags 0 or 1, words 16-bit; -1: not compared).
// Elements the image cannot hold must read as 0.
const char *expectImage(CheckedDriver &c, int areaType, long long start, int station,
                        const std::vector<int> &want, const char *why);

// The envelope every command frame of the line has: "@", unit, header, text, FCS, "*", CR.
const char *checkHostLinkEnvelope(const QByteArray &frame);
const char *checkModeChangeFrame(const SendFrame &f, int unit);

} // namespace fuzz

#endif
