// What the result code of DataCom says about an exchange.
#ifndef CPMLINK_HOST_RESULT_CODES_H
#define CPMLINK_HOST_RESULT_CODES_H

#include <QString>

namespace host {

enum class Outcome {
    Retry,           // 0: failed, the driver sends the same frame again
    Success,         // 1
    SuccessOtherTag, // 100: success for a request made under another configTag
    Refused,         // 11+t / 111+t: the reply failed its check; the driver gave up
    NothingReceived, // 41+t / 141+t: no reply; the driver gave up
    LengthMismatch,  // 71+t / 171+t: a reply of the wrong length; the driver gave up
    ModeRefused,     // 201: the reply to a mode change was refused
    Unknown          // any other value
};

struct ResultInfo {
    Outcome outcome = Outcome::Unknown;
    bool otherTag = false; // the 1xx variant
    int tag = 0;           // t: the failed request's requestId when it lay in 0-11
};

namespace code {
constexpr int kRetry = 0;
constexpr int kSuccess = 1;
constexpr int kSuccessOtherTag = 100;
constexpr int kRefusedBase = 11;
constexpr int kNothingBase = 41;
constexpr int kLengthBase = 71;
constexpr int kOtherTagOffset = 100;
constexpr int kModeRefused = 201;
constexpr int kMaxTag = 11;
} // namespace code

ResultInfo classifyResult(int code);
// The driver gave up on the request (and dropped the queued writes and one-shot reads).
bool isGiveUp(Outcome outcome);
// Short words for the trace: "ok", "retry", "gave up: no reply (tag 3)", ...
QString describeResult(int code);

} // namespace host

#endif
