// The codes DataCom leaves in ComResult::resultCode.
#ifndef CPMLINK_CORE_RESULT_CODES_H
#define CPMLINK_CORE_RESULT_CODES_H

#include <cstdint>

namespace core {

// A failure code is only reported once the driver gives up; while repeats remain it is
// Retrying. The failure bases take an offset t: the failed request's requestId when it lies in
// 0-11, else 0.
enum class ResultCode : int32_t {
    Retrying = 0,          // the exchange failed and will be repeated
    Success = 1,           // also: nothing was pending, or a mode change was accepted
    SuccessOtherTag = 100, // success for a request made under another configTag
    Refused = 11,          // FCS wrong (or the request neither read nor write)
    NoReply = 41,          // nothing arrived although a reply was expected
    LengthMismatch = 71,   // the reply's length is not the expected one
    RefusedOtherTag = 111,
    NoReplyOtherTag = 141,
    LengthMismatchOtherTag = 171,
    ModeChangeRefused = 201, // the unit refused (or did not answer) the switch to MONITOR
};

constexpr int32_t withOffset(ResultCode base, int32_t requestId) {
    return static_cast<int32_t>(base) + (requestId >= 0 && requestId <= 11 ? requestId : 0);
}

// The outcome handed to NotifyCallback for a finished one-shot read.
enum class ReadOutcome : int { Done = 1, Failed = 2 };

} // namespace core

#endif
