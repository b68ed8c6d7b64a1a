// The exported C entry points: pointer checks, then the load-time driver object. Nothing is
// thrown across: any exception becomes the entry point's failure value.
#include "core/driver.h"
#include "vars/address.h"

#include <new>

namespace {

// Constructed when the library is loaded, destroyed when it is unloaded.
Omron_C_CPM_Series theDriver;

template <typename T, typename F> T guarded(T failure, F &&call) noexcept {
    try {
        return call();
    } catch (...) {
        return failure;
    }
}

} // namespace

extern "C" {

ComInfo *SetComInfo(ComInfo *info) {
    if (!info)
        return nullptr;
    return guarded<ComInfo *>(nullptr, [&] { return theDriver.SetComInfo(info); });
}

int RegistCallBackFuncIntf(NotifyCallback fn, int context) {
    if (!fn)
        return 0;
    return guarded(0, [&] { return theDriver.RegistCallBackFuncIntf(fn, context); });
}

int FlashLocalRegister(int a, int b, int c) {
    return guarded(0, [&] { return theDriver.FlashLocalRegister(a, b, c); });
}

int QueryFinishFlag() {
    return theDriver.QueryFinishFlag();
}

int PLCAddressChangeIntef(int areaType, QString *text) {
    // -1, not 0: every caller takes a negative result as "no address", and 0 is a valid one.
    if (!text)
        return -1;
    return guarded(-1, [&] { return vars::convertAddress(areaType, *text); });
}

int AddListReadVar(VarInfo *var) {
    if (!var)
        return 0;
    return guarded(0, [&] { return theDriver.AddListReadVar(*var); });
}

int ReCreatReadVarList(QList<ReadVarDef *> *defs) {
    if (!defs)
        return 0;
    return guarded(0, [&] { return theDriver.ReCreatReadVarList(*defs); });
}

int AddListWriteVar(VarInfo *var, int mode) {
    if (!var)
        return 0;
    return guarded(0, [&] { return theDriver.AddListWriteVar(*var, mode); });
}

int AddListOnceReadVar(VarInfo *var, int mode) {
    if (!var)
        return 0;
    return guarded(0, [&] { return theDriver.AddListOnceReadVar(*var, mode); });
}

int SetRegisterData(QString *aux, int areaType, QString *addr, int station, QByteArray *values,
                    int count, int requestId, int requestSub) {
    if (!aux || !addr || !values)
        return 0;
    return guarded(0, [&] {
        return theDriver.SetRegisterData(*aux, areaType, *addr, station, *values, count, requestId,
                                         requestSub);
    });
}

int GetRegisterData(void * /*unused*/, int areaType, QString *addr, int station, QByteArray *out,
                    int count) {
    if (!addr || !out)
        return 0;
    return guarded(
        0, [&] { return theDriver.GetRegisterData(areaType, *addr, station, *out, count); });
}

SendFrame *ComCommunication() {
    return guarded<SendFrame *>(nullptr, [] { return theDriver.ComCommunication(); });
}

ComResult *DataCom(QByteArray *reply, int replyLen) {
    return guarded<ComResult *>(&theDriver.comResult,
                                [&] { return theDriver.DataCom(reply, replyLen); });
}

} // extern "C"
