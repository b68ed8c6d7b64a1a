// Omron_C_CPM_Series: the whole state of one driver, for one serial line.
//
// Every object is a complete, independent driver with its own queues, locks, image and settings
// pointer. The exported entry points forward to the one object created when the library is
// loaded; tests and multi-line hosts may construct more.
#ifndef CPMLINK_CORE_DRIVER_H
#define CPMLINK_CORE_DRIVER_H

#include <cpmlink/driver.h>
#include <cpmlink/records.h>

#include "image/plain_image.h"
#include "image/station_image.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>

class CPMLINK_EXPORT Omron_C_CPM_Series {
public:
    Omron_C_CPM_Series();
    ~Omron_C_CPM_Series();
    Omron_C_CPM_Series(const Omron_C_CPM_Series &) = delete;
    Omron_C_CPM_Series &operator=(const Omron_C_CPM_Series &) = delete;

    // The entry points, by the names the host interface gives them. The exported C functions
    // check their pointers and call these on the load-time object.
    ComInfo *SetComInfo(ComInfo *info);
    int RegistCallBackFuncIntf(NotifyCallback fn, int context);
    int FlashLocalRegister(int a, int b, int c);
    int QueryFinishFlag() const { return 1; }
    int AddListReadVar(const VarInfo &var);
    int ReCreatReadVarList(const QList<ReadVarDef *> &defs);
    int AddListWriteVar(const VarInfo &var, int mode);
    int AddListOnceReadVar(VarInfo &var, int mode);
    int SetRegisterData(const QString &aux, int areaType, const QString &addr, int station,
                        const QByteArray &values, int count, int requestId, int requestSub);
    int GetRegisterData(int areaType, const QString &addr, int station, QByteArray &out, int count);
    SendFrame *ComCommunication();
    ComResult *DataCom(const QByteArray *reply, int replyLen);

    // The settings record, or null before SetComInfo.
    ComInfo *settings() const { return comInfo.load(std::memory_order_acquire); }

    std::atomic<ComInfo *> comInfo{nullptr};
    QList<VarInfo *> readList;        // listLock: cyclic reads, served round-robin from the head
    QList<VarInfo *> writeList;       // listLock: writes; the head is the one being exchanged
    QList<VarInfo *> onceReadList;    // listLock: one-shot reads
    QList<SendFrame *> sendList;      // communication thread: built frames; the head is in flight
    image::StationImage stationImage; // imageLock
    QMap<int, int> stationModeMap;    // communication thread: unit -> 0 switched, 1 pending
    std::atomic<NotifyCallback> notifyCallback{nullptr};
    std::atomic<int> callbackContext{0}; // kept, never used
    // Each lock on a cache line of its own: host threads hammering imageLock must not slow
    // the communication thread's listLock and counters by sharing a line with them.
    alignas(64) QMutex listLock;
    alignas(64) QMutex imageLock; // always taken after listLock when both are held
    alignas(64) std::atomic<int> imageLockWanted{0}; // the communication thread waits for it
    alignas(64) QMutex hostImageGate;        // host threads queue here for imageLock, one at a time
    alignas(64) ComResult comResult;         // communication thread
    int cycleReadCount = 0;                  // listLock
    std::atomic<uint8_t> lastReplyFailed{0}; // written by the communication thread only
    image::PlainImage LocalImage;            // imageLock

    // The unit whose mode-change frame is in flight, kNoUnit when the head frame is not one.
    // Kept beside sendList: the frame's own request part stays all zeros. Communication thread.
    static constexpr int kNoUnit = -1;
    int modeChangeUnit = kNoUnit;
    // Whether the frames in sendList are Host Link commands, whose replies repeat the command's
    // unit number and header code. A binary frame's reply is made by the gateway, from
    // characters the driver does not choose. Communication thread.
    bool hostLinkInFlight = true;
    // Communication thread: its claims on imageLock, published in imageLockWanted.
    int imageClaims = 0;

    int flashRegisters[3] = {0, 0, 0}; // FlashLocalRegister's values; nothing reads them
};

#endif
