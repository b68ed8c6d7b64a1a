// The entry points that the cpmlink library exports under their plain names.
//
// A host loads the library (the driver state is constructed), calls SetComInfo with its settings
// record, RegistCallBackFuncIntf with its callback and ReCreatReadVarList with the variables its
// screens show, then runs the communication loop on one thread: ComCommunication, send the
// frame, collect the reply, DataCom. The data and queue entry points may be called from any
// thread at any time.
#ifndef CPMLINK_DRIVER_H
#define CPMLINK_DRIVER_H

#include <cpmlink/records.h>

#include <QList>

#if defined(CPMLINK_BUILDING_LIBRARY)
#define CPMLINK_EXPORT __attribute__((visibility("default")))
#else
#define CPMLINK_EXPORT
#endif

extern "C" {
CPMLINK_EXPORT ComInfo *SetComInfo(ComInfo *info);
CPMLINK_EXPORT int RegistCallBackFuncIntf(NotifyCallback fn, int context);
CPMLINK_EXPORT int FlashLocalRegister(int a, int b, int c);
CPMLINK_EXPORT int QueryFinishFlag();
CPMLINK_EXPORT int PLCAddressChangeIntef(int areaType, QString *text);
CPMLINK_EXPORT int AddListReadVar(VarInfo *var);
CPMLINK_EXPORT int ReCreatReadVarList(QList<ReadVarDef *> *defs);
CPMLINK_EXPORT int AddListWriteVar(VarInfo *var, int mode);
CPMLINK_EXPORT int AddListOnceReadVar(VarInfo *var, int mode);
CPMLINK_EXPORT int SetRegisterData(QString *aux, int areaType, QString *addr, int station,
                                   QByteArray *values, int count, int requestId, int requestSub);
CPMLINK_EXPORT int GetRegisterData(void *unused, int areaType, QString *addr, int station,
                                   QByteArray *out, int count);
CPMLINK_EXPORT SendFrame *ComCommunication();
CPMLINK_EXPORT ComResult *DataCom(QByteArray *reply, int replyLen);
}

// Function pointer types for hosts that resolve the entry points with dlsym.
namespace cpmlink {
using SetComInfoFn = ComInfo *(*)(ComInfo *);
using RegistCallBackFuncIntfFn = int (*)(NotifyCallback, int);
using FlashLocalRegisterFn = int (*)(int, int, int);
using QueryFinishFlagFn = int (*)();
using PLCAddressChangeIntefFn = int (*)(int, QString *);
using AddListReadVarFn = int (*)(VarInfo *);
using ReCreatReadVarListFn = int (*)(QList<ReadVarDef *> *);
using AddListWriteVarFn = int (*)(VarInfo *, int);
using AddListOnceReadVarFn = int (*)(VarInfo *, int);
using SetRegisterDataFn = int (*)(QString *, int, QString *, int, QByteArray *, int, int, int);
using GetRegisterDataFn = int (*)(void *, int, QString *, int, QByteArray *, int);
using ComCommunicationFn = SendFrame *(*)();
using DataComFn = ComResult *(*)(QByteArray *, int);
} // namespace cpmlink

#endif // CPMLINK_DRIVER_H
