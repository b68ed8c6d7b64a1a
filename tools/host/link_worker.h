// The communication thread: ComCommunication, send, collect the reply, DataCom, repeat. It also
// keeps the books that a panel runtime keeps: counters, which variables are fresh, which
// requests of the operator have ended, and which units do not take the mode change.
#ifndef CPMLINK_HOST_LINK_WORKER_H
#define CPMLINK_HOST_LINK_WORKER_H

#include "address.h"
#include "display.h"
#include "driver_loader.h"
#include "line_keeper.h"
#include "park_policy.h"
#include "read_span.h"
#include "scan_clock.h"
#include "serial_line.h"
#include "stats.h"
#include "tcp_line.h"

#include <cpmlink/records.h>

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

namespace host {

// One watched variable as the communication thread tracks it.
struct WatchVar {
    int unit = 0;
    ReadSpan span;
};

struct VarHealth {
    Freshness state = Freshness::Never;
    int lastCode = -1;    // result code of the last read that covered it
    bool everOk = false;  // some read of it has succeeded
    qint64 lastOkMs = -1; // clock time of its last good read
};

enum class OpKind { OnceRead, Write };

// A one-shot read or a write of the operator, followed until the driver has retired it.
struct PendingOp {
    int requestId = 0;
    int requestSub = 0;
    OpKind kind = OpKind::OnceRead;
    int station = 0;
    int outstanding = 1; // write requests not yet retired
    bool resolved = false;
    bool ok = false;
    QString reason; // why it failed
    // Its frame was on the line when the line failed: the unit may have taken it.
    bool onLineAtFailure = false;
};

// The line as the communication thread last saw it.
struct LineState {
    bool up = true;
    QString name;          // the device path, or "tcp HOST:PORT"
    QString reason;        // while down: the failure that took it down
    QString lastOpenError; // while down: why the last reopen failed
    qint64 downSinceMs = 0;
    int outages = 0;
    qint64 downMs = 0; // the outages so far, the current one included (the worker's own copy:
                       // those that have ended)
};

struct UnitState {
    bool switched = false;    // its mode change has been accepted since the last give-up
    int refusalsInRow = 0;    // mode changes refused one after another
    bool stuck = false;       // refused as often as an ordinary request is tried
    bool parked = false;      // left out of the line's work for now
    qint64 parkedUntilMs = 0; // while parked: when it is tried again (clock time)
    int parksInRow = 0;       // parks since it last answered
};

struct WorkerConfig {
    PortSettings port;
    TcpTarget tcp; // a host name: the line is this TCP connection, not `port`
    int timeoutMs = 1000;
    int gapMs = 0;
    bool trace = false;
    int retryLimit = 3;
    bool multiStation = false;
    qint64 parkMs = 10000;    // the first park; each one after it without a success doubles
    qint64 scanMs = 0;        // a full read cycle starts at most this often; 0: back to back
    qint64 exchangeLimit = 0; // 0: none
};

class LinkWorker : public QThread {
    Q_OBJECT

public:
    LinkWorker(const DriverApi &api, ComInfo *info, const WorkerConfig &config,
               const QElapsedTimer &clock);
    ~LinkWorker() override;

    // Before start(): the cyclic variables (already handed to ReCreatReadVarList by the caller)
    // and the units on the line.
    void setWatch(const QList<WatchVar> &vars, const QList<ReadVarDef> &defs,
                  const QList<int> &units);
    // Registers an operator request before its requests are queued with the driver.
    void addOp(const PendingOp &op);
    // Ends a registered request that the driver did not take.
    void failOp(int requestId, const QString &reason);
    // A request of the operator while the loop runs. It is taken on the communication thread
    // between two exchanges, so that none of its requests can be retired before it is booked:
    // it fails at once, unsent, when its unit is parked; else `queue` hands it to the driver
    // and returns how many requests the driver queued for it (0: none, so it failed). The
    // driver's write queue must be empty for a write's count to be its own.
    void submit(const PendingOp &op, std::function<int()> queue);
    // Starts the thread and waits until the port is open; an error text when it is not.
    QString startAndOpen();
    void requestStop();
    void wake();

    // Snapshots for the display side.
    QList<VarHealth> health() const;
    QList<PendingOp> ops() const;
    QMap<int, UnitState> units() const;
    LineStats stats() const;
    LineState lineState() const;
    qint64 exchanges() const;

    // The driver's notification, reached through the plain C callback.
    void notify(int requestId, int requestSub, int outcome);

signals:
    void cycleCompleted(qint64 cycles);
    void progressed();
    void lineChanged(); // the line went down or came back

protected:
    void run() override;

private:
    struct Notice {
        int requestId;
        int requestSub;
        int outcome;
    };
    struct Submitted {
        PendingOp op;
        std::function<int()> queue;
    };

    // Books one exchange: `record` goes to the counters, then the result is applied to the
    // units, the watched variables and the operator's requests.
    // `retryLimit` is the limit the exchange was sent under. Returns true when the exchange
    // retired a cyclic read.
    bool afterExchange(const QByteArray &frame, const ExchangeRecord &record, bool success,
                       const ComResult &result, int retriesBefore, int retryLimit);
    // Resolves the one-shot reads the driver reported; `code` is the exchange's result, or -1
    // for a report that came without an exchange. mutex_ held.
    void takeNotices(int code);
    void retireRead(const ComResult &result, bool ok, int code);
    void dropAfterGiveUp(int station, const QString &reason);
    void parkUnit(int unit);
    void takeSubmitted();
    bool operatorWorkWaiting() const;
    // `pacedCycleEnded`: the scan clock saw the last read of a cycle retired.
    void checkCycle(bool pacedCycleEnded);
    void maybeRebuild();
    void rebuildReadList();
    // A line for the --trace log; `makeLine` is only called when tracing is on.
    template <typename MakeLine> void trace(MakeLine &&makeLine) {
        if (config_.trace) {
            writeTrace(makeLine());
        }
    }
    void writeTrace(const QString &line);
    void idle(int ms);
    std::unique_ptr<Transport> makeTransport() const;
    void publishLine(const LineKeeper &line);
    // The line's time down until `nowMs`: the outages that have ended and the one going on
    // (mutex_ held).
    qint64 downMsAt(qint64 nowMs) const;
    // Marks the operator's request whose frame was on the line when the line failed, or clears
    // the mark once a frame has gone through again.
    void markOnLine(bool failed);

    const DriverApi api_;
    ComInfo *const info_;
    const WorkerConfig config_;
    const QElapsedTimer clock_;

    // Set before start, then read by the communication thread only.
    QList<WatchVar> vars_;
    QList<ReadVarDef> defs_;

    mutable QMutex mutex_; // guards everything below it up to the next comment
    QList<VarHealth> health_;
    QList<PendingOp> ops_;
    QMap<int, UnitState> units_;
    LineStats stats_;
    QList<Submitted> submitted_; // requests of the operator not yet taken
    LineState line_;

    ParkPolicy park_;            // communication thread only
    ScanClock scan_;             // communication thread only
    QList<Notice> notices_;      // communication thread only: callbacks not yet taken
    qint64 cycleStartUs_ = 0;    // communication thread only
    qint64 openedUs_ = -1;       // when the line was opened and closed, on clock_; -1: not
    qint64 closedUs_ = -1;       // yet (mutex_)
    bool rebuildWanted_ = false; // communication thread only
    struct HeldRequest {
        int direction = 0;
        int requestId = 0;
        int requestSub = 0;
    };
    HeldRequest heldRequest_;   // communication thread only: the request of the frame sent
    bool markedOnLine_ = false; // communication thread only

    QMutex wakeMutex_;
    QWaitCondition wakeCondition_;
    std::atomic<bool> stop_{false};
    QSemaphore opened_;
    QString openError_;
};

// The plain C function registered with RegistCallBackFuncIntf.
void notifyTrampoline(int notifyArg, int requestId, int requestSub, int outcome);

} // namespace host

#endif
