// A stand-in for the driver library with the exported names only, so that the host's loader
// can be tested without the real driver. FAKE_DRIVER_PARTIAL leaves out two entry points.
#include <cpmlink/records.h>

#include <QList>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT ComInfo *SetComInfo(ComInfo *info) {
    return info;
}
FAKE_EXPORT int RegistCallBackFuncIntf(NotifyCallback, int context) {
    return context;
}
FAKE_EXPORT int FlashLocalRegister(int, int, int c) {
    return c;
}
FAKE_EXPORT int QueryFinishFlag() {
    return 1;
}
FAKE_EXPORT int PLCAddressChangeIntef(int, QString *) {
    return 0;
}
FAKE_EXPORT int AddListReadVar(VarInfo *) {
    return 0;
}
FAKE_EXPORT int ReCreatReadVarList(QList<ReadVarDef *> *) {
    return 0;
}
FAKE_EXPORT int AddListWriteVar(VarInfo *, int) {
    return 0;
}
FAKE_EXPORT int AddListOnceReadVar(VarInfo *, int) {
    return 0;
}
FAKE_EXPORT int SetRegisterData(QString *, int, QString *, int, QByteArray *, int, int, int) {
    return 0;
}
FAKE_EXPORT int GetRegisterData(void *, int, QString *, int, QByteArray *, int) {
    return 0;
}
#ifndef FAKE_DRIVER_PARTIAL
FAKE_EXPORT SendFrame *ComCommunication() {
    return nullptr;
}
FAKE_EXPORT ComResult *DataCom(QByteArray *, int) {
    return nullptr;
}
#endif
