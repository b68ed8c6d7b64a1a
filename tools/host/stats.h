// Counters of one run on the line and the summary made from them.
#ifndef CPMLINK_HOST_STATS_H
#define CPMLINK_HOST_STATS_H

#include <QJsonObject>
#include <QString>

#include <optional>

namespace host {

// One exchange as the communication loop saw it.
struct ExchangeRecord {
    int bytesSent = 0;
    int bytesReceived = 0;
    bool modeChange = false; // the frame was a mode change ("SC")
    bool timedOut = false;   // nothing or not all of the reply came before the time-out
    qint64 replyUs = -1;     // from the end of sending to the last reply byte; -1: no reply
    int resultCode = 0;      // what DataCom returned
};

class LineStats {
public:
    void record(const ExchangeRecord &e);
    void recordCycle(qint64 us);
    // The time the line was open.
    void setElapsed(qint64 us) { elapsedUs_ = us; }
    // Times the line went down and the time it was down in all.
    void setOutages(int outages, qint64 downMs) {
        outages_ = outages;
        downMs_ = downMs;
    }
    void setLine(int baud, int bitsPerChar) {
        baud_ = baud;
        bitsPerChar_ = bitsPerChar;
    }
    // The line is known to carry bytes at no set speed (an unpaced simulator's pty).
    void setUnpaced() { unpaced_ = true; }

    qint64 exchanges() const { return exchanges_; }
    qint64 failures() const { return retries_ + giveUps_ + modeRefusals_; }
    qint64 retries() const { return retries_; }
    qint64 giveUps() const { return giveUps_; }
    qint64 modeRefusals() const { return modeRefusals_; }
    qint64 modeChanges() const { return modeChanges_; }
    qint64 timeouts() const { return timeouts_; }
    qint64 bytesSent() const { return bytesSent_; }
    qint64 bytesReceived() const { return bytesReceived_; }
    qint64 cycles() const { return cycles_; }
    int outages() const { return outages_; }
    double meanReplyMs() const;
    double worstReplyMs() const { return worstReplyUs_ / 1000.0; }
    double meanCycleMs() const;
    double worstCycleMs() const { return worstCycleUs_ / 1000.0; }
    double lastCycleMs() const { return lastCycleUs_ / 1000.0; }
    // Whether the bit rate is real: not a line known to be unpaced, and the replies took at
    // least half the time their characters need at that rate (a line cannot carry them
    // faster; a pseudo-terminal without pacing delivers them at once).
    bool speedReal() const;
    // Share of the elapsed time the line spent carrying characters, in percent; std::nullopt
    // where the speed is not real and the share would mean nothing.
    std::optional<double> utilisationPercent() const;

    QJsonObject toJson() const;
    QString toText() const;
    // A line for the summary when the line went down; empty when it never did.
    QString outagesText() const;

private:
    QString loadText() const;

    qint64 exchanges_ = 0;
    qint64 retries_ = 0;
    qint64 giveUps_ = 0;
    qint64 modeRefusals_ = 0;
    qint64 modeChanges_ = 0;
    qint64 timeouts_ = 0;
    qint64 bytesSent_ = 0;
    qint64 bytesReceived_ = 0;
    qint64 replies_ = 0;
    qint64 replyTotalUs_ = 0;
    qint64 replyBytesTimed_ = 0; // the bytes of the replies in replyTotalUs_
    qint64 worstReplyUs_ = 0;
    qint64 cycles_ = 0;
    qint64 cycleTotalUs_ = 0;
    qint64 worstCycleUs_ = 0;
    qint64 lastCycleUs_ = 0;
    qint64 elapsedUs_ = 0;
    int outages_ = 0;
    qint64 downMs_ = 0;
    int baud_ = 9600;
    int bitsPerChar_ = 11;
    bool unpaced_ = false;
};

} // namespace host

#endif
