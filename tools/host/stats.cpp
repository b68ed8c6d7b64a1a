#include "stats.h"

#include "result_codes.h"

#include <algorithm>

namespace host {

void LineStats::record(const ExchangeRecord &e) {
    ++exchanges_;
    bytesSent_ += e.bytesSent;
    bytesReceived_ += e.bytesReceived;
    if (e.modeChange) {
        ++modeChanges_;
    }
    if (e.timedOut) {
        ++timeouts_;
    }
    if (e.replyUs >= 0) {
        ++replies_;
        replyTotalUs_ += e.replyUs;
        replyBytesTimed_ += e.bytesReceived;
        worstReplyUs_ = std::max(worstReplyUs_, e.replyUs);
    }
    const Outcome o = classifyResult(e.resultCode).outcome;
    if (o == Outcome::Retry) {
        ++retries_;
    } else if (o == Outcome::ModeRefused) {
        ++modeRefusals_;
    } else if (isGiveUp(o)) {
        ++giveUps_;
    }
}

void LineStats::recordCycle(qint64 us) {
    ++cycles_;
    cycleTotalUs_ += us;
    worstCycleUs_ = std::max(worstCycleUs_, us);
    lastCycleUs_ = us;
}

double LineStats::meanReplyMs() const {
    return replies_ > 0 ? replyTotalUs_ / 1000.0 / replies_ : 0.0;
}

double LineStats::meanCycleMs() const {
    return cycles_ > 0 ? cycleTotalUs_ / 1000.0 / cycles_ : 0.0;
}

bool LineStats::speedReal() const {
    if (unpaced_) {
        return false;
    }
    // Summed over all replies, so that one late reply that arrived at once does not decide.
    const double charactersUs = double(replyBytesTimed_) * bitsPerChar_ * 1e6 / baud_;
    return baud_ > 0 && double(replyTotalUs_) >= 0.5 * charactersUs;
}

std::optional<double> LineStats::utilisationPercent() const {
    if (!speedReal()) {
        return std::nullopt;
    }
    if (elapsedUs_ <= 0) {
        return 0.0;
    }
    const double lineSeconds = double(bytesSent_ + bytesReceived_) * bitsPerChar_ / baud_;
    return 100.0 * lineSeconds / (elapsedUs_ / 1e6);
}

QJsonObject LineStats::toJson() const {
    QJsonObject o;
    o[QStringLiteral("event")] = QStringLiteral("summary");
    o[QStringLiteral("elapsed_s")] = elapsedUs_ / 1e6;
    o[QStringLiteral("exchanges")] = double(exchanges_);
    o[QStringLiteral("failures")] = double(failures());
    o[QStringLiteral("retries")] = double(retries_);
    o[QStringLiteral("give_ups")] = double(giveUps_);
    o[QStringLiteral("mode_refusals")] = double(modeRefusals_);
    o[QStringLiteral("mode_changes")] = double(modeChanges_);
    o[QStringLiteral("timeouts")] = double(timeouts_);
    o[QStringLiteral("bytes_sent")] = double(bytesSent_);
    o[QStringLiteral("bytes_received")] = double(bytesReceived_);
    o[QStringLiteral("reply_ms_mean")] = meanReplyMs();
    o[QStringLiteral("reply_ms_worst")] = worstReplyMs();
    o[QStringLiteral("cycles")] = double(cycles_);
    o[QStringLiteral("cycle_ms_mean")] = meanCycleMs();
    o[QStringLiteral("cycle_ms_worst")] = worstCycleMs();
    const std::optional<double> load = utilisationPercent();
    o[QStringLiteral("line_utilisation_percent")] = load ? QJsonValue(*load) : QJsonValue();
    o[QStringLiteral("outages")] = outages_;
    o[QStringLiteral("line_down_s")] = downMs_ / 1000.0;
    return o;
}

QString LineStats::toText() const {
    return QStringLiteral(
               "summary: %1 exchanges in %2 s, %3 failures (%4 retries, %5 give-ups, %6 mode "
               "refusals, %7 time-outs), %8 mode changes\n"
               "         bytes sent %9, received %10; reply %11 ms mean, %12 ms worst\n"
               "         %13 full read cycles, %14 ms mean, %15 ms worst; %16")
        .arg(exchanges_)
        .arg(elapsedUs_ / 1e6, 0, 'f', 2)
        .arg(failures())
        .arg(retries_)
        .arg(giveUps_)
        .arg(modeRefusals_)
        .arg(timeouts_)
        .arg(modeChanges_)
        .arg(bytesSent_)
        .arg(bytesReceived_)
        .arg(meanReplyMs(), 0, 'f', 1)
        .arg(worstReplyMs(), 0, 'f', 1)
        .arg(cycles_)
        .arg(meanCycleMs(), 0, 'f', 1)
        .arg(worstCycleMs(), 0, 'f', 1)
        .arg(loadText());
}

QString LineStats::loadText() const {
    const std::optional<double> load = utilisationPercent();
    if (!load) {
        return QStringLiteral("line load not measured: the line carries bytes at no real "
                              "speed (a pseudo-terminal without pacing)");
    }
    return QStringLiteral("line load %1 % of %2 bit/s").arg(*load, 0, 'f', 1).arg(baud_);
}

QString LineStats::outagesText() const {
    if (outages_ == 0) {
        return {};
    }
    return QStringLiteral("         the line went down %1 time(s), %2 s in all")
        .arg(outages_)
        .arg(downMs_ / 1000.0, 0, 'f', 1);
}

} // namespace host
