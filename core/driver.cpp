// Construction, set-up and the host's queue and data entry points.
#include "core/driver.h"

#include "core/image_lock.h"
#include "core/request.h"
#include "image/access.h"
#include "vars/address.h"
#include "vars/lists.h"

#include <QMutexLocker>

#include <algorithm>

Omron_C_CPM_Series::Omron_C_CPM_Series() {
    comResult.requestSource = 100;
}

// QList does not delete what its pointers refer to, so each queue is emptied explicitly. No lock
// is taken here, so no other thread may still be using the object.
Omron_C_CPM_Series::~Omron_C_CPM_Series() {
    retireAll(sendList);
    retireAll(onceReadList);
    retireAll(writeList);
    retireAll(readList);
}

ComInfo *Omron_C_CPM_Series::SetComInfo(ComInfo *info) {
    if (!info)
        return nullptr;
    // The old record must be read before the store replaces it. Its commFailed carries over to the
    // new record, so swapping settings does not change the line state; the first record starts as
    // failed, with 1.
    const ComInfo *previous = settings();
    const int32_t failed = previous ? previous->commFailed : 1;
    comInfo.store(info, std::memory_order_release);
    info->reserved = 0;
    info->commFailed = failed;
    return info;
}

int Omron_C_CPM_Series::RegistCallBackFuncIntf(NotifyCallback fn, int context) {
    notifyCallback.store(fn);
    callbackContext.store(context);
    return context;
}

int Omron_C_CPM_Series::FlashLocalRegister(int a, int b, int c) {
    flashRegisters[0] = a;
    flashRegisters[1] = b;
    flashRegisters[2] = c;
    return c;
}

int Omron_C_CPM_Series::AddListReadVar(const VarInfo &var) {
    if (!settings())
        return 0;
    QMutexLocker lists(&listLock);
    appendCopy(readList, var);
    return readList.size();
}

int Omron_C_CPM_Series::ReCreatReadVarList(const QList<ReadVarDef *> &defs) {
    ComInfo *info = settings();
    if (!info)
        return 0;
    // Built before the lock is taken; the swap under it means no thread sees a partial list.
    const std::vector<VarInfo> entries = defs.isEmpty()
                                             ? std::vector<VarInfo>()
                                             : vars::buildReadList(defs, vars::listSettings(*info));
    QMutexLocker lists(&listLock);
    retireAll(readList);
    // The old list is already retired by now, so an empty definition list still clears the cyclic
    // reads.
    if (defs.isEmpty())
        return 0; // an empty list leaves the read cycle's counters alone
    cycleReadCount = 0;
    info->cycleDone = 0;
    readList.reserve(static_cast<int>(entries.size()));
    for (const VarInfo &e : entries)
        appendCopy(readList, e);
    return readList.size();
}

int Omron_C_CPM_Series::AddListWriteVar(const VarInfo &var, int mode) {
    if (!settings())
        return 0;
    QMutexLocker lists(&listLock);
    if (var.count < 0)
        return writeList.size(); // a negative extent names nothing to write
    return vars::queueWrite(writeList, var, mode);
}

int Omron_C_CPM_Series::AddListOnceReadVar(VarInfo &var, int mode) {
    ComInfo *info = settings();
    if (!info)
        return 0;
    // Mode 1 queues the request exactly as given, as one entry. Any other mode has it planned into
    // blocks first, outside the lock, and a request that cannot be planned leaves the queue
    // untouched.
    if (mode == 1) {
        QMutexLocker lists(&listLock);
        appendCopy(onceReadList, var);
        return onceReadList.size();
    }
    std::vector<VarInfo> blocks;
    if (!vars::planOnceRead(var, vars::listSettings(*info), blocks))
        return 0;
    QMutexLocker lists(&listLock);
    return vars::queueOnceReads(onceReadList, blocks);
}

// Writes values to the image, to the write queue, or to both, depending on writeMode and the line
// state. Returns 0 when the request is refused, 1 when only the image was written, and otherwise
// what queueWrite returned for the last request.
int Omron_C_CPM_Series::SetRegisterData(const QString &aux, int areaType, const QString &addr,
                                        int station, const QByteArray &values, int count,
                                        int requestId, int requestSub) {
    ComInfo *info = settings();
    if (!info)
        return 0;
    const int a = vars::convertAddress(areaType, addr);
    if (a < 0 || count > image::kMaxElements)
        return 0;
    VarInfo req;
    req.requestId = requestId;
    req.requestSub = requestSub;
    req.direction = 1;
    req.binaryMode = info->binaryMode;
    req.configTag = info->configTag;
    req.auxText = aux;
    req.addressText = addr;
    req.areaType = areaType;
    // Without multiStation the caller's station is ignored and the default one is used, matching
    // the perStation choice for the image.
    req.station = info->multiStation != 0 ? station : info->defaultStation;
    const bool perStation = info->multiStation != 0;

    auto store = [&](const VarInfo &v) {
        core::HostImageLock image(*this);
        image::storeVarToImage({LocalImage, stationImage, perStation}, v);
    };

    // Outside write mode 2 nothing is queued: the whole value goes into the image as one piece,
    // whatever its area or block size.
    if (info->writeMode != 2) {
        req.address = a;
        req.count = count;
        req.data = values;
        store(req);
        return 1;
    }
    if (areaType < 0 || areaType > 11 || count <= 0)
        return 0;

    int result = 0;
    auto queue = [&](const VarInfo &v) {
        {
            // The inner scope releases listLock before store takes the image lock, so waiting for
            // the image never holds up threads that need the queues.
            QMutexLocker lists(&listLock);
            result = vars::queueWrite(writeList, v, 0);
        }
        // While the line is failing no frame will store the value, so the image takes it now.
        if (lastReplyFailed.load(std::memory_order_acquire))
            store(v);
    };
    // Areas up to 5 are queued one element per request: count 3 at address 100 gives requests for
    // 100, 101 and 102. Elements beyond the end of values are written as zero.
    if (areaType <= 5) {
        for (int i = 0; i < count; ++i) {
            req.address = static_cast<int32_t>(static_cast<long long>(a) + i);
            req.count = 1;
            req.data = QByteArray(1, i < values.size() ? values[i] : '\0');
            queue(req);
        }
        return result;
    }
    // Word areas are split into blocks of at most M words, and the floor of 1 keeps the division
    // valid when blockSize is zero or negative. With count 70 and M 29 there are 3 requests of 29,
    // 29 and 12 words, at a, a + 29 and a + 58, taking their bytes from offsets 0, 58 and 116.
    const int M = std::max(info->blockSize, 1);
    const int requests = count / M + (count % M != 0 ? 1 : 0);
    for (int j = 0; j < requests; ++j) {
        const int words = (j == requests - 1 && count % M != 0) ? count % M : M;
        const long long from = 2LL * j * M;
        req.address =
            static_cast<int32_t>(static_cast<long long>(a) + static_cast<long long>(j) * M);
        req.count = words;
        // The buffer starts zeroed at two bytes per word, so when values is too short the rest of
        // the block is sent as zeros and the request keeps its full size.
        req.data = QByteArray(2 * words, '\0');
        for (int b = 0; b < 2 * words && from + b < values.size(); ++b)
            req.data[b] = values[static_cast<int>(from + b)];
        queue(req);
    }
    return result;
}

int Omron_C_CPM_Series::GetRegisterData(int areaType, const QString &addr, int station,
                                        QByteArray &out, int count) {
    ComInfo *info = settings();
    if (!info)
        return 0;
    const int a = vars::convertAddress(areaType, addr);
    // A refused address or an oversized count returns before the image lock is taken and leaves
    // out unchanged.
    if (a < 0 || count > image::kMaxElements)
        return 0;
    const bool perStation = info->multiStation != 0;
    // The lock is held until return, so the whole read sees one state of the image, with no store
    // from another thread in between.
    core::HostImageLock image(*this);
    image::loadFromImage({LocalImage, stationImage, perStation}, areaType, a, station, count, out);
    return 1;
}
