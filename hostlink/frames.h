// Host Link command builders. Each is a pure function of the request: it returns the frame with
// the reply it expects; the core appends it to the send list and keeps the frame counters.
#ifndef CPMLINK_HOSTLINK_FRAMES_H
#define CPMLINK_HOSTLINK_FRAMES_H

#include <cpmlink/records.h>

#include "core/request.h"

#include <QByteArray>

#include <cstdint>

namespace hostlink {

// Whether the read request fits a Host Link read command: a known area, a non-negative unit,
// and every four-digit field (first word or TC number, count, flag count) within 0-9999.
bool readFits(const VarInfo &v);
// The same for a write request by its area: word writes, one flag ("WG", value 0 or 1), or one
// bit written through its word.
bool writeFits(const VarInfo &v);

// Word read ("RR" .. "RC") or status read ("RG") of the request, in read units.
SendFrame buildReadFrame(const VarInfo &v);

// Word write of `count` words from `data`, low byte first; missing bytes are sent as zeros.
SendFrame buildWordWriteFrame(const VarInfo &v);
// "WG" of one completion flag.
SendFrame buildTcStatusWriteFrame(const VarInfo &v);

// A single bit is written by reading its word and writing the word back.
struct BitWriteFrames {
    SendFrame readHalf;  // reads word address / 16; its request is marked bitWriteMark -1
    SendFrame writeHalf; // writes that word; data placeholder "0000" until the read is answered
};
BitWriteFrames buildBitWriteFrames(const VarInfo &v);

// The word to write back: `word` with bit (address mod 16) set by a value 1, cleared by 0, and
// left alone for any other value or no value.
uint16_t applyBitWrite(uint16_t word, const VarInfo &bitWrite);
// The write half with the word filled in and its FCS recomputed.
QByteArray completeBitWriteFrame(const QByteArray &writeHalf, uint16_t word);

// "SC02": switch a unit to MONITOR mode, so that it takes writes.
SendFrame buildModeChangeFrame(int station);
// A mode-change reply is taken when it is 11 bytes of "@", anything, end code "00", anything,
// "*", CR. The unit, the header and the FCS are not looked at.
bool acceptModeChangeReply(const QByteArray &reply);

} // namespace hostlink

#endif
