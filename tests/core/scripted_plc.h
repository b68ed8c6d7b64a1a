// A Host Link line played by the tests: units that read the command frames the driver sends,
// answer them from a little memory of their own with correct replies, and misbehave on command.
//
// The units follow the notes on real C-series units where the driver depends on it: a unit
// answers only frames with its own unit number, starts in RUN and refuses writes there with end
// code 01 until "SC02" has switched it to MONITOR, answers a wrong FCS with end code 13 and an
// address past its memory with 15. Binary frames are answered in the Host Link reply form of the
// same read or write.
#ifndef CPMLINK_TESTS_CORE_SCRIPTED_PLC_H
#define CPMLINK_TESTS_CORE_SCRIPTED_PLC_H

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace plc {

// How one answer goes wrong.
enum class Fault {
    None,
    BadFcs,       // the FCS characters name another value
    LowercaseFcs, // the right FCS in lowercase hexadecimal
    ExtraByte,    // one data character too many, with an FCS that fits it
    Truncated,    // "*" and CR lost on the line
    Silent,       // nothing comes back
    EndCode,      // the unit refuses the command: `errorEndCode` and no data
};

// The XOR of every byte, as two uppercase hexadecimal characters; the unit's own FCS.
QByteArray fcsOf(const QByteArray &bytes);

class Unit {
public:
    static constexpr int kWords = 10000; // words 0-9999 of every area, flags 0-9999

    explicit Unit(int number) : number_(number) {}

    // Memory by the area letter of the headers: 'R' IR/SR, 'H' HR, 'L' LR, 'J' AR, 'D' DM,
    // 'C' timer/counter present values. The completion flags ("RG", "WG") are apart.
    uint16_t word(char area, int n) const;
    void setWord(char area, int n, uint16_t value);
    bool flag(int tc) const { return flags_.at(static_cast<size_t>(tc)); }
    void setFlag(int tc, bool on) { flags_.at(static_cast<size_t>(tc)) = on; }

    // The next `times` answers go wrong in this way (after any faults already queued).
    void failNext(Fault f, int times = 1);
    bool silent = false;            // never answers: a unit that is off the line
    bool refuseModeChange = false;  // answers "SC" with `errorEndCode`
    QByteArray errorEndCode = "14"; // format error: what a refusing unit answers

    // The reply to one frame addressed to this unit; empty when it sends nothing back.
    QByteArray answer(const QByteArray &frame);

    QList<QByteArray> received; // every frame addressed to the unit, in order
    int modeChanges = 0;        // "SC" commands it carried out
    QByteArray mode = "03";     // RUN until switched; "02" MONITOR

private:
    QByteArray hostLinkAnswer(const QByteArray &frame, Fault fault);
    QByteArray binaryAnswer(const QByteArray &frame, Fault fault);
    QByteArray reply(const QByteArray &header, const QByteArray &endCode,
                     const QByteArray &data = QByteArray()) const;
    QByteArray readWords(char area, int address, int count) const;
    QByteArray readFlags(int tc, int count) const;
    static QByteArray spoil(QByteArray reply, Fault fault);

    int number_;
    std::map<char, std::vector<uint16_t>> words_;
    std::vector<bool> flags_ = std::vector<bool>(kWords, false);
    std::deque<Fault> faults_;
};

// Several units on one line; the one a frame addresses answers it.
class Line {
public:
    Line() = default;
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;

    Unit &add(int number);
    Unit &unit(int number) { return *units_.at(number); }
    // The unit number a frame addresses: Host Link "@uu", or byte 4 of a binary frame.
    static int addressee(const QByteArray &frame);
    // Puts a frame on the line; returns the reply of its unit, or empty when none answers.
    QByteArray transact(const QByteArray &frame);

private:
    std::map<int, std::unique_ptr<Unit>> units_;
};

} // namespace plc

#endif
