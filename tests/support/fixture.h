// A driver of its own per test, a settings record, a callback recorder and a PLC played with
// literal frames.
#ifndef CPMLINK_TESTS_FIXTURE_H
#define CPMLINK_TESTS_FIXTURE_H

#include "core/driver.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

// Frames print as text with CR shown, so a failing comparison reads like a line trace.
inline void PrintTo(const QByteArray &bytes, std::ostream *os) {
    *os << '"';
    for (char c : bytes) {
        if (c == '\r')
            *os << "\\r";
        else if (c >= 0x20 && c < 0x7F)
            *os << c;
        else
            *os << "\\x" << std::hex << (static_cast<unsigned>(c) & 0xFF) << std::dec;
    }
    *os << '"';
}
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// Names a parameterised case after the `name` of its table row.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case> &info) {
    return info.param.name;
}

// A reply frame with a correct FCS: "@", unit, header, end code and data, then FCS, "*", CR.
QByteArray replyFrame(const QByteArray &body);

struct Notification {
    int arg, requestId, requestSub, outcome;
    bool operator==(const Notification &o) const {
        return arg == o.arg && requestId == o.requestId && requestSub == o.requestSub &&
               outcome == o.outcome;
    }
};
inline std::ostream &operator<<(std::ostream &os, const Notification &n) {
    return os << "{" << n.arg << ", " << n.requestId << ", " << n.requestSub << ", " << n.outcome
              << "}";
}

// The callback is a plain function: it records into the one recorder of the running test.
class CallbackRecorder {
public:
    static CallbackRecorder *&current() {
        static CallbackRecorder *r = nullptr;
        return r;
    }
    static void callback(int arg, int id, int sub, int outcome) {
        if (CallbackRecorder *r = current()) {
            std::lock_guard<std::mutex> lock(r->mutex);
            r->calls.push_back({arg, id, sub, outcome});
            if (r->onCall)
                r->onCall();
        }
    }
    std::vector<Notification> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    std::function<void()> onCall; // runs inside the callback, e.g. to queue more requests

private:
    std::mutex mutex;
    std::vector<Notification> calls;
};

class DriverFixture : public ::testing::Test {
protected:
    DriverFixture() : d(std::make_unique<Omron_C_CPM_Series>()) {
        info.blockSize = 10;
        info.retryLimit = 3;
        d->SetComInfo(&info);
        CallbackRecorder::current() = &recorder;
        d->RegistCallBackFuncIntf(&CallbackRecorder::callback, 0);
    }
    ~DriverFixture() override { CallbackRecorder::current() = nullptr; }

    // The frame ComCommunication hands out now, or an empty array when there is none.
    QByteArray next() {
        const SendFrame *f = d->ComCommunication();
        return f ? f->frame : QByteArray();
    }
    // Hands the driver a reply (its whole length reported) and returns the result code.
    int exchange(const QByteArray &reply) { return d->DataCom(&reply, reply.size())->resultCode; }
    int exchange(const QByteArray &reply, int reportedLength) {
        return d->DataCom(&reply, reportedLength)->resultCode;
    }

    // Switches `unit` to MONITOR the way a unit does: the driver sends "SC02", the unit agrees.
    void acceptModeChange() {
        const QByteArray f = next();
        ASSERT_EQ(f.mid(3, 4), QByteArray("SC02"));
        ASSERT_EQ(exchange(replyFrame(f.left(3) + "SC00")), 1);
    }

    ComInfo info{};
    std::unique_ptr<Omron_C_CPM_Series> d;
    CallbackRecorder recorder;
};

#endif
