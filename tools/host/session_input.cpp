// watch: requests the operator types on stdin while the values are shown, and the parked units
// in the displays. One typed request is on the line at a time: the driver's write queue is then
// empty when a write is queued, so the requests it grows by are that write's own.
#include "session.h"

#include "result_codes.h"

#include <QJsonDocument>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace host {

namespace {

constexpr int kTypedIdBase = 4000;
constexpr int kMaxTypedWaiting = 64; // typed requests held while one is on the line
constexpr int kMaxLineBytes = 4096;  // a longer line is no request: it is dropped whole

} // namespace

void Session::startInput() {
    // A watch run in the background of a shell must not be stopped for reading its terminal:
    // the read fails instead, and typed requests are off for the run.
    std::signal(SIGTTIN, SIG_IGN);
    input_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(input_.get(), &QSocketNotifier::activated, this, [this] { readInput(); });
}

void Session::readInput() {
    char buf[1024];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) {
        return;
    }
    if (n <= 0) {
        input_->setEnabled(false); // end of input (or none to be had): watch goes on
        return;
    }
    inputBuffer_.append(buf, int(n));
    for (int nl = inputBuffer_.indexOf('\n'); nl >= 0; nl = inputBuffer_.indexOf('\n')) {
        const QString line = QString::fromLocal8Bit(inputBuffer_.left(nl));
        inputBuffer_.remove(0, nl + 1);
        const OperatorItem item = parseOperatorLine(line, options_.wordOrder);
        if (item.blank) {
            continue;
        }
        if (!item.error.isEmpty()) {
            QJsonObject o;
            o[QStringLiteral("event")] = QStringLiteral("input");
            o[QStringLiteral("ok")] = false;
            o[QStringLiteral("error")] = item.error;
            printTyped(QStringLiteral("cpmlink-host: %1").arg(item.error), o);
        } else if (typed_.size() >= kMaxTypedWaiting) {
            QJsonObject o;
            o[QStringLiteral("event")] = QStringLiteral("input");
            o[QStringLiteral("ok")] = false;
            o[QStringLiteral("error")] = QStringLiteral("%1: not taken: %2 requests already wait")
                                             .arg(item.address.label)
                                             .arg(kMaxTypedWaiting);
            printTyped(
                QStringLiteral("cpmlink-host: %1").arg(o.value(QStringLiteral("error")).toString()),
                o);
        } else {
            typed_.append(item);
        }
    }
    if (inputBuffer_.size() > kMaxLineBytes) {
        inputBuffer_.clear();
        QJsonObject o;
        o[QStringLiteral("event")] = QStringLiteral("input");
        o[QStringLiteral("ok")] = false;
        o[QStringLiteral("error")] =
            QStringLiteral("a typed line longer than %1 bytes was dropped").arg(kMaxLineBytes);
        printTyped(
            QStringLiteral("cpmlink-host: %1").arg(o.value(QStringLiteral("error")).toString()), o);
    }
    serveInput();
}

void Session::serveInput() {
    if (!worker_) {
        return;
    }
    if (currentId_ != 0) {
        const QList<PendingOp> ops = worker_->ops();
        for (const PendingOp &op : ops) {
            if (op.requestId == currentId_ && op.resolved) {
                reportTyped(op);
                currentId_ = 0;
            }
        }
    }
    while (currentId_ == 0 && !typed_.isEmpty()) {
        submitTyped(typed_.takeFirst());
    }
}

void Session::endInput() {
    serveInput(); // one that ended with the last exchange is reported as it ended
    if (currentId_ != 0) {
        bool taken = false;
        for (const PendingOp &o : worker_->ops()) {
            taken = taken || o.requestId == currentId_;
        }
        PendingOp op;
        op.requestId = currentId_;
        op.kind = current_.write ? OpKind::Write : OpKind::OnceRead;
        op.resolved = true;
        op.reason = !taken ? QStringLiteral("not sent: the watch ended")
                    : current_.write
                        ? QStringLiteral("not confirmed: the watch ended before the PLC had "
                                         "answered every part of it")
                        : QStringLiteral("the watch ended before it was read");
        reportTyped(op);
        currentId_ = 0;
    }
    for (const OperatorItem &item : typed_) {
        current_ = item;
        PendingOp op;
        op.kind = item.write ? OpKind::Write : OpKind::OnceRead;
        op.resolved = true;
        op.reason = QStringLiteral("not sent: the watch ended");
        reportTyped(op);
    }
    typed_.clear();
}

void Session::submitTyped(const OperatorItem &item) {
    const int unit = unitFor(item.address);
    PendingOp op;
    op.requestId = kTypedIdBase + typedCount_++;
    op.kind = item.write ? OpKind::Write : OpKind::OnceRead;
    op.station = stationCode(unit);
    if (!line_.units.contains(unit)) {
        // In single-station mode the driver would send it to the watched unit instead.
        op.resolved = true;
        op.reason = QStringLiteral("unit %1 is not one of the watched units").arg(unit);
        reportTyped(op);
        return;
    }
    current_ = item;
    currentId_ = op.requestId;
    const DriverApi api = driver_.api();
    if (!item.write) {
        VarInfo var = onceReadVar(item.address, op.requestId);
        worker_->submit(op, [api, var]() mutable { return api.AddListOnceReadVar(&var, 0); });
        return;
    }
    QString aux = item.address.label;
    QString text = item.address.driverText();
    QByteArray values = item.bytes;
    const int areaType = item.address.areaType;
    const int elements = item.address.elements();
    const int station = op.station;
    const int id = op.requestId;
    if (options_.writeMode != 2) {
        // Only the driver's image takes it; nothing goes on the line.
        op.resolved = true;
        op.ok = api.SetRegisterData(&aux, areaType, &text, station, &values, elements, id, 0) != 0;
        op.reason = op.ok ? QString() : QStringLiteral("the driver refused the address");
        currentId_ = 0;
        reportTyped(op);
        return;
    }
    worker_->submit(op, [=]() mutable {
        return api.SetRegisterData(&aux, areaType, &text, station, &values, elements, id, 0);
    });
}

void Session::reportTyped(const PendingOp &op) {
    const OperatorAddress &a = current_.address;
    const bool ok = op.resolved && op.ok;
    QJsonObject o;
    o[QStringLiteral("t")] = clock_.elapsed() / 1000.0;
    o[QStringLiteral("ok")] = ok;
    if (op.kind == OpKind::Write) {
        o[QStringLiteral("event")] = QStringLiteral("write");
        QJsonObject results;
        results[a.label] = ok ? QStringLiteral("ok") : op.reason;
        o[QStringLiteral("results")] = results;
        printTyped(ok ? QStringLiteral("%1: written").arg(a.label)
                      : QStringLiteral("%1: write failed: %2").arg(a.label, op.reason),
                   o);
        return;
    }
    o[QStringLiteral("event")] = QStringLiteral("read");
    QJsonObject values;
    QJsonObject errors;
    const ShownVariable v = shownRead(a, ok);
    if (ok) {
        values[a.label] = valueJson(v);
    } else {
        errors[a.label] = op.reason;
    }
    o[QStringLiteral("values")] = values;
    o[QStringLiteral("errors")] = errors;
    printTyped(ok ? QStringLiteral("%1 = %2").arg(a.label, valueText(v))
                  : QStringLiteral("%1: read failed: %2").arg(a.label, op.reason),
               o);
}

void Session::printTyped(const QString &text, const QJsonObject &event) {
    if (options_.json) {
        std::fputs(QJsonDocument(event).toJson(QJsonDocument::Compact).constData(), stdout);
    } else {
        std::fputs(text.toLocal8Bit().constData(), stdout);
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
    tableLines_ = 0; // the live table is drawn afresh below the line
}

QJsonArray Session::parkedJson() const {
    QJsonArray list;
    const QMap<int, UnitState> units = worker_->units();
    for (auto it = units.begin(); it != units.end(); ++it) {
        if (it->parked) {
            QJsonObject o;
            o[QStringLiteral("unit")] = it.key();
            o[QStringLiteral("until_t")] = it->parkedUntilMs / 1000.0;
            o[QStringLiteral("parks_in_row")] = it->parksInRow;
            list.append(o);
        }
    }
    return list;
}

QString Session::parkedText() const {
    QString text;
    const QMap<int, UnitState> units = worker_->units();
    for (auto it = units.begin(); it != units.end(); ++it) {
        if (it->parked) {
            text += QStringLiteral(" parked=%1(until t=%2)")
                        .arg(it.key())
                        .arg(it->parkedUntilMs / 1000.0, 0, 'f', 1);
        }
    }
    return text;
}

} // namespace host
