// The driver of DriverFixture on a line of scripted units: the host's loop played one round at
// a time, and the requests a host would queue.
#ifndef CPMLINK_TESTS_CORE_EXCHANGE_FIXTURE_H
#define CPMLINK_TESTS_CORE_EXCHANGE_FIXTURE_H

#include "scripted_plc.h"
#include "support/fixture.h"

#include <QByteArray>

#include <string>
#include <vector>

// One round of the host's loop.
struct Step {
    QByteArray frame; // what ComCommunication handed out; empty when it had nothing
    QByteArray reply; // what came back on the line
    int source = -1;  // comResult.requestSource right after ComCommunication
    int result = -1;  // DataCom's result code; -1 when nothing was sent
    bool sent() const { return !frame.isEmpty(); }
};

class ExchangeFixture : public DriverFixture {
protected:
    ExchangeFixture() { line.add(0); }

    plc::Unit &unit(int number = 0) { return line.unit(number); }

    // Asks for a frame, puts it on the line and hands the answer back with its length.
    Step step() {
        Step s;
        const SendFrame *f = d->ComCommunication();
        s.source = d->comResult.requestSource;
        if (!f)
            return s;
        s.frame = f->frame;
        s.reply = line.transact(f->frame);
        s.result = d->DataCom(&s.reply, s.reply.size())->resultCode;
        return s;
    }
    // Rounds until a call finds nothing to send, at most `limit` of them.
    std::vector<Step> drain(int limit = 200) {
        std::vector<Step> steps;
        for (int i = 0; i < limit; ++i) {
            Step s = step();
            if (!s.sent())
                break;
            steps.push_back(s);
        }
        return steps;
    }
    // Switches a unit to MONITOR through a cyclic read of its own, which then leaves the list;
    // an idle call resets the bursts. Afterwards the unit takes normal commands. Called before
    // anything else is queued.
    void switchUnit(int station) {
        ASSERT_TRUE(d->readList.isEmpty());
        d->AddListReadVar(request(0, 10, 0, 1, station));
        ASSERT_EQ(step().result, 1); // "SC02"
        ASSERT_EQ(step().result, 1); // the read
        d->ReCreatReadVarList({});
        ASSERT_FALSE(step().sent());
        ASSERT_EQ(d->stationModeMap.value(station, -1), 0);
    }

    // A request as a host fills it in, with the settings' tags copied.
    VarInfo request(int direction, int areaType, int address, int count, int station = 0) const {
        VarInfo v;
        v.direction = direction;
        v.binaryMode = info.binaryMode;
        v.configTag = info.configTag;
        v.areaType = areaType;
        v.address = address;
        v.station = station;
        v.count = count;
        return v;
    }
    VarInfo wordWrite(int areaType, int address, const QByteArray &data, int station = 0) const {
        VarInfo v = request(1, areaType, address, data.size() / 2, station);
        v.data = data;
        return v;
    }
    VarInfo bitWrite(int areaType, int bit, char value, int station = 0) const {
        VarInfo v = request(1, areaType, bit, 1, station);
        v.data = QByteArray(1, value);
        return v;
    }
    VarInfo onceRead(int requestId, int requestSub, int areaType, int address, int count,
                     int station = 0) const {
        VarInfo v = request(0, areaType, address, count, station);
        v.requestId = requestId;
        v.requestSub = requestSub;
        return v;
    }

    plc::Line line;
};

#endif
