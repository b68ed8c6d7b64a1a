#include "link_worker.h"

#include "result_codes.h"
#include "settings.h"
#include "trace.h"

#include <QTextStream>

#include <cstdio>

namespace host {

namespace {

// The worker that the driver's callback reaches. One line, one worker, as in a panel runtime.
std::atomic<LinkWorker *> g_worker{nullptr};

constexpr int kIdleMs = 10;

} // namespace

void notifyTrampoline(int /*notifyArg*/, int requestId, int requestSub, int outcome) {
    if (LinkWorker *w = g_worker.load()) {
        w->notify(requestId, requestSub, outcome);
    }
}

LinkWorker::LinkWorker(const DriverApi &api, ComInfo *info, const WorkerConfig &config,
                       const QElapsedTimer &clock)
    : api_(api), info_(info), config_(config), clock_(clock), park_(config.parkMs),
      scan_(config.scanMs) {
    g_worker.store(this);
}

LinkWorker::~LinkWorker() {
    requestStop();
    wait();
    LinkWorker *self = this;
    g_worker.compare_exchange_strong(self, nullptr);
}

void LinkWorker::setWatch(const QList<WatchVar> &vars, const QList<ReadVarDef> &defs,
                          const QList<int> &units) {
    vars_ = vars;
    defs_ = defs;
    QMutexLocker lock(&mutex_);
    health_ = QList<VarHealth>();
    for (int i = 0; i < vars.size(); ++i) {
        health_.append(VarHealth{});
    }
    for (int u : units) {
        units_[u];
    }
}

void LinkWorker::addOp(const PendingOp &op) {
    QMutexLocker lock(&mutex_);
    ops_.append(op);
}

void LinkWorker::failOp(int requestId, const QString &reason) {
    QMutexLocker lock(&mutex_);
    for (PendingOp &op : ops_) {
        if (op.requestId == requestId && !op.resolved) {
            op.resolved = true;
            op.ok = false;
            op.reason = reason;
        }
    }
}

void LinkWorker::submit(const PendingOp &op, std::function<int()> queue) {
    {
        QMutexLocker lock(&mutex_);
        submitted_.append({op, std::move(queue)});
    }
    wake();
}

void LinkWorker::takeSubmitted() {
    QList<Submitted> taken;
    {
        QMutexLocker lock(&mutex_);
        taken.swap(submitted_);
    }
    for (Submitted &s : taken) {
        PendingOp op = s.op;
        const int unit = unitOfStation(op.station);
        if (park_.parked(unit)) {
            op.resolved = true;
            op.ok = false;
            op.reason = QStringLiteral("not sent: unit %1 does not answer and is parked until "
                                       "t=%2 s")
                            .arg(unit)
                            .arg(park_.parkedUntil(unit) / 1000.0, 0, 'f', 1);
            addOp(op);
            continue;
        }
        // Registered first: the driver may report a read while it is being queued.
        addOp(op);
        const int queued = s.queue();
        QMutexLocker lock(&mutex_);
        if (!notices_.isEmpty()) {
            takeNotices(-1);
        }
        for (PendingOp &o : ops_) {
            if (o.requestId != op.requestId || o.resolved) {
                continue;
            }
            if (queued <= 0) {
                o.resolved = true;
                o.reason = QStringLiteral("the driver did not queue it");
            } else if (o.kind == OpKind::Write) {
                o.outstanding = queued;
            }
        }
    }
}

bool LinkWorker::operatorWorkWaiting() const {
    QMutexLocker lock(&mutex_);
    if (!submitted_.isEmpty()) {
        return true;
    }
    for (const PendingOp &op : ops_) {
        if (!op.resolved) {
            return true;
        }
    }
    return false;
}

QString LinkWorker::startAndOpen() {
    start();
    opened_.acquire();
    return openError_;
}

void LinkWorker::requestStop() {
    stop_.store(true);
    wake();
}

void LinkWorker::wake() {
    QMutexLocker lock(&wakeMutex_);
    wakeCondition_.wakeAll();
}

QList<VarHealth> LinkWorker::health() const {
    QMutexLocker lock(&mutex_);
    return health_;
}

QList<PendingOp> LinkWorker::ops() const {
    QMutexLocker lock(&mutex_);
    return ops_;
}

QMap<int, UnitState> LinkWorker::units() const {
    QMutexLocker lock(&mutex_);
    return units_;
}

LineStats LinkWorker::stats() const {
    QMutexLocker lock(&mutex_);
    LineStats s = stats_;
    const qint64 endUs = closedUs_ >= 0 ? closedUs_ : clock_.nsecsElapsed() / 1000;
    const qint64 downMs = downMsAt(endUs / 1000);
    s.setOutages(line_.outages, downMs);
    // The line's share is of the time it was open: not of the host's start-up, nor of the
    // time it was down.
    if (openedUs_ >= 0) {
        s.setElapsed(std::max<qint64>(0, endUs - openedUs_ - downMs * 1000));
    }
    return s;
}

LineState LinkWorker::lineState() const {
    QMutexLocker lock(&mutex_);
    LineState l = line_;
    l.downMs = downMsAt(clock_.elapsed());
    return l;
}

qint64 LinkWorker::downMsAt(qint64 nowMs) const {
    return line_.downMs + (line_.up ? 0 : nowMs - line_.downSinceMs);
}

qint64 LinkWorker::exchanges() const {
    QMutexLocker lock(&mutex_);
    return stats_.exchanges();
}

void LinkWorker::notify(int requestId, int requestSub, int outcome) {
    // Called inside DataCom with the driver's list lock held: only note it down.
    notices_.append({requestId, requestSub, outcome});
}

void LinkWorker::writeTrace(const QString &line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void LinkWorker::idle(int ms) {
    QMutexLocker lock(&wakeMutex_);
    if (!stop_.load()) {
        wakeCondition_.wait(&wakeMutex_, ms);
    }
}

std::unique_ptr<Transport> LinkWorker::makeTransport() const {
    if (!config_.tcp.host.isEmpty()) {
        return std::make_unique<TcpLine>(config_.tcp, config_.timeoutMs);
    }
    return std::make_unique<SerialLine>(config_.port);
}

void LinkWorker::publishLine(const LineKeeper &line) {
    QMutexLocker lock(&mutex_);
    line_.up = line.up();
    line_.name = line.name();
    line_.reason = line.up() ? QString() : line.downReason();
    line_.lastOpenError = line.lastOpenError();
    line_.downSinceMs = line.downSinceMs();
    line_.outages = line.outages();
    // Without the outage going on: downMsAt() adds it up to the moment asked for.
    line_.downMs = line.downMs(line.downSinceMs());
}

void LinkWorker::markOnLine(bool failed) {
    if (!failed && !markedOnLine_) {
        return;
    }
    markedOnLine_ = failed;
    QMutexLocker lock(&mutex_);
    for (PendingOp &op : ops_) {
        op.onLineAtFailure = failed && !op.resolved && op.requestId == heldRequest_.requestId &&
                             op.requestSub == heldRequest_.requestSub &&
                             (op.kind == OpKind::Write) == (heldRequest_.direction == 1);
    }
}

void LinkWorker::run() {
    LineKeeper line(makeTransport());
    openError_ = line.open();
    publishLine(line);
    opened_.release();
    if (!openError_.isEmpty()) {
        return;
    }
    // The frame that was on the line when the line failed. The driver still waits for its
    // reply: it goes out again, first, once the line is back, so an outage by itself drops no
    // request. Sending it twice is harmless, as with any retry: the same words move again.
    bool holding = false;
    QByteArray heldFrame;
    int heldReplyLength = 0;
    cycleStartUs_ = clock_.nsecsElapsed() / 1000;
    {
        QMutexLocker lock(&mutex_);
        openedUs_ = cycleStartUs_;
    }
    if (scan_.paced() && !vars_.isEmpty()) {
        rebuildReadList(); // the same list again, to learn how many reads make a cycle
    }
    while (!stop_.load()) {
        // Typed requests are taken while the line is down too: they wait in the driver's queues
        // like every other request, and those for a parked unit fail at once.
        takeSubmitted();
        if (!line.up()) {
            const QString before = line.lastOpenError();
            if (!line.reopenIfDue(clock_.elapsed())) {
                if (line.lastOpenError() != before) {
                    trace([&] { return traceNoteLine(clock_.elapsed(), line.lastOpenError()); });
                    publishLine(line);
                }
                idle(int(qBound<qint64>(1, line.msUntilReopen(clock_.elapsed()), 200)));
                continue;
            }
            trace([&] {
                return traceNoteLine(clock_.elapsed(),
                                     QStringLiteral("the line is back: %1").arg(line.name()));
            });
            publishLine(line);
            // The outage is no part of a read cycle's time.
            cycleStartUs_ = clock_.nsecsElapsed() / 1000;
            emit lineChanged();
        }
        maybeRebuild();
        if (config_.exchangeLimit > 0 && exchanges() >= config_.exchangeLimit) {
            idle(kIdleMs);
            continue;
        }
        // Between two paced cycles the driver is asked for a frame only when the operator's
        // work waits: it serves writes and one-shot reads before cyclic reads, so that work
        // goes out at once and the cyclic reads stay for the next cycle. A frame held over an
        // outage goes out first in any case.
        if (!holding && !scan_.cyclicAllowed(clock_.elapsed()) && !operatorWorkWaiting()) {
            const qint64 wait = scan_.waitMs(clock_.elapsed());
            idle(int(qBound<qint64>(1, wait > 0 ? wait : kIdleMs, kIdleMs * 100)));
            continue;
        }
        if (!holding) {
            SendFrame *next = api_.ComCommunication();
            if (!notices_.isEmpty()) {
                // A request retired without being sent can be reported from ComCommunication.
                QMutexLocker lock(&mutex_);
                takeNotices(-1);
            }
            if (next == nullptr) {
                checkCycle(false);
                idle(kIdleMs);
                continue;
            }
            // The record stays valid until DataCom; keep what is needed of it.
            heldFrame = next->frame;
            heldReplyLength = next->replyLength;
            heldRequest_ = {next->request.direction, next->request.requestId,
                            next->request.requestSub};
        }
        holding = false;
        const QByteArray frame = heldFrame;
        const int replyLength = heldReplyLength;
        // A parked unit whose park has ended gets one try at its mode change: if it still does
        // not answer, it is parked again after one time-out instead of a full round of retries.
        const bool probe = hostLinkHeader(frame) == "SC" && info_->retryCount == 0 &&
                           park_.onTrial(hostLinkUnit(frame));
        const int retryLimit = probe ? 0 : info_->retryLimit;
        const int hostRetryLimit = info_->retryLimit;
        trace([&] { return traceFrameLine(clock_.elapsed(), true, frame); });
        LineReply reply = line.exchange(frame, replyLength, config_.timeoutMs, clock_.elapsed());
        if (!reply.error.isEmpty()) {
            holding = true;
            trace([&] {
                return traceNoteLine(clock_.elapsed(),
                                     QStringLiteral("the line is down: %1; the frame goes out "
                                                    "again when it is back")
                                         .arg(reply.error));
            });
            markOnLine(true);
            publishLine(line);
            emit lineChanged();
            continue;
        }
        markOnLine(false);
        if (reply.foreignFrames > 0) {
            trace([&] {
                return traceNoteLine(clock_.elapsed(),
                                     QStringLiteral("%1 reply frame(s) for another unit or "
                                                    "command dropped")
                                         .arg(reply.foreignFrames));
            });
        }
        if (!reply.bytes.isEmpty() || replyLength != 0) {
            trace([&] { return traceFrameLine(clock_.elapsed(), false, reply.bytes); });
        }
        QByteArray bytes = reply.bytes;
        const int retriesBefore = info_->retryCount;
        info_->retryLimit = retryLimit;
        const ComResult *result = api_.DataCom(&bytes, bytes.size());
        info_->retryLimit = hostRetryLimit;
        const int code = result->resultCode;
        trace([&] { return traceResultLine(clock_.elapsed(), bytes.size(), code); });

        ExchangeRecord record;
        record.bytesSent = frame.size();
        record.bytesReceived = reply.bytes.size();
        record.modeChange = hostLinkHeader(frame) == "SC";
        record.timedOut = !reply.complete;
        record.replyUs = reply.replyUs;
        record.resultCode = code;
        const bool success = code == code::kSuccess || code == code::kSuccessOtherTag;
        const bool cyclicRetired = afterExchange(frame, record, success, *result, retriesBefore,
                                                 probe ? 0 : config_.retryLimit);
        if (success) {
            // The driver counts failures since it last gave up; the retry limit is meant as
            // failures in a row, so a good exchange starts the count again.
            info_->retryCount = 0;
        }
        checkCycle(cyclicRetired && scan_.retired());
        emit progressed();
        if (config_.gapMs > 0) {
            idle(config_.gapMs);
        }
    }
    QMutexLocker lock(&mutex_);
    closedUs_ = clock_.nsecsElapsed() / 1000;
}

bool LinkWorker::afterExchange(const QByteArray &frame, const ExchangeRecord &record, bool success,
                               const ComResult &result, int retriesBefore, int retryLimit) {
    const int code = record.resultCode;
    const bool modeChange = record.modeChange;
    const ResultInfo info = classifyResult(code);
    // A refused mode change carries code 201 whether the driver repeats it or gives up on the
    // unit; giving up is what returns retryCount to 0.
    const bool giveUp =
        isGiveUp(info.outcome) || (modeChange && !success && info_->retryCount == 0 &&
                                   (retriesBefore > 0 || retryLimit == 0));
    QMutexLocker lock(&mutex_);
    stats_.record(record);

    if (modeChange) {
        const int unit = hostLinkUnit(frame);
        UnitState &u = units_[unit];
        if (success) {
            u.switched = true;
            u.refusalsInRow = 0;
            u.stuck = false;
            u.parksInRow = 0;
            park_.succeeded(unit);
        } else {
            u.switched = false;
            ++u.refusalsInRow;
            // As many tries as an ordinary request gets before the driver gives up on it, or
            // the one try of a unit whose park has just ended.
            if (u.refusalsInRow > config_.retryLimit || (giveUp && park_.onTrial(unit))) {
                u.stuck = true;
                int others = 0;
                for (const WatchVar &v : vars_) {
                    others += v.unit != unit && !units_.value(v.unit).parked ? 1 : 0;
                }
                // Left out only when other units wait behind it; a lone unit is tried on.
                if (!u.parked && others > 0) {
                    parkUnit(unit);
                }
            }
        }
        if (!giveUp) {
            takeNotices(code);
            return false;
        }
    }

    // A frame that is not the last of its request (the read half of a bit write) and a frame
    // to be repeated leave the request where it is.
    const bool retired = giveUp || (success && info_->framesDone >= info_->framesExpected);
    const bool cyclicRetired = retired && result.requestSource == 0;
    if (retired) {
        switch (result.requestSource) {
        case 0:
            retireRead(result, success, code);
            break;
        case 1:
            for (PendingOp &op : ops_) {
                if (op.kind == OpKind::Write && !op.resolved && op.requestId == result.requestId &&
                    op.requestSub == result.requestSub) {
                    if (success && --op.outstanding > 0) {
                        break;
                    }
                    op.resolved = true;
                    op.ok = success;
                    op.reason = success ? QString() : describeResult(code);
                    break;
                }
            }
            break;
        default:
            break;
        }
    }
    takeNotices(code);
    if (info.outcome == Outcome::ModeRefused && !modeChange) {
        trace([&] {
            return traceNoteLine(clock_.elapsed(),
                                 QStringLiteral("the reply to a frame that was not a mode change "
                                                "was judged as a mode-change reply"));
        });
    }
    if (giveUp) {
        // The driver has dropped the queued writes and one-shot reads (of that unit only in
        // multi-station mode) without a word; they have ended too.
        dropAfterGiveUp(
            result.station,
            QStringLiteral("dropped when the driver gave up (%1)").arg(describeResult(code)));
        for (UnitState &u : units_) {
            u.switched = false; // every unit is switched again before its next command
        }
    }
    return cyclicRetired;
}

void LinkWorker::parkUnit(int unit) {
    const qint64 now = clock_.elapsed();
    const qint64 until = park_.park(unit, now);
    UnitState &u = units_[unit];
    u.parked = true;
    u.parkedUntilMs = until;
    u.parksInRow = park_.parksInRow(unit);
    trace([&] {
        return traceNoteLine(now, QStringLiteral("unit %1 does not take the mode change: left out "
                                                 "of the cyclic reads for %2 s (park %3 in a row)")
                                      .arg(unit)
                                      .arg((until - now) / 1000.0)
                                      .arg(u.parksInRow));
    });
    rebuildWanted_ = true;
}

void LinkWorker::takeNotices(int code) {
    for (const Notice &n : notices_) {
        for (PendingOp &op : ops_) {
            if (op.kind == OpKind::OnceRead && !op.resolved && op.requestId == n.requestId &&
                op.requestSub == n.requestSub) {
                op.resolved = true;
                op.ok = n.outcome == 1;
                op.reason = op.ok       ? QString()
                            : code >= 0 ? describeResult(code)
                                        : QStringLiteral("the driver could not send it");
            }
        }
    }
    notices_.clear();
}

void LinkWorker::retireRead(const ComResult &result, bool ok, int code) {
    const ReadSpan span =
        spanOfRequest(result.areaType, result.address, result.count, result.station);
    for (int i = 0; i < vars_.size() && i < health_.size(); ++i) {
        if (refreshes(span, vars_[i].span, config_.multiStation)) {
            health_[i].state = ok ? Freshness::Ok : Freshness::Failed;
            health_[i].lastCode = code;
            health_[i].everOk = health_[i].everOk || ok;
            if (ok) {
                health_[i].lastOkMs = clock_.elapsed();
            }
        }
    }
}

void LinkWorker::dropAfterGiveUp(int station, const QString &reason) {
    for (PendingOp &op : ops_) {
        if (!op.resolved && (!config_.multiStation || op.station == station)) {
            op.resolved = true;
            op.ok = false;
            op.reason = reason;
        }
    }
}

void LinkWorker::checkCycle(bool pacedCycleEnded) {
    if (scan_.paced()) {
        // Paced cycles are the scan clock's: the driver's count of exchanges runs on through
        // the waits and would end its cycles part-way through ours.
        info_->cycleDone = 0;
        if (!pacedCycleEnded) {
            return;
        }
        cycleStartUs_ = scan_.cycleStartMs() * 1000;
    } else if (vars_.isEmpty() || info_->cycleDone == 0) {
        return;
    }
    // The driver raises cycleDone once every cyclic read has been served; lowering it again
    // starts the next measured cycle.
    const qint64 now = clock_.nsecsElapsed() / 1000;
    qint64 cycles = 0;
    {
        QMutexLocker lock(&mutex_);
        stats_.recordCycle(now - cycleStartUs_);
        cycles = stats_.cycles();
    }
    cycleStartUs_ = now;
    info_->cycleDone = 0;
    emit cycleCompleted(cycles);
}

void LinkWorker::maybeRebuild() {
    // Both are written by this thread alone: nothing parked and nothing asked for means
    // nothing to do, and no lock is needed to see it.
    if (!park_.anyParked() && !rebuildWanted_) {
        return;
    }
    {
        QMutexLocker lock(&mutex_);
        const qint64 now = clock_.elapsed();
        for (int unit : park_.release(now)) {
            UnitState &u = units_[unit];
            u.parked = false;
            u.refusalsInRow = 0;
            trace([&] {
                return traceNoteLine(now, QStringLiteral("unit %1 tried again (one try: if it "
                                                         "does not answer it is parked for %2 s)")
                                              .arg(unit)
                                              .arg(park_.nextPeriod(unit) / 1000.0));
            });
            rebuildWanted_ = true;
        }
        if (!rebuildWanted_) {
            return;
        }
        rebuildWanted_ = false;
        for (int i = 0; i < vars_.size(); ++i) {
            if (units_.value(vars_[i].unit).parked) {
                health_[i].state = Freshness::Parked;
            } else if (health_[i].state == Freshness::Parked) {
                health_[i].state = Freshness::Failed;
            }
        }
    }
    rebuildReadList();
}

void LinkWorker::rebuildReadList() {
    QList<ReadVarDef *> list;
    {
        QMutexLocker lock(&mutex_);
        for (int i = 0; i < vars_.size(); ++i) {
            if (!units_.value(vars_[i].unit).parked) {
                list.append(&defs_[i]);
            }
        }
    }
    scan_.setReads(api_.ReCreatReadVarList(&list));
    cycleStartUs_ = clock_.nsecsElapsed() / 1000;
    const int count = list.size();
    trace([&] {
        return traceNoteLine(clock_.elapsed(),
                             QStringLiteral("cyclic reads rebuilt with %1 variables").arg(count));
    });
}

} // namespace host
