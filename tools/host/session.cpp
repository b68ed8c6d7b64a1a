/*
 * Carries one command from its operands to its exit status. The operands become addresses, the
 * addresses yield the line settings, and with these the driver, the simulator if one is used, and
 * the worker are set up; read and write requests are queued before the worker starts. From then on
 * the worker's signals and a ticker drive the event loop until an end condition holds. The
 * worker's health, requests and line state are fetched from it at each check, and the final
 * reports are made once its thread has ended.
 */
#include "session.h"

#include "display.h"
#include "operator_line.h"
#include "result_codes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace host {

namespace {

// Set in the signal handler and polled by checkDone(). A handler may interrupt any code, so it
// does nothing but store the flag; the ticker makes sure that the flag is looked at even when the
// worker sends no signal.
std::atomic<bool> g_interrupted{false};

extern "C" void onSignal(int) {
    g_interrupted.store(true);
}

// An id is a base plus the operand's index, which is how the reports find an operand's request
// again: the third write is 2002 and its read-back 3002. A write command's ids stay apart from
// those of its read-backs for up to 1000 operands.
constexpr int kReadIdBase = 1000;
constexpr int kWriteIdBase = 2000;
constexpr int kVerifyIdBase = 3000;
constexpr int kNotifyArg = 1;
constexpr int kTickMs = 100;

void printOut(const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // Output into a pipe is buffered in blocks, so without the flush a reader would see the lines
    // of a running watch late and in bursts.
    std::fflush(stdout);
}

// The compact form keeps each object on a line of its own, so a reader can split the stream at the
// newlines. The bytes stay UTF-8 as toJson() gives them, while printOut() converts to the local
// encoding.
void printJson(const QJsonObject &o) {
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Memory that two write operands share: bit, word and flag views in one unit of measure.
struct Extent {
    int unit;
    int group;
    // Both bounds are inclusive. They count bits for area codes 0-3 and 6-9, and the area's own
    // elements for the rest.
    qint64 first;
    qint64 last;
};

// Words are widened to bits so that a word and a bit target can be compared: word 2 covers bits 32
// to 47 and so clashes with bit 35 of the same group. Going down to words, as spanOfAddress()
// does, would make two different bits of one word look like a clash.
Extent extentOf(const OperatorAddress &a, int unit) {
    Extent e{unit, readGroup(a.areaType), 0, 0};
    if (a.areaType >= 0 && a.areaType <= 3) {
        e.first = a.driverAddress();
        e.last = e.first + a.elements() - 1;
    } else if (a.areaType >= 6 && a.areaType <= 9) {
        e.first = qint64(a.element) * 16;
        e.last = (qint64(a.element) + a.elements()) * 16 - 1;
    } else {
        e.first = a.element;
        e.last = qint64(a.element) + a.elements() - 1;
    }
    return e;
}

// The operator's request with that id in a snapshot of the worker's books, or nullptr.
const PendingOp *findOp(const QList<PendingOp> &ops, int requestId) {
    // The result points into the caller's list, so that list has to be kept alive and unchanged
    // while the pointer is in use.
    for (const PendingOp &o : ops) {
        if (o.requestId == requestId) {
            return &o;
        }
    }
    return nullptr;
}

} // namespace

Session::Session(const HostOptions &options) : options_(options) {
    // The driver gets this record by address; zeroing it first gives the fields that openLine()
    // does not set a defined value.
    std::memset(&info_, 0, sizeof info_);
    // The one time base of the session: the worker is given this clock too, so the times it
    // reports can be subtracted from clock_.elapsed() here.
    clock_.start();
}

// The worker goes first because it holds the driver's function table and talks over the
// simulator's line. Unloading the driver before the worker has gone would leave it calling
// functions that are no longer mapped.
Session::~Session() {
    worker_.reset();
    simulator_.stop();
    driver_.unload();
}

// Diagnostics go to stderr, so that stdout carries only values and JSON objects and can be piped.
void Session::note(const QString &text) const {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Fills addresses_, and for a write also writes_, in operand order; the request ids and the
// reports use the same indexes later. Returns -1 to go on, or 2 after a usage message.
int Session::parseOperands() {
    const QString &cmd = options_.command;
    auto usage = [this](const QString &message) {
        note(QStringLiteral("cpmlink-host: %1").arg(message));
        return 2;
    };
    if (cmd == QLatin1String("status")) {
        QList<int> units;
        for (const QString &op : options_.operands) {
            bool ok = false;
            const int u = op.toInt(&ok, 10);
            if (!ok || u < 0 || u > kMaxUnit) {
                return usage(QStringLiteral("status takes unit numbers 0-%1, not '%2'")
                                 .arg(kMaxUnit)
                                 .arg(op));
            }
            // A unit named twice is probed once, at the place where it was first named.
            if (!units.contains(u)) {
                units << u;
            }
        }
        if (units.isEmpty()) {
            units << options_.unit;
        }
        for (int u : units) {
            // Status is a watch of one word per unit: unit 3 becomes the address 3:DM0, and
            // openLine() sets up a cyclic read for it like for any watched variable.
            AddressResult probe = parseOperatorAddress(QStringLiteral("%1:DM0").arg(u));
            addresses_ << probe.address;
        }
        return -1;
    }
    for (const QString &op : options_.operands) {
        if (cmd == QLatin1String("write")) {
            const OperatorItem r = parseWriteItem(op, options_.wordOrder);
            if (!r.error.isEmpty()) {
                return usage(r.error);
            }
            // Overlapping targets would have the driver merge or reorder their requests.
            const Extent mine =
                extentOf(r.address, r.address.unit >= 0 ? r.address.unit : options_.unit);
            // Each target is checked against those accepted before it. An address without a unit
            // has been given the default one by then, so with default unit 0 the operands DM5 and
            // 0:DM5 count as the same target.
            for (const WriteItem &w : writes_) {
                const Extent other =
                    extentOf(w.address, w.address.unit >= 0 ? w.address.unit : options_.unit);
                // Two inclusive ranges meet exactly when each starts no later than the other ends:
                // 32-47 and 35-35 do, 32-47 and 48-63 do not.
                if (mine.unit == other.unit && mine.group == other.group &&
                    mine.first <= other.last && other.first <= mine.last) {
                    return usage(QStringLiteral("%1 and %2 overlap; write them one at a time")
                                     .arg(w.address.label, r.address.label));
                }
            }
            writes_.append({r.address, r.bytes});
            addresses_ << r.address;
        } else {
            const AddressResult r = parseOperatorAddress(op);
            if (!r.ok()) {
                return usage(r.error);
            }
            addresses_ << r.address;
        }
    }
    return -1;
}

// Returns -1 when the line is open and the worker runs, or 1 after a note. On a failure half way,
// what has been started is left for the destructor to take down.
int Session::openLine() {
    // The driver.
    const QString binDir = QCoreApplication::applicationDirPath();
    QString driverPath = options_.driverPath;
    if (driverPath.isEmpty()) {
        const QStringList candidates = defaultDriverPaths(binDir);
        // The first candidate stands when none of them exists, so load() still has a path to try
        // and its error ends the command. first() needs a list that is not empty.
        driverPath = candidates.first();
        for (const QString &c : candidates) {
            if (QFileInfo::exists(c)) {
                driverPath = c;
                break;
            }
        }
    }
    const QString loadError = driver_.load(driverPath);
    if (!loadError.isEmpty()) {
        note(QStringLiteral("cpmlink-host: %1").arg(loadError));
        return 1;
    }

    // The line: a real port, or the simulator's pty.
    QString portName = options_.port;
    if (options_.simulate) {
        const QString sim = options_.simPath.isEmpty()
                                ? QDir(binDir).filePath(QStringLiteral("cpmlink-sim"))
                                : options_.simPath;
        QString error;
        const SimulatedLine simLine{options_.baud, options_.dataBits, options_.parity,
                                    options_.stopBits};
        // The simulator is given the units and the character framing that the host itself is going
        // to use. An empty name means that it did not start, with the reason in error.
        portName = simulator_.start(sim, simulatorArguments(line_.units, options_.simArgs, simLine),
                                    &error);
        if (portName.isEmpty()) {
            note(QStringLiteral("cpmlink-host: %1").arg(error));
            return 1;
        }
    }

    // The settings record, then the calling order of a panel runtime.
    const DriverApi &api = driver_.api();
    // Block size, default unit and the multi-station switch come from the derived line_ and not
    // from the options, since the derivation takes the units of all operands into account.
    info_.blockSize = line_.blockSize;
    info_.defaultStation = stationCode(line_.defaultUnit);
    info_.retryLimit = options_.retryLimit;
    info_.multiStation = line_.multiStation ? 1 : 0;
    info_.binaryMode = options_.binary ? 1 : 0;
    info_.configTag = 0;
    info_.writeMode = options_.writeMode;
    info_.notifyArg = kNotifyArg;
    // The driver and the worker both get info_ by address, and reportStatus() reads commFailed
    // from it after the run, so the record has to stay in place for the whole session.
    api.SetComInfo(&info_);
    api.RegistCallBackFuncIntf(&notifyTrampoline, 0);

    QList<WatchVar> vars;
    const bool cyclic =
        options_.command == QLatin1String("watch") || options_.command == QLatin1String("status");
    // Here vars, defs_ and addresses_ grow in step. checkDone() and the reports rely on that when
    // they use an index into addresses_ for the worker's health list as well.
    if (cyclic) {
        for (const OperatorAddress &a : addresses_) {
            WatchVar v;
            v.unit = unitFor(a);
            const int station = stationCode(v.unit);
            v.span = spanOfAddress(a, station);
            vars << v;
            ReadVarDef d;
            d.areaType = uint8_t(a.areaType);
            d.station = uint8_t(station);
            d.addressText = a.driverText();
            d.auxText = a.label;
            d.length = a.elements();
            defs_ << d;
        }
    }
    // The pointers are taken in a second pass, after the last append, because a growing container
    // may move its elements and leave earlier pointers dangling. For the same reason defs_ must
    // not grow afterwards.
    QList<ReadVarDef *> list;
    for (ReadVarDef &d : defs_) {
        list << &d;
    }
    // Made for read and write as well, with an empty list: these commands have no cyclic reads and
    // work through single requests.
    api.ReCreatReadVarList(&list);

    WorkerConfig config;
    config.port = {portName,        options_.baud,     options_.dataBits,
                   options_.parity, options_.stopBits, options_.simulate};
    if (!options_.tcp.isEmpty()) {
        QString unused;
        config.tcp = *parseTcpTarget(options_.tcp, &unused); // checked with the options
    }
    config.timeoutMs = options_.timeoutMs;
    config.gapMs = options_.gapMs;
    config.trace = options_.trace;
    config.retryLimit = options_.retryLimit;
    config.multiStation = line_.multiStation;
    config.parkMs = qint64(options_.parkSeconds * 1000);
    config.scanMs = options_.scanMs;
    // For read and write the --cycles bound counts exchanges, as they have no read cycles. Watch
    // and status pass 0 here, and checkDone() compares their cycles instead.
    config.exchangeLimit = cyclic ? 0 : options_.cycles;
    worker_ = std::make_unique<LinkWorker>(api, &info_, config, clock_);
    worker_->setWatch(vars, defs_, line_.units);

    // The requests are queued while the worker is not yet running. queueWrites() depends on this:
    // it works out each write's share of the queue from how far the queue has grown, which would
    // be wrong if requests were being served meanwhile.
    if (options_.command == QLatin1String("read")) {
        QList<int> ids;
        for (int i = 0; i < addresses_.size(); ++i) {
            ids << kReadIdBase + i;
        }
        queueReads(addresses_, ids);
    } else if (options_.command == QLatin1String("write")) {
        queueWrites();
    }
    const QString openError = worker_->startAndOpen();
    // A line that cannot be opened at the start ends the command. An outage later on does not:
    // reportLine() announces it and the command goes on waiting within its bounds.
    if (!openError.isEmpty()) {
        note(QStringLiteral("cpmlink-host: %1").arg(openError));
        return 1;
    }
    return -1;
}

// ids[i] belongs to addresses[i], so the lists must be equally long. Besides the call before the
// worker starts, checkDone() calls this for read-backs while the worker is running, hence the wake
// at the end.
void Session::queueReads(const QList<OperatorAddress> &addresses, const QList<int> &ids) {
    const DriverApi &api = driver_.api();
    for (int i = 0; i < addresses.size(); ++i) {
        const OperatorAddress &a = addresses[i];
        PendingOp op;
        op.requestId = ids[i];
        op.kind = OpKind::OnceRead;
        op.station = stationFor(a);
        VarInfo var = onceReadVar(a, op.requestId);
        // Registered first: the callback may come before AddListOnceReadVar has returned.
        worker_->addOp(op);
        // A return of 0 means that no callback will come for this id. The operation is registered
        // already, so it has to be ended here, or checkDone() would go on waiting for it.
        if (api.AddListOnceReadVar(&var, 0) == 0) {
            worker_->failOp(op.requestId, QStringLiteral("the driver did not queue the read"));
        }
    }
    worker_->wake();
}

// Mode and tag are copied from the settings record so that the request matches the configuration
// the driver was given. A success under a different tag would come back as code 100 instead of 1.
VarInfo Session::onceReadVar(const OperatorAddress &a, int requestId) const {
    VarInfo var;
    var.requestId = requestId;
    var.requestSub = 0;
    var.binaryMode = info_.binaryMode;
    var.configTag = info_.configTag;
    var.auxText = a.label;
    var.addressText = a.driverText();
    var.areaType = a.areaType;
    var.station = stationFor(a);
    var.count = a.elements();
    return var;
}

void Session::queueWrites() {
    const DriverApi &api = driver_.api();
    if (options_.writeMode != 2) {
        note(QStringLiteral("note: write mode %1: the values go to the driver's image only, "
                            "nothing is sent")
                 .arg(options_.writeMode));
    }
    // In write mode 2 the driver's return value is used as the length of its queue after the call.
    // Returns of 2 and then 5 mean two requests for the first write and three for the second; a
    // value no higher than before means that nothing was added.
    int queued = 0;
    for (int i = 0; i < writes_.size(); ++i) {
        const WriteItem &w = writes_[i];
        PendingOp op;
        op.requestId = kWriteIdBase + i;
        op.kind = OpKind::Write;
        op.station = stationFor(w.address);
        QString aux = w.address.label;
        QString text = w.address.driverText();
        QByteArray values = w.bytes;
        const int result = api.SetRegisterData(&aux, w.address.areaType, &text, op.station, &values,
                                               w.address.elements(), op.requestId, 0);
        // In the other write modes no exchange will follow that could end the operation, so it is
        // settled at once from the return value; left open, it would keep checkDone() waiting.
        if (options_.writeMode != 2) {
            op.resolved = true;
            op.ok = result != 0;
            op.reason = op.ok ? QString() : QStringLiteral("the driver refused the address");
        } else if (result <= queued) {
            // The loop is not running yet, so the queue grew by this write's requests alone.
            op.resolved = true;
            op.reason = QStringLiteral("the driver did not queue the write");
        } else {
            op.outstanding = result - queued;
            queued = result;
        }
        // Registered after the driver call, the other way round from queueReads(): the number of
        // outstanding requests is known only now, and no callback can come first because the
        // worker has not started. Refused writes are added too, so that reportWrite() finds their
        // reason.
        worker_->addOp(op);
    }
}

// The set-up steps return -1 to go on; a value of 0 or more ends the command with that exit status
// before the event loop is entered. After the loop the status is 0 when what was asked for was
// obtained and 1 when not.
int Session::run() {
    if (const int rc = parseOperands(); rc >= 0) {
        return rc;
    }
    LineRequest request;
    request.addresses = addresses_;
    request.defaultUnit = options_.unit;
    request.blockSize = options_.blockSize;
    request.multiStation = options_.multiStation;
    request.binary = options_.binary;
    request.dataBits = options_.dataBits;
    line_ = deriveLineSettings(request);
    if (!line_.error.isEmpty()) {
        note(QStringLiteral("cpmlink-host: %1").arg(line_.error));
        return 2;
    }
    for (const QString &n : line_.notes) {
        note(n);
    }
    if (const int rc = openLine(); rc >= 0) {
        return rc;
    }
    // The table that is redrawn in place needs a terminal that takes cursor codes. Into a pipe or
    // a file, watch prints one plain line per refresh instead.
    terminal_ =
        options_.command == QLatin1String("watch") && !options_.json && isatty(STDOUT_FILENO) != 0;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Queued connections run the slots in the session's own event loop and not in the worker's
    // thread, so members such as cyclesSeen_ and lineUp_ are not written from two threads by these
    // handlers.
    connect(worker_.get(), &LinkWorker::progressed, this, &Session::checkDone,
            Qt::QueuedConnection);
    connect(worker_.get(), &LinkWorker::lineChanged, this, &Session::reportLine,
            Qt::QueuedConnection);
    connect(
        worker_.get(), &LinkWorker::cycleCompleted, this,
        [this](qint64 cycles) {
            cyclesSeen_ = cycles;
            const qint64 now = clock_.elapsed();
            // A negative time means that nothing has been shown yet, so the first cycle is drawn
            // at once. With cycles of 40 ms and a refresh of 250 ms, the next drawing comes with
            // the seventh cycle after it, at 280 ms.
            if (options_.command == QLatin1String("watch") &&
                (lastRefreshMs_ < 0 || now - lastRefreshMs_ >= options_.refreshMs)) {
                refreshWatch(false);
            }
            checkDone();
        },
        Qt::QueuedConnection);
    connect(&ticker_, &QTimer::timeout, this, [this] {
        const qint64 sinceRefresh = clock_.elapsed() - lastRefreshMs_;
        // Completed cycles normally drive the refresh; this branch keeps a terminal's ages moving
        // when no cycle ends for a while. With the default refresh of 250 ms the floor of 500 ms
        // applies.
        if (terminal_ && sinceRefresh >= qMax(options_.refreshMs, 500)) {
            refreshWatch(false);
        } else if (!lineUp_ && options_.command == QLatin1String("watch") &&
                   sinceRefresh >= qMax(options_.refreshMs, 1000)) {
            // No read cycle ends while the line is down: the stale values are shown on a clock.
            refreshWatch(false);
        }
        checkDone();
    });
    ticker_.start(kTickMs);
    if (options_.command == QLatin1String("watch")) {
        startInput();
    }
    reportLine(); // the line may have gone down before the connection above was made
    checkDone();
    // checkDone() may have finished already, for instance when the driver refused all the writes.
    // QCoreApplication::exit() has no effect on a loop that has not started, so entering exec()
    // then would hang.
    if (!finished_) {
        QCoreApplication::exec();
    }

    // Stop the line first, then the simulator, so that what it prints at exit is complete.
    worker_->requestStop();
    // Once the thread has ended, its requests, health and statistics no longer change, so the
    // reports below all describe the same final state.
    worker_->wait();
    // checkDone() passes 0 whether the work was completed or cut short by a bound or an interrupt.
    // The reports below find what is missing and turn it into the exit status.
    int rc = exitCode_;
    const bool watching = options_.command == QLatin1String("watch");
    if (watching) {
        endInput();
    }
    if (rc == 0 && watching) {
        refreshWatch(true);
        rc = watchExitCode();
    }
    const QByteArray simOutput = simulator_.stop();
    for (const QByteArray &l : simOutput.split('\n')) {
        if (!l.trimmed().isEmpty()) {
            note(QStringLiteral("sim: %1").arg(QString::fromLocal8Bit(l)));
        }
    }
    if (rc == 0 && !watching) {
        if (options_.command == QLatin1String("read")) {
            rc = reportRead();
        } else if (options_.command == QLatin1String("write")) {
            rc = reportWrite();
        } else {
            rc = reportStatus();
        }
    }
    if (const LineState line = worker_->lineState(); !line.up) {
        // Said, not counted: the command's own results decide the exit status.
        note(QStringLiteral("cpmlink-host: the line was still down at the end (%1)")
                 .arg(line.reason));
    }
    // The other commands put this reason into the text of the operands it left unfinished, through
    // failureReason() or reportStatus(); a watch has no such place for it.
    if (!endReason_.isEmpty() && watching) {
        note(QStringLiteral("cpmlink-host: %1").arg(endReason_));
    }
    LineStats stats = worker_->stats();
    stats.setLine(options_.baud, bitsPerCharacter(options_));
    if (options_.simulate && !simulatorPaced(options_.simArgs)) {
        stats.setUnpaced(); // the simulator's pty passes bytes on at once
    }
    if (options_.json) {
        printJson(stats.toJson());
    } else {
        note(stats.toText());
        if (stats.outages() > 0) {
            note(stats.outagesText());
        }
    }
    return rc;
}

// Only the first call counts: signals still queued from the worker can lead to checkDone() again.
// The 0 given to exit() merely stops the loop; run() takes its status from exitCode_.
void Session::finish(int code) {
    if (finished_) {
        return;
    }
    finished_ = true;
    exitCode_ = code;
    ticker_.stop();
    QCoreApplication::exit(0);
}

// Called from the ticker, the worker's signals and reportLine(), so it has to bear being called at
// any moment and any number of times. The interrupt and the time bound apply to each command and
// come first; the rest depends on the command.
void Session::checkDone() {
    if (finished_) {
        return;
    }
    if (g_interrupted.load()) {
        endReason_ = QStringLiteral("interrupted");
        finish(0);
        return;
    }
    const double elapsed = clock_.elapsed() / 1000.0;
    // endReason_ stays empty here, so requests still open are reported as not ended and silent
    // units as having given no answer yet.
    if (options_.seconds > 0 && elapsed >= options_.seconds) {
        finish(0);
        return;
    }
    const QString &cmd = options_.command;
    if (cmd == QLatin1String("watch")) {
        serveInput();
        if (options_.cycles > 0 && cyclesSeen_ >= options_.cycles) {
            finish(0);
        }
        return;
    }
    const QMap<int, UnitState> units = worker_->units();
    if (cmd == QLatin1String("status")) {
        const QList<VarHealth> health = worker_->health();
        bool all = true;
        // A unit has its verdict when it has been read once, when its read has failed, or when it
        // is stuck in the mode change. A single failure is enough, but one unit without a verdict
        // keeps the command running until a bound is reached.
        for (int i = 0; i < addresses_.size(); ++i) {
            const bool resolved = health[i].everOk || health[i].state == Freshness::Failed ||
                                  units.value(unitFor(addresses_[i])).stuck;
            all = all && resolved;
        }
        if (all || (options_.cycles > 0 && cyclesSeen_ >= options_.cycles)) {
            finish(0);
        }
        return;
    }
    // read and write: done when every request of the operator has ended.
    const QList<PendingOp> ops = worker_->ops();
    bool all = true;
    for (const PendingOp &op : ops) {
        all = all && op.resolved;
    }
    if (!all) {
        const LineState line = worker_->lineState();
        // The wait is measured from the start of the outage and not from that of the command: a
        // line that went down at 12000 ms ends the command, with the default 10 s, at the first
        // check from 22000 ms on.
        if (!line.up && clock_.elapsed() - line.downSinceMs >= options_.lineWaitSeconds * 1000) {
            endReason_ = QStringLiteral("the line is down (%1) and was not back within %2 s")
                             .arg(line.reason)
                             .arg(options_.lineWaitSeconds);
            finish(0);
            return;
        }
        // A stuck unit matters only while one of the open requests is addressed to it. If so, the
        // command ends for the other units too, because their requests are waiting behind it in
        // the same queue.
        for (auto it = units.begin(); it != units.end(); ++it) {
            bool waiting = false;
            for (const PendingOp &op : ops) {
                waiting = waiting || (!op.resolved && op.station == stationCode(it.key()));
            }
            if (it.value().stuck && waiting) {
                // The driver keeps its request at the head of the queue: it holds the line.
                endReason_ = QStringLiteral("unit %1 does not take the mode change; the requests "
                                            "still queued cannot be served")
                                 .arg(it.key());
                finish(0);
                return;
            }
        }
        if (options_.cycles > 0 && worker_->exchanges() >= options_.cycles) {
            endReason_ = QStringLiteral("not ended within %1 exchanges").arg(options_.cycles);
            finish(0);
        }
        return;
    }
    // This point is passed twice. The first time, verifying_ is set and the read-backs join the
    // worker's operations, so the check above waits for them as well; the second time, the flag
    // leads straight on to finish(). The other write modes send nothing to the PLC, so there is
    // nothing to read back.
    if (cmd == QLatin1String("write") && options_.verify && !verifying_ &&
        options_.writeMode == 2) {
        // Read back what reached the PLC, once every write has ended.
        verifying_ = true;
        QList<OperatorAddress> targets;
        QList<int> ids;
        for (int i = 0; i < writes_.size(); ++i) {
            for (const PendingOp &op : ops) {
                if (op.requestId == kWriteIdBase + i && op.ok) {
                    targets << writes_[i].address;
                    // The id keeps the write's own index although failed writes are left out: if
                    // the second of three writes failed, the read-backs are 3000 and 3002, and
                    // reportWrite() still pairs them correctly.
                    ids << kVerifyIdBase + i;
                }
            }
        }
        if (!targets.isEmpty()) {
            queueReads(targets, ids);
            return;
        }
    }
    finish(0);
}

// Fetches what the driver holds for the address, without a new exchange with the unit. The result
// therefore means something only after a read has succeeded, which callers check before they show
// it.
QByteArray Session::readBytes(const OperatorAddress &a) const {
    QByteArray out;
    QString text = a.driverText();
    driver_.api().GetRegisterData(nullptr, a.areaType, &text, stationFor(a), &out, a.elements());
    return out;
}

QList<ShownValue> Session::readValues(const OperatorAddress &a) const {
    return decodeValues(a.format, readBytes(a), a.count, options_.wordOrder);
}

ShownVariable Session::shownRead(const OperatorAddress &a, bool ok) const {
    ShownVariable v;
    v.label = a.label;
    v.list = a.shownAsList();
    v.state = ok ? Freshness::Ok : Freshness::Never;
    if (ok) {
        v.values = readValues(a);
    }
    return v;
}

QList<ShownVariable> Session::shownVariables() const {
    const QList<VarHealth> health = worker_->health();
    QList<ShownVariable> vars;
    for (int i = 0; i < addresses_.size(); ++i) {
        ShownVariable v;
        v.label = addresses_[i].label;
        v.list = addresses_[i].shownAsList();
        v.state = i < health.size() ? health[i].state : Freshness::Never;
        const bool everOk = i < health.size() && health[i].everOk;
        // A failed variable that was never read has no old value to show as stale, so it is
        // presented as never read.
        if (v.state == Freshness::Failed && !everOk) {
            v.state = Freshness::Never;
        }
        // The last read was good, but nothing can confirm the value while the line is down, so it
        // must not be shown as current.
        if (v.state == Freshness::Ok && !lineUp_) {
            v.state = Freshness::LineDown;
        }
        // everOk can be true only for an index inside the health list, so health[i] is in range
        // here. A value last read at 4000 ms is 2.5 s old at 6500 ms.
        if (v.state != Freshness::Ok && everOk && health[i].lastOkMs >= 0) {
            v.ageS = (clock_.elapsed() - health[i].lastOkMs) / 1000.0;
        }
        if (everOk) {
            v.values = readValues(addresses_[i]);
        }
        vars << v;
    }
    return vars;
}

void Session::refreshWatch(bool final) {
    // Stamped on each path, whatever the output form, because both the cycle handler and the
    // ticker measure their interval from it.
    lastRefreshMs_ = clock_.elapsed();
    const QList<ShownVariable> vars = shownVariables();
    const double t = clock_.elapsed() / 1000.0;
    if (options_.json) {
        QJsonObject o = renderJson(QStringLiteral("watch"), t, cyclesSeen_, vars);
        o[QStringLiteral("parked")] = parkedJson();
        printJson(o);
        return;
    }
    if (!terminal_) {
        printOut(renderLine(t, cyclesSeen_, vars) + parkedText());
        return;
    }
    const LineStats s = worker_->stats();
    const QString heading =
        QStringLiteral("%1  cycle %2 (%3 ms)  exchanges %4  failures %5%6")
            .arg(lineName())
            .arg(cyclesSeen_)
            .arg(s.lastCycleMs(), 0, 'f', 1)
            .arg(s.exchanges())
            .arg(s.failures())
            .arg(parkedText() + (final ? QStringLiteral("  (ended)") : QString())) +
        (lineUp_ ? QString() : QStringLiteral("  LINE DOWN, reopening"));
    const QStringList lines = renderTable(heading, vars);
    QString out;
    if (tableLines_ > 0) {
        out += QStringLiteral("\x1b[%1A").arg(tableLines_); // back to the table's first line
    }
    // Each line is erased before it is written; otherwise the end of a longer earlier text would
    // remain behind a shorter new one.
    for (const QString &l : lines) {
        out += QStringLiteral("\x1b[2K") + l + QLatin1Char('\n');
    }
    tableLines_ = lines.size();
    std::fputs(out.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// One good read per variable is enough, even if later reads of it failed. A single variable that
// was never read makes the status 1.
int Session::watchExitCode() const {
    const QList<VarHealth> health = worker_->health();
    for (const VarHealth &h : health) {
        if (!h.everOk) {
            return 1;
        }
    }
    return 0;
}

// An operation that is absent or still open takes the reason why the command ended; a resolved one
// has its own. The reports call this for successes too and then leave the text unused.
QString Session::failureReason(const PendingOp *op) const {
    if (op == nullptr || !op->resolved) {
        QString why = endReason_.isEmpty() ? QStringLiteral("not ended") : endReason_;
        // A read cut off by an outage has changed nothing, but a write may have reached the unit
        // before the line failed, so the operator is told that its effect is uncertain.
        if (op != nullptr && op->onLineAtFailure && op->kind == OpKind::Write) {
            why += QStringLiteral("; it was being sent when the line failed: the unit may have "
                                  "taken it");
        }
        return why;
    }
    return op->reason;
}

QString Session::lineName() const {
    if (!options_.tcp.isEmpty()) {
        return QStringLiteral("tcp %1").arg(options_.tcp);
    }
    return options_.simulate ? QStringLiteral("simulator") : options_.port;
}

void Session::reportLine() {
    // Counted by outages, not by the state alone: an outage that began (and even ended) before
    // the first report is reported all the same.
    const LineState line = worker_->lineState();
    const bool wentDown = lineUp_ && line.outages > outagesReported_;
    // An outage that was over before this call sets both flags, and the two events are then
    // printed one after the other, down first.
    const bool cameBack = line.up && (wentDown || !lineUp_);
    if (!wentDown && !cameBack) {
        return;
    }
    const double t = clock_.elapsed() / 1000.0;
    auto event = [&](bool up) {
        if (options_.json) {
            QJsonObject o;
            o[QStringLiteral("event")] = QStringLiteral("line");
            o[QStringLiteral("state")] = up ? QStringLiteral("up") : QStringLiteral("down");
            o[QStringLiteral("t")] = t;
            o[QStringLiteral("line")] = line.name;
            if (up) {
                // downMs is treated as a running total, so the part already reported is taken off:
                // totals of 3000 and then 7500 make the second outage 4.5 s long.
                o[QStringLiteral("down_s")] = (line.downMs - downMsReported_) / 1000.0;
            } else {
                o[QStringLiteral("error")] = line.reason;
            }
            o[QStringLiteral("outages")] = line.outages;
            printJson(o);
        } else if (up) {
            note(QStringLiteral("cpmlink-host: the line is back after %1 s; polling again")
                     .arg((line.downMs - downMsReported_) / 1000.0, 0, 'f', 1));
        } else {
            note(QStringLiteral("cpmlink-host: the line is down: %1; opening it again after 1 s, "
                                "then after twice as long each time, at most 30 s")
                     .arg(line.reason));
        }
    };
    if (wentDown) {
        event(false);
        lineUp_ = false;
        outagesReported_ = line.outages;
    }
    if (cameBack) {
        event(true);
        lineUp_ = true;
        downMsReported_ = line.downMs;
    }
    if (options_.command == QLatin1String("watch")) {
        refreshWatch(false);
    }
    checkDone();
}

int Session::reportRead() {
    const QList<PendingOp> ops = worker_->ops();
    QJsonObject values;
    QJsonObject errors;
    bool allOk = true;
    for (int i = 0; i < addresses_.size(); ++i) {
        const OperatorAddress &a = addresses_[i];
        const PendingOp *op = findOp(ops, kReadIdBase + i);
        // A request that never ended counts as failed, just like one that ended with an error.
        const bool ok = op != nullptr && op->resolved && op->ok;
        const QString why = failureReason(op);
        allOk = allOk && ok;
        const ShownVariable v = shownRead(a, ok);
        if (options_.json) {
            if (ok) {
                // The JSON objects are keyed by label, so two operands with the same label give
                // two lines of text but a single entry here.
                values[a.label] = valueJson(v);
            } else {
                errors[a.label] = why;
            }
        } else if (ok) {
            printOut(QStringLiteral("%1 = %2").arg(a.label, valueText(v)));
        } else {
            printOut(QStringLiteral("%1: read failed: %2").arg(a.label, why));
        }
    }
    if (options_.json) {
        QJsonObject o;
        o[QStringLiteral("event")] = QStringLiteral("read");
        o[QStringLiteral("ok")] = allOk;
        o[QStringLiteral("values")] = values;
        o[QStringLiteral("errors")] = errors;
        printJson(o);
    }
    return allOk ? 0 : 1;
}

int Session::reportWrite() {
    const QList<PendingOp> ops = worker_->ops();
    QJsonObject results;
    QJsonObject verify;
    bool allOk = true;
    for (int i = 0; i < writes_.size(); ++i) {
        const WriteItem &w = writes_[i];
        const PendingOp *op = findOp(ops, kWriteIdBase + i);
        const bool ok = op != nullptr && op->resolved && op->ok;
        const QString why = failureReason(op);
        allOk = allOk && ok;
        QString line = ok ? QStringLiteral("%1: written").arg(w.address.label)
                          : QStringLiteral("%1: write failed: %2").arg(w.address.label, why);
        results[w.address.label] = ok ? QStringLiteral("ok") : why;
        if (ok && options_.verify) {
            const PendingOp *check = findOp(ops, kVerifyIdBase + i);
            QJsonObject v;
            // There is no read-back operation when the command ended before one was queued. A
            // write that was asked to be verified and could not be is counted as a failure,
            // although its own line still says written.
            if (check == nullptr || !check->resolved || !check->ok) {
                const QString cwhy = check == nullptr  ? QStringLiteral("not read back")
                                     : check->resolved ? check->reason
                                                       : QStringLiteral("read back not ended");
                line += QStringLiteral("; read back failed: %1").arg(cwhy);
                v[QStringLiteral("ok")] = false;
                v[QStringLiteral("error")] = cwhy;
                allOk = false;
            } else {
                const QByteArray out = readBytes(w.address);
                ShownVariable shown;
                shown.label = w.address.label;
                shown.list = w.address.shownAsList();
                shown.state = Freshness::Ok;
                shown.values =
                    decodeValues(w.address.format, out, w.address.count, options_.wordOrder);
                // Compared as raw bytes, before any decoding, and over the written length only. A
                // read-back shorter than that leaves fewer bytes to compare and so counts as
                // different.
                const bool same = out.left(w.bytes.size()) == w.bytes;
                line +=
                    same ? QStringLiteral("; read back %1").arg(valueText(shown))
                         : QStringLiteral("; read back %1, NOT as written").arg(valueText(shown));
                v[QStringLiteral("ok")] = same;
                v[QStringLiteral("value")] = valueJson(shown);
                allOk = allOk && same;
            }
            verify[w.address.label] = v;
        }
        if (!options_.json) {
            printOut(line);
        }
    }
    if (options_.json) {
        QJsonObject o;
        o[QStringLiteral("event")] = QStringLiteral("write");
        o[QStringLiteral("ok")] = allOk;
        o[QStringLiteral("results")] = results;
        if (options_.verify) {
            o[QStringLiteral("verify")] = verify;
        }
        printJson(o);
    }
    return allOk ? 0 : 1;
}

int Session::reportStatus() {
    const QList<VarHealth> health = worker_->health();
    const QMap<int, UnitState> units = worker_->units();
    const LineStats stats = worker_->stats();
    QJsonArray list;
    bool allOk = true;
    for (int i = 0; i < addresses_.size(); ++i) {
        const int unit = unitFor(addresses_[i]);
        const UnitState u = units.value(unit);
        const bool ok = health[i].everOk;
        QString why;
        if (!ok) {
            // Asked first, because a unit that refuses the mode change is better explained by that
            // than by the state of its read.
            if (u.stuck) {
                why = QStringLiteral("does not take the mode change (%1 refusals in a row)")
                          .arg(u.refusalsInRow);
            } else if (health[i].state == Freshness::Failed ||
                       health[i].state == Freshness::Parked) {
                // The last result code put into words: 44, for instance, gives "gave up: no reply
                // (tag 3)".
                why = describeResult(health[i].lastCode);
            } else {
                why = endReason_.isEmpty() ? QStringLiteral("no answer yet") : endReason_;
                if (endReason_.isEmpty() && !lineUp_) {
                    why +=
                        QStringLiteral(": the line is down (%1)").arg(worker_->lineState().reason);
                }
            }
        }
        allOk = allOk && ok;
        ShownVariable v;
        v.label = addresses_[i].label;
        v.state = ok ? Freshness::Ok : Freshness::Never;
        v.values = readValues(addresses_[i]);
        const QString mode = u.switched ? QStringLiteral("monitor") : QStringLiteral("unknown");
        if (options_.json) {
            QJsonObject o;
            o[QStringLiteral("unit")] = unit;
            o[QStringLiteral("ok")] = ok;
            o[QStringLiteral("mode")] = mode;
            // dm0 and parked_until_t are present for each unit and null when they do not apply,
            // whereas error appears only for a unit that failed.
            o[QStringLiteral("dm0")] = ok ? valueJson(v) : QJsonValue();
            if (!ok) {
                o[QStringLiteral("error")] = why;
            }
            o[QStringLiteral("parked")] = u.parked;
            o[QStringLiteral("parked_until_t")] =
                u.parked ? QJsonValue(u.parkedUntilMs / 1000.0) : QJsonValue();
            list.append(o);
        } else {
            printOut(ok ? QStringLiteral("unit %1: ok, mode %2, DM0 = %3")
                              .arg(unit)
                              .arg(mode, valueText(v))
                        : QStringLiteral("unit %1: FAILED: %2%3")
                              .arg(unit)
                              .arg(why, u.parked ? QStringLiteral(" (parked until t=%1 s)")
                                                       .arg(u.parkedUntilMs / 1000.0, 0, 'f', 1)
                                                 : QString()));
        }
    }
    const bool multi = line_.multiStation;
    if (options_.json) {
        QJsonObject o;
        o[QStringLiteral("event")] = QStringLiteral("status");
        o[QStringLiteral("ok")] = allOk;
        o[QStringLiteral("multi_station")] = multi;
        o[QStringLiteral("comm_failed")] = info_.commFailed;
        o[QStringLiteral("units")] = list;
        printJson(o);
    } else {
        printOut(QStringLiteral("line: %1, %2 station%3, driver commFailed=%4, %5 exchanges")
                     .arg(lineName())
                     .arg(multi ? QStringLiteral("multi") : QStringLiteral("single"))
                     .arg(multi ? QStringLiteral("s") : QString())
                     .arg(info_.commFailed)
                     .arg(stats.exchanges()));
    }
    return allOk ? 0 : 1;
}

} // namespace host
