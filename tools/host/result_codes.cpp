/*
 * Splits a result code into an outcome, a tag and an other-tag flag, and words it for the trace.
 * Fixed codes are matched first, the give-up codes by range after them; the text is built from the
 * classified form, so the two agree.
 */
#include "result_codes.h"

namespace host {

ResultInfo classifyResult(int c) {
    ResultInfo r;
    switch (c) {
    case code::kRetry:
        r.outcome = Outcome::Retry;
        return r;
    case code::kSuccess:
        r.outcome = Outcome::Success;
        return r;
    case code::kSuccessOtherTag:
        r.outcome = Outcome::SuccessOtherTag;
        r.otherTag = true;
        return r;
    case code::kModeRefused:
        r.outcome = Outcome::ModeRefused;
        return r;
    default:
        break;
    }
    int base = c;
    // The same bands lie 100 higher for another tag: 144 becomes 44, which falls in the band from
    // 41 with tag 3. Code 201 has returned above and is not shifted.
    if (c >= code::kRefusedBase + code::kOtherTagOffset) {
        base -= code::kOtherTagOffset;
        r.otherTag = true;
    }
    struct Band {
        int first;
        Outcome outcome;
    };
    constexpr Band bands[] = {{code::kRefusedBase, Outcome::Refused},
                              {code::kNothingBase, Outcome::NothingReceived},
                              {code::kLengthBase, Outcome::LengthMismatch}};
    for (const Band &b : bands) {
        if (base >= b.first && base <= b.first + code::kMaxTag) {
            r.outcome = b.outcome;
            r.tag = base - b.first;
            return r;
        }
    }
    // A fresh value, because r may have otherTag set by now: 130 becomes 30, lies in no band and
    // must come back as plain Unknown.
    return ResultInfo{};
}

bool isGiveUp(Outcome outcome) {
    switch (outcome) {
    case Outcome::Refused:
    case Outcome::NothingReceived:
    case Outcome::LengthMismatch:
        return true;
    case Outcome::Retry:
    case Outcome::Success:
    case Outcome::SuccessOtherTag:
    case Outcome::ModeRefused:
    case Outcome::Unknown:
        return false;
    }
    return false;
}

QString describeResult(int c) {
    const ResultInfo r = classifyResult(c);
    QString what;
    switch (r.outcome) {
    case Outcome::Retry:
        return QStringLiteral("retry");
    case Outcome::Success:
        return QStringLiteral("ok");
    case Outcome::SuccessOtherTag:
        return QStringLiteral("ok (other tag)");
    case Outcome::ModeRefused:
        return QStringLiteral("mode change refused");
    case Outcome::Unknown:
        return QStringLiteral("unknown code");
    case Outcome::Refused:
        what = QStringLiteral("reply refused");
        break;
    case Outcome::NothingReceived:
        what = QStringLiteral("no reply");
        break;
    case Outcome::LengthMismatch:
        what = QStringLiteral("wrong reply length");
        break;
    }
    // Only the three give-up outcomes get here; the others have returned their text.
    return QStringLiteral("gave up: %1%2 (tag %3)")
        .arg(what, r.otherTag ? QLatin1String(", other tag") : QLatin1String(""))
        .arg(r.tag);
}

} // namespace host
