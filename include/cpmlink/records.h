// The records that cross the cpmlink library boundary.
//
// These are memory formats shared with the host: field order and widths are fixed. On a 32-bit
// build the offsets are the classic panel-runtime offsets; on LP64 every field keeps its order
// with natural alignment (each QString / QByteArray is one d-pointer in Qt 5). Both layouts are
// asserted below, so a host that compiles against this header gets the same bytes the driver
// reads.
//
// Which table holds where follows from each target's ABI: every field is a 32-bit integer, a
// byte or one pointer, and no record has a 64-bit member, so only the pointer size tells the
// layouts apart. The 32-bit table holds on i386 (System V i386 ABI: 4-byte int and pointer,
// 4-aligned) and on armhf (ARM EABI, hard float: the same, its 8-byte alignment of 64-bit types
// never comes into play); the LP64 table on x86_64 (System V AMD64) and arm64 (AAPCS64): 4-byte
// int, 8-byte pointer aligned to 8.
#ifndef CPMLINK_RECORDS_H
#define CPMLINK_RECORDS_H

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// The host's communication settings and status for one serial line. Owned by the host, handed to
// the driver with SetComInfo and read and written in place. Bytes 0-15 and 20-23 are the host's.
struct ComInfo {
    int32_t hostWords[4];   // 0: the host's own
    int32_t blockSize;      // 16: largest request in words (flag areas: bytes of eight flags)
    int32_t hostWord20;     // 20: the host's own
    int32_t defaultStation; // 24: unit number of every request when multiStation is 0
    int32_t retryLimit;     // 28: failed exchanges repeated before the driver gives up
    int32_t retryCount;     // 32: driver: failures since the driver last gave up
    int32_t multiStation;   // 36: nonzero: every request carries its own unit, per-unit image
    int32_t commFailed;     // 40: driver: 1 after giving up, 0 after an accepted mode change
    int32_t framesExpected; // 44: driver: frames of the request in progress (1, or 2 for a bit)
    int32_t framesDone;     // 48: driver: frames of that request answered so far
    int32_t reserved;       // 52: driver: set to 0 by SetComInfo
    int32_t binaryMode;     // 56: nonzero: binary frames instead of Host Link
    int32_t configTag;      // 60: copied into every request; picks the reply-handling variant
    int32_t writeMode;      // 64: 2: SetRegisterData queues writes; else it updates the image only
    int32_t cycleDone;      // 68: driver: 1 when every cyclic read has been served once
    int32_t notifyArg;      // 72: first argument of every NotifyCallback call
};

// One request for a range of PLC memory. Requests use the fields up to and including `data`;
// the last three words are filled only in the result record that DataCom returns.
struct VarInfo {
    int32_t requestId = 0;     // host tag, echoed by NotifyCallback
    int32_t requestSub = 0;    // second host tag
    int32_t direction = 0;     // 0 read, 1 write
    int32_t binaryMode = 0;    // copy of ComInfo::binaryMode when the request was made
    int32_t configTag = 0;     // copy of ComInfo::configTag when the request was made
    int32_t resultCode = 0;    // result record only: the outcome of the last DataCom call
    QString auxText;           // a host text carried unchanged
    QString addressText;       // the PLC address as the user wrote it
    int32_t areaType = 0;      // memory area code 0-11
    int32_t address = 0;       // first address, in the unit of the area
    int32_t station = 0;       // PLC unit number
    int32_t count = 0;         // elements: words, bits, or bytes of eight flags
    int32_t bitWriteMark = 0;  // -1 in the read half of a single-bit write
    int32_t hostWord = 0;      // a host word; 0 in driver-made requests, carried into binary frames
    QByteArray data;           // write values: a byte per bit, two per word (low byte first)
    int32_t requestSource = 0; // result record only: 0 cyclic, 1 write, 2 one-shot, 100 none yet
    int32_t writeBurst = 0;    // result record only: writes served in a row
    int32_t onceBurst = 0;     // result record only: one-shot reads served in a row
};

// The outcome record that DataCom returns has the request layout.
using ComResult = VarInfo;

// One frame ready to be sent, with the reply the driver expects for it.
struct SendFrame {
    QByteArray frame;        // the bytes to send
    int32_t frameLength = 0; // bytes in frame
    int32_t replyLength = 0; // exact expected reply length; -1 accepts any length
    int32_t dataOffset = 0;  // position of the reply's data field (7 for reads, else 0)
    int32_t dataLength = 0;  // characters in the reply's data field
    VarInfo request;         // the request the frame serves (result-only words zero)
};

// The host's definition of one displayed variable, passed to ReCreatReadVarList.
struct ReadVarDef {
    uint8_t hostByte0 = 0;
    uint8_t areaType = 0; // memory area code 0-11
    uint8_t station = 0;  // unit number, used in multi-station mode
    uint8_t hostBytes3[5] = {};
    QString addressText; // "word.bit" for the bit areas 0-3, a decimal number otherwise
    QString auxText;     // copied unchanged into every request made from this variable
    int32_t length = 0;  // extent: bits (0-3), flags (4-5) or words (6-11)
};

// The host's notification: notifyArg, requestId, requestSub, outcome (1 done, 2 failed).
typedef void (*NotifyCallback)(int, int, int, int);

static_assert(sizeof(QString) == sizeof(void *), "cpmlink needs Qt 5's one-pointer QString");
static_assert(sizeof(QByteArray) == sizeof(void *), "cpmlink needs Qt 5's one-pointer QByteArray");
// The premises of the tables below: each field aligned to its own size.
static_assert(alignof(int32_t) == 4 && alignof(QString) == sizeof(void *) &&
                  alignof(QByteArray) == sizeof(void *),
              "cpmlink's record layouts need 4-aligned int32_t and pointer-aligned Qt values");

static_assert(sizeof(ComInfo) == 76, "ComInfo layout");
static_assert(offsetof(ComInfo, blockSize) == 16 && offsetof(ComInfo, defaultStation) == 24 &&
                  offsetof(ComInfo, retryLimit) == 28 && offsetof(ComInfo, retryCount) == 32 &&
                  offsetof(ComInfo, multiStation) == 36 && offsetof(ComInfo, commFailed) == 40 &&
                  offsetof(ComInfo, framesExpected) == 44 && offsetof(ComInfo, framesDone) == 48 &&
                  offsetof(ComInfo, reserved) == 52 && offsetof(ComInfo, binaryMode) == 56 &&
                  offsetof(ComInfo, configTag) == 60 && offsetof(ComInfo, writeMode) == 64 &&
                  offsetof(ComInfo, cycleDone) == 68 && offsetof(ComInfo, notifyArg) == 72,
              "ComInfo offsets");

// 32-bit table: i386, armhf. LP64 table: x86_64, arm64.
#if defined(__i386__) || defined(__arm__) ||                                                       \
    (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4)
static_assert(sizeof(VarInfo) == 72 && offsetof(VarInfo, auxText) == 24 &&
                  offsetof(VarInfo, addressText) == 28 && offsetof(VarInfo, areaType) == 32 &&
                  offsetof(VarInfo, address) == 36 && offsetof(VarInfo, station) == 40 &&
                  offsetof(VarInfo, count) == 44 && offsetof(VarInfo, bitWriteMark) == 48 &&
                  offsetof(VarInfo, hostWord) == 52 && offsetof(VarInfo, data) == 56 &&
                  offsetof(VarInfo, requestSource) == 60 && offsetof(VarInfo, writeBurst) == 64 &&
                  offsetof(VarInfo, onceBurst) == 68,
              "VarInfo 32-bit layout");
static_assert(sizeof(SendFrame) == 92 && offsetof(SendFrame, frameLength) == 4 &&
                  offsetof(SendFrame, replyLength) == 8 && offsetof(SendFrame, dataOffset) == 12 &&
                  offsetof(SendFrame, dataLength) == 16 && offsetof(SendFrame, request) == 20,
              "SendFrame 32-bit layout");
static_assert(offsetof(ReadVarDef, areaType) == 1 && offsetof(ReadVarDef, station) == 2 &&
                  offsetof(ReadVarDef, addressText) == 8 && offsetof(ReadVarDef, auxText) == 12 &&
                  offsetof(ReadVarDef, length) == 16,
              "ReadVarDef 32-bit layout");
#else
static_assert(sizeof(VarInfo) == 88 && offsetof(VarInfo, auxText) == 24 &&
                  offsetof(VarInfo, addressText) == 32 && offsetof(VarInfo, areaType) == 40 &&
                  offsetof(VarInfo, address) == 44 && offsetof(VarInfo, station) == 48 &&
                  offsetof(VarInfo, count) == 52 && offsetof(VarInfo, bitWriteMark) == 56 &&
                  offsetof(VarInfo, hostWord) == 60 && offsetof(VarInfo, data) == 64 &&
                  offsetof(VarInfo, requestSource) == 72 && offsetof(VarInfo, writeBurst) == 76 &&
                  offsetof(VarInfo, onceBurst) == 80,
              "VarInfo LP64 layout");
static_assert(sizeof(SendFrame) == 112 && offsetof(SendFrame, frameLength) == 8 &&
                  offsetof(SendFrame, replyLength) == 12 && offsetof(SendFrame, dataOffset) == 16 &&
                  offsetof(SendFrame, dataLength) == 20 && offsetof(SendFrame, request) == 24,
              "SendFrame LP64 layout");
static_assert(offsetof(ReadVarDef, areaType) == 1 && offsetof(ReadVarDef, station) == 2 &&
                  offsetof(ReadVarDef, addressText) == 8 && offsetof(ReadVarDef, auxText) == 16 &&
                  offsetof(ReadVarDef, length) == 24,
              "ReadVarDef LP64 layout");
#endif

#endif // CPMLINK_RECORDS_H
