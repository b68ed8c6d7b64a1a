// Up to 64 calls, each picked by one input byte: the queue and data entry points with fuzzed
// arguments (raw area types, counts, stations and address texts), settings changed or swapped
// for a second record mid-run, callbacks that queue more work, and exchanges answered well or
// badly. Counts are passed as they come; only the number of elements the host accesses touch
// per input is budgeted, so one input stays a fraction of a second.
#include "harness_host_calls.h"

#include "checks.h"
#include "good_reply.h"
#include "input.h"

#include <cpmlink/driver.h>

#include <QList>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace fuzz {

namespace {

constexpr int kMaxCalls = 64;
// Elements that host accesses may touch per input. A queued write or one-shot block costs
// more, as each is compared with the queue it joins (up to 1024 entries).
constexpr long long kElementBudget = 1 << 17;
// At this price the whole budget of 131072 covers 2048 queued elements.
constexpr int kQueuedCost = 64;

// The small range takes in areas that exist as well as numbers just outside them, so both the
// working and the refusing paths are reached often.
int32_t areaTypeArg(Input &in) {
    const uint8_t sel = in.byte();
    return sel < 224 ? static_cast<int32_t>(sel % 19) - 3 : in.anyInt(); // mostly -3 .. 15
}

// Half the stations lie in 0 to 3, so that separate requests often meet on the same unit; the rest
// are any integer.
int32_t stationArg(Input &in) {
    return in.flag() ? in.byte() % 4 : in.anyInt();
}

// Counts are passed raw, but mostly small: a large one costs its length in every reply and
// image access, and the limits it reaches lie at a few far values the edges cover.
int32_t countArg(Input &in) {
    return in.flag() ? in.byte() % 64 : in.anyInt();
}

// The length is independent of the count used with it, so calls often supply fewer values than
// elements, or none.
QByteArray valuesArg(Input &in) {
    QByteArray v = in.bytes(24);
    if (in.flag()) {
        for (char &c : v)
            c = static_cast<char>(c & 1); // bit and flag values, mostly
    }
    return v;
}

// Builds a request that need not be consistent: the numeric address is drawn apart from the
// address text, and count, station and area may be out of range. The order in which fields draw
// from the input is part of the meaning of a saved input, so reordering them changes what it
// replays.
VarInfo requestArg(Input &in, const ComInfo &s) {
    VarInfo v;
    v.requestId = in.flag() ? in.byte() % 16 : in.anyInt();
    v.requestSub = in.byte() % 4 - 1;
    v.direction = in.pick(8) == 0 ? in.anyInt() : in.byte() & 1;
    v.binaryMode = s.binaryMode;
    // One request in four draws its own tag from 0 to 2, which may differ from the current one, so
    // entries of several configurations can share a queue.
    v.configTag = in.pick(4) == 0 ? in.byte() % 3 : s.configTag;
    v.areaType = areaTypeArg(in);
    v.addressText = in.addressText(v.areaType);
    v.auxText = in.flag() ? QStringLiteral("aux") : QString();
    v.address = in.flag() ? in.u16() % 10000 : in.anyInt();
    v.station = stationArg(in);
    v.count = countArg(in);
    v.bitWriteMark = in.pick(4) == 0 ? -1 : 0;
    v.hostWord = in.pick(4) == 0 ? in.i32() : 0;
    v.data = valuesArg(in);
    return v;
}

// Fills the settings a host controls. The retry count is cleared together with the new limit, as
// in changeSetting, so a count from an earlier limit is not carried along.
void settingsArg(Input &in, ComInfo &s) {
    s.blockSize = in.flag() ? 1 + in.byte() % 30 : in.anyInt();
    s.defaultStation = stationArg(in);
    s.retryLimit = in.flag() ? in.byte() % 4 : in.anyInt();
    s.retryCount = 0;
    s.multiStation = in.byte() % 3 == 0 ? 1 : 0;
    s.binaryMode = in.byte() % 5 == 0 ? 1 : 0;
    s.configTag = in.byte() % 3;
    // Mode 2 makes SetRegisterData queue its writes; with any other value it stores straight into
    // the image. Half the draws are therefore fixed at 2.
    s.writeMode = in.flag() ? 2 : in.anyInt();
    s.notifyArg = in.byte();
}

// One fuzz run: a checked driver, two settings records it can be switched between, and work kept
// ready for the callback to queue. The registered callback captures `this`, so the object must
// stay where it was built.
class HostCalls {
public:
    HostCalls(Input &in, const ComInfo &settings, const ComInfo &second)
        : in(in), other(second), c(settings) {
        // Requests the callback queues when a notice arrives, prepared before the run.
        for (int i = in.byte() % 3; i > 0; --i)
            hooked.push_back(requestArg(in, settings));
        // The callback may make at most two direct register writes, after the prepared requests
        // are used up, so the work it adds is finite.
        hookedSets = in.byte() % 3;
        c.onNotice = [this] { onNotice(); };
    }

    // After each call the invariants are checked first, and then awaited reports that the call
    // made impossible are dropped, for instance by a new configTag or a removed callback. The
    // check after the loop also covers a run whose input was used up by the setup, when no call is
    // made at all.
    const char *run() {
        for (int call = 0; call < kMaxCalls && !in.exhausted(); ++call) {
            FUZZ_TRY(oneCall());
            FUZZ_TRY(c.invariants());
            c.forgetUnreportable();
        }
        FUZZ_TRY(c.invariants());
        return drainQueues(c, in);
    }

private:
    // Asks the driver each time, because switchRecord may have put the other record in use.
    ComInfo &settings() { return *c.d.settings(); }

    // A cost that does not fit is refused whole and the budget is left alone, so a cheaper call
    // can still go ahead later.
    bool spend(long long elements) {
        if (elements > budget)
            return false;
        budget -= elements;
        return true;
    }

    // Runs inside a driver call. The request is copied and removed before the driver is called
    // again, so a notice raised during that call cannot queue the same request twice.
    void onNotice() {
        if (!hooked.empty()) {
            VarInfo v = hooked.back();
            hooked.pop_back();
            // The lowest bit of requestSub serves as the mode: -1 gives 1, while 0 and 2 give 0.
            // Every direction other than 1 goes to the one-shot reads, including values that are
            // neither read nor write.
            if (v.direction == 1)
                c.d.AddListWriteVar(v, v.requestSub & 1);
            else
                c.addOnceRead(v, v.requestSub & 1);
            c.queuedByCallback = true;
        } else if (hookedSets > 0) {
            --hookedSets;
            const QString addr = QStringLiteral("100");
            c.d.SetRegisterData(QString(), 10, addr, 0, QByteArray(4, '\1'), 2, 5, 0);
            c.queuedByCallback = true;
        }
    }

    // Swaps the driver between its first record and `other`, or passes null, which must leave the
    // current record in use.
    const char *switchRecord() {
        ComInfo *now = c.d.settings();
        if (in.pick(8) == 0) {
            FUZZ_CHECK(c.d.SetComInfo(nullptr) == nullptr && c.d.settings() == now,
                       "SetComInfo(null) changed the record in use");
            return nullptr;
        }
        ComInfo *next = now == &c.info ? &other : &c.info;
        // Taken from the old record before the switch, as the new one must then show the same
        // value.
        const int32_t failed = now->commFailed;
        FUZZ_CHECK(c.d.SetComInfo(next) == next, "SetComInfo did not return its record");
        FUZZ_CHECK(c.d.settings() == next && next->reserved == 0 && next->commFailed == failed,
                   "SetComInfo did not carry commFailed over to the new record");
        return nullptr;
    }

    // Edits the record in place, without telling the driver. This can fall between a frame and its
    // reply, since oneCall may leave a frame unanswered.
    void changeSetting() {
        ComInfo &s = settings();
        switch (in.pick(8)) {
        case 0:
            // Unlike the starting settings, the small range here includes a block size of 0.
            s.blockSize = in.flag() ? in.byte() % 31 : in.anyInt();
            break;
        case 1:
            s.multiStation = in.flag() ? 1 : 0;
            break;
        case 2:
            s.binaryMode = in.flag() ? 1 : 0;
            break;
        case 3:
            s.writeMode = in.flag() ? 2 : in.anyInt();
            break;
        case 4:
            // Requests queued under the former tag stay queued, but their reports are no longer
            // awaited once run() has called forgetUnreportable.
            s.configTag = in.byte() % 3;
            break;
        case 5:
            s.defaultStation = stationArg(in);
            break;
        case 6:
            // The host sets a new limit and clears the count with it.
            s.retryLimit = in.flag() ? in.byte() % 4 : in.anyInt();
            s.retryCount = 0;
            break;
        default:
            s.notifyArg = in.byte();
            break;
        }
    }

    const char *readListCall() {
        if (budget <= 0)
            return nullptr;
        const int n = in.byte() % 7;
        // Sized once and never grown, so the pointers collected in the list stay valid throughout
        // the call.
        std::vector<ReadVarDef> defs(static_cast<size_t>(n));
        QList<ReadVarDef *> list;
        for (ReadVarDef &def : defs) {
            const uint8_t area = in.byte();
            def.areaType = area < 240 ? area % 12 : area;
            def.station = in.byte() % 4;
            def.addressText = in.addressText(def.areaType);
            def.length = in.flag() ? in.byte() % 64 : in.anyInt();
            // Some entries are null, which the driver has to tolerate in a list.
            list.append(in.pick(16) == 0 ? nullptr : &def);
        }
        const int got = c.d.ReCreatReadVarList(list);
        // The length is known only after the call, so this may push the budget below zero. From
        // then on no further list is built and spend() refuses any positive cost.
        budget -= 4LL * got; // a long list costs its length again at every rebuild
        FUZZ_CHECK(got == c.d.readList.size() && (n > 0 || got == 0),
                   "ReCreatReadVarList did not return the size of the list it made");
        return nullptr;
    }

    // Works out from the arguments what the call must do and compares: a refusal, a store that can
    // be read back, or a queued write.
    const char *setRegisterData() {
        const int32_t areaType = areaTypeArg(in);
        QString addr = in.addressText(areaType);
        const int32_t station = stationArg(in);
        const QByteArray values = valuesArg(in);
        const int32_t count = countArg(in);
        const int32_t id = in.byte() % 16, sub = in.byte() % 3;
        const ComInfo &s = settings();
        const bool queued = s.writeMode == 2;
        // Only counts that can touch elements are charged. A queued write of 100 elements costs
        // 6400, the same write into the image 100. Counts above 65536 have to be refused, so they
        // cost nothing.
        if (count > 0 && count <= 65536 &&
            !spend(static_cast<long long>(count) * (queued ? kQueuedCost : 1)))
            return nullptr;
        // The text is converted here as well, to learn whether the call must refuse it and at
        // which element a read-back has to start.
        const int address = PLCAddressChangeIntef(areaType, &addr);
        const int writes = c.d.writeList.size();
        const int got =
            c.d.SetRegisterData(QString(), areaType, addr, station, values, count, id, sub);
        // A refusal must show in both ways: a result of 0 and a write queue of unchanged size.
        if (address < 0 || count > 65536) {
            FUZZ_CHECK(got == 0 && c.d.writeList.size() == writes,
                       "SetRegisterData took an access it must refuse");
            return nullptr;
        }
        if (!queued) {
            FUZZ_CHECK(got == 1, "SetRegisterData did not store into the image");
            // The comparison below describes the plain image alone, so it is skipped in
            // multi-station mode and where nothing can have been stored.
            if (s.multiStation != 0 || !knownArea(areaType) || count <= 0)
                return nullptr;
            // The plain image holds what was stored: a byte per bit or flag (1 sets, any
            // other value clears), two per word, low byte first; elements without data stay.
            const Kind kind = area(areaType).kind;
            // One expected value per element, with -1 where the data ran out. Three words with
            // five bytes of data give two values and one -1, because the last word lacks its high
            // byte.
            std::vector<int> want;
            for (int i = 0; i < count; ++i) {
                if (kind == Kind::Words)
                    want.push_back(2 * i + 1 < values.size()
                                       ? static_cast<uint8_t>(values[2 * i]) |
                                             (static_cast<uint8_t>(values[2 * i + 1]) << 8)
                                       : -1);
                else
                    want.push_back(i < values.size() ? (values[i] == 1 ? 1 : 0) : -1);
            }
            // Reading back touches the elements a second time, so they are charged again.
            if (!spend(count))
                return nullptr;
            return expectImage(c, areaType, address, station, want,
                               "GetRegisterData does not give back what SetRegisterData stored");
        }
        if (!knownArea(areaType) || count <= 0)
            FUZZ_CHECK(got == 0 && c.d.writeList.size() == writes,
                       "SetRegisterData queued a write of no area or no element");
        return nullptr;
    }

    const char *getRegisterData() {
        const int32_t areaType = areaTypeArg(in);
        QString addr = in.addressText(areaType);
        const int32_t station = stationArg(in);
        const int32_t count = countArg(in);
        // The output starts with up to eight fuzzed bytes, so a stray write into it can be
        // noticed.
        QByteArray out = in.bytes(8);
        const QByteArray before = out;
        if (count > 0 && count <= 65536 && !spend(count))
            return nullptr;
        const int address = PLCAddressChangeIntef(areaType, &addr);
        const int got = c.d.GetRegisterData(areaType, addr, station, out, count);
        if (address < 0 || count > 65536) {
            FUZZ_CHECK(got == 0 && out == before, "GetRegisterData took an access it must refuse");
            return nullptr;
        }
        FUZZ_CHECK(got == 1, "GetRegisterData refused an access it can make");
        if (!knownArea(areaType) || count <= 0) {
            FUZZ_CHECK(out == before, "GetRegisterData wrote for no area or no element");
            return nullptr;
        }
        const Kind kind = area(areaType).kind;
        // Cannot overflow, since counts above 65536 have returned by now.
        const int bytes = kind == Kind::Words ? 2 * count : count;
        // The output may grow but not shrink. Two words read into eight bytes fill the first four,
        // and the last four must be as before.
        FUZZ_CHECK(out.size() == std::max(bytes, before.size()) &&
                       out.mid(bytes) == before.mid(bytes),
                   "GetRegisterData changed the output past the elements it read");
        if (settings().multiStation != 0)
            return nullptr;
        // Elements the plain image cannot hold read as zeros.
        const char *o = out.constData();
        for (int i = 0; i < count; ++i) {
            // The address may be close to INT_MAX, so the sum is made in 64 bits.
            const long long e = static_cast<long long>(address) + i;
            // Converts an element to its place in the image: bit 35 lies in word 2, flag 35 in
            // byte 4, and a word is its own index.
            const long long index = kind == Kind::Bits ? e / 16 : kind == Kind::Flags ? e / 8 : e;
            if (index < plainImageSize(areaType))
                continue;
            FUZZ_CHECK(o[kind == Kind::Words ? 2 * i : i] == 0 &&
                           (kind != Kind::Words || o[2 * i + 1] == 0),
                       "an element outside the image did not read as zero");
        }
        return nullptr;
    }

    // Calls with a simple fixed result. The default branch takes two of the four picks, so address
    // conversion is tried more often than the others.
    const char *smallCalls() {
        switch (in.pick(4)) {
        case 0: {
            const int a = in.anyInt(), b = in.anyInt(), v = in.anyInt();
            FUZZ_CHECK(c.d.FlashLocalRegister(a, b, v) == v, "FlashLocalRegister did not return c");
            FUZZ_CHECK(c.d.QueryFinishFlag() == 1, "QueryFinishFlag did not return 1");
            return nullptr;
        }
        case 1: {
            const bool on = in.pick(4) != 0;
            const int context = in.anyInt();
            const int got =
                c.d.RegistCallBackFuncIntf(on ? c.callbackFunction() : nullptr, context);
            // Must follow each registration, because forgetUnreportable uses it to decide whether
            // a report can still come.
            c.callbackOn = on;
            FUZZ_CHECK(got == context, "RegistCallBackFuncIntf did not return its context");
            return nullptr;
        }
        default: {
            const int32_t areaType = areaTypeArg(in);
            QString text = in.addressText(areaType);
            FUZZ_CHECK(PLCAddressChangeIntef(areaType, nullptr) == -1,
                       "PLCAddressChangeIntef without a text did not return -1");
            const int a = PLCAddressChangeIntef(areaType, &text);
            // Areas 0 to 3 need a "." in the text, so without one the conversion has to fail.
            if (areaType >= 0 && areaType <= 3 && !text.contains(QLatin1Char('.')))
                FUZZ_CHECK(a == -1, "a bit address without a separator was converted");
            return nullptr;
        }
        }
    }

    // Exchanges with good replies only, so queues move on.
    const char *drive() {
        // One to six exchanges, ended early when the driver has no frame to send.
        for (int k = 1 + in.byte() % 6; k > 0; --k) {
            SendFrame *f = nullptr;
            FUZZ_TRY(c.communicate(f));
            if (!f)
                return nullptr;
            // Has to be read after communicate() and before exchange(), while it still describes
            // the frame being answered.
            const bool modeChange = c.d.modeChangeUnit != Omron_C_CPM_Series::kNoUnit;
            const GoodReply r = goodReply(*f, modeChange, c.binaryInFlight, in);
            int32_t code = 0;
            FUZZ_TRY(c.exchange(&r.bytes, r.bytes.size(), code));
        }
        return nullptr;
    }

    // Makes one call and returns the first broken rule. Picks 11 to 15 all lead to exchangeOnce,
    // so nearly a third of the choices move the line along with replies that may be bad.
    const char *oneCall() {
        // The order follows the cases of the switch below and is used only for the trace; a change
        // to one needs the same change to the other.
        static const char *const kNames[] = {
            "SetComInfo",      "settings",           "AddListReadVar",  "ReCreatReadVarList",
            "AddListWriteVar", "AddListOnceReadVar", "SetRegisterData", "GetRegisterData",
            "small calls",     "ComCommunication",   "good exchanges",  "exchange",
            "exchange",        "exchange",           "exchange",        "exchange"};
        const int call = in.pick(16);
        if (FILE *out = CheckedDriver::trace())
            std::fprintf(out, "call %s\n", kNames[call]);
        switch (call) {
        case 0:
            return switchRecord();
        case 1:
            changeSetting();
            return nullptr;
        case 2: {
            const VarInfo v = requestArg(in, settings());
            const int got = c.d.AddListReadVar(v);
            FUZZ_CHECK(got == c.d.readList.size(), "AddListReadVar did not return the list size");
            return nullptr;
        }
        case 3:
            return readListCall();
        case 4: {
            const VarInfo v = requestArg(in, settings());
            const int before = c.d.writeList.size();
            const int got = c.d.AddListWriteVar(v, in.byte() % 3);
            FUZZ_CHECK(got == c.d.writeList.size(),
                       "AddListWriteVar did not return the queue size");
            // Only a negative extent is sure to leave the queue as it was; other requests are held
            // to the returned size alone.
            if (v.count < 0)
                FUZZ_CHECK(got == before, "a write of negative extent was queued");
            return nullptr;
        }
        case 5: {
            VarInfo v = requestArg(in, settings());
            const int mode = in.byte() % 3;
            // Mode 1 appends the request as given, so it is not charged. Otherwise the count is
            // capped at 1024 before the multiplication, which keeps the product at 65536 or less,
            // half the budget.
            if (mode != 1 && v.count > 0 && !spend(std::min(v.count, 1024) * kQueuedCost))
                return nullptr;
            // The call goes through the checked driver so that an accepted request joins `awaited`
            // and drainQueues can insist on its report.
            const int got = c.addOnceRead(v, mode);
            FUZZ_CHECK(got == 0 || got == c.d.onceReadList.size(),
                       "AddListOnceReadVar did not return the queue size or 0");
            return nullptr;
        }
        case 6:
            return setRegisterData();
        case 7:
            return getRegisterData();
        case 8:
            return smallCalls();
        case 9: {
            // The frame goes out, and host calls may come before its reply.
            SendFrame *f = nullptr;
            return c.communicate(f);
        }
        case 10:
            return drive();
        default: {
            Exchange x;
            return exchangeOnce(c, in, x);
        }
        }
    }

    Input &in;
    // Declared before `c` and so destroyed after it: the driver may still be using this record
    // when the run ends.
    ComInfo other;
    CheckedDriver c;
    // Used from the back, so the request prepared last is queued first.
    std::vector<VarInfo> hooked;
    int hookedSets = 0;
    long long budget = kElementBudget;
};

} // namespace

// Both records are drawn before the first call, so the opening bytes of an input set up the run
// and the rest drive it. The empty braces give the fields that settingsArg leaves alone a defined
// value, which keeps a replay identical.
const char *runHostCalls(const uint8_t *data, size_t size) {
    Input in(data, size);
    ComInfo first{}, second{};
    settingsArg(in, first);
    settingsArg(in, second);
    HostCalls calls(in, first, second);
    return calls.run();
}

} // namespace fuzz
