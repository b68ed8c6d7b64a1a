// One run of cpmlink-host: the operands, the driver, the line and the command's display.
#ifndef CPMLINK_HOST_SESSION_H
#define CPMLINK_HOST_SESSION_H

#include "address.h"
#include "driver_loader.h"
#include "link_worker.h"
#include "operator_line.h"
#include "options.h"
#include "settings.h"
#include "simulator.h"

#include <cpmlink/records.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>

class QSocketNotifier;

namespace host {

class Session : public QObject {
    Q_OBJECT

public:
    explicit Session(const HostOptions &options);
    ~Session() override;

    // Runs the command to its end; the exit code (0 ok, 1 runtime failure, 2 usage error).
    int run();

private:
    // A write operand: where, and the bytes for SetRegisterData (address.elements() elements).
    struct WriteItem {
        OperatorAddress address;
        QByteArray bytes;
    };

    int parseOperands();
    int openLine();
    void queueReads(const QList<OperatorAddress> &addresses, const QList<int> &requestIds);
    VarInfo onceReadVar(const OperatorAddress &address, int requestId) const;
    // watch: the requests typed on stdin, one at a time (session_input.cpp).
    void startInput();
    void readInput();
    void serveInput();
    // After the loop has stopped: the typed requests that did not end are reported as such.
    void endInput();
    void submitTyped(const OperatorItem &item);
    void reportTyped(const PendingOp &op);
    void printTyped(const QString &text, const QJsonObject &event);
    // The units that are parked, for the displays: {"unit":N,"until_t":S,"parks_in_row":N}.
    QJsonArray parkedJson() const;
    QString parkedText() const;
    void queueWrites();
    void checkDone();
    void finish(int code);
    void refreshWatch(bool final);
    QList<ShownVariable> shownVariables() const;
    // The address's bytes from the driver's image, as GetRegisterData gives them.
    QByteArray readBytes(const OperatorAddress &address) const;
    QList<ShownValue> readValues(const OperatorAddress &address) const;
    // A one-shot read of the address as shown: its values from the image when it succeeded.
    ShownVariable shownRead(const OperatorAddress &address, bool ok) const;
    // Why a request counts as failed: its own reason once it has ended, else why the run ended.
    QString failureReason(const PendingOp *op) const;
    int reportRead();
    int reportWrite();
    int reportStatus();
    int watchExitCode() const;
    void note(const QString &text) const;
    // The line went down or came back: an event (a JSON event under --json) and a refresh.
    void reportLine();
    QString lineName() const;
    int unitFor(const OperatorAddress &a) const { return unitOf(a, line_); }
    int stationFor(const OperatorAddress &a) const { return stationCode(unitFor(a)); }

    const HostOptions options_;
    QElapsedTimer clock_;
    QList<OperatorAddress> addresses_; // watch, read and status: the variables
    QList<WriteItem> writes_;
    LineSettings line_;

    DriverLibrary driver_;
    Simulator simulator_;
    ComInfo info_;
    QList<ReadVarDef> defs_;
    std::unique_ptr<LinkWorker> worker_;

    QTimer ticker_;
    bool finished_ = false;
    int exitCode_ = 0;
    bool verifying_ = false;
    bool terminal_ = false;
    int tableLines_ = 0;
    qint64 lastRefreshMs_ = -1;
    qint64 cyclesSeen_ = 0;
    QString endReason_;  // why the run ended before the command was complete
    bool lineUp_ = true; // as last reported
    int outagesReported_ = 0;
    qint64 downMsReported_ = 0; // the line's time down when it was last reported back

    std::unique_ptr<QSocketNotifier> input_;
    QByteArray inputBuffer_;    // typed text not yet ended by a newline
    QList<OperatorItem> typed_; // typed requests waiting for the one on the line to end
    OperatorItem current_;      // the typed request on the line, while currentId_ != 0
    int currentId_ = 0;
    int typedCount_ = 0;
};

} // namespace host

#endif
