// Loading the driver library the way a panel runtime does: dlopen, then every entry point by
// its plain name.
#ifndef CPMLINK_HOST_DRIVER_LOADER_H
#define CPMLINK_HOST_DRIVER_LOADER_H

#include <cpmlink/driver.h>

#include <QString>
#include <QStringList>

namespace host {

struct DriverApi {
    cpmlink::SetComInfoFn SetComInfo = nullptr;
    cpmlink::RegistCallBackFuncIntfFn RegistCallBackFuncIntf = nullptr;
    cpmlink::FlashLocalRegisterFn FlashLocalRegister = nullptr;
    cpmlink::QueryFinishFlagFn QueryFinishFlag = nullptr;
    cpmlink::PLCAddressChangeIntefFn PLCAddressChangeIntef = nullptr;
    cpmlink::AddListReadVarFn AddListReadVar = nullptr;
    cpmlink::ReCreatReadVarListFn ReCreatReadVarList = nullptr;
    cpmlink::AddListWriteVarFn AddListWriteVar = nullptr;
    cpmlink::AddListOnceReadVarFn AddListOnceReadVar = nullptr;
    cpmlink::SetRegisterDataFn SetRegisterData = nullptr;
    cpmlink::GetRegisterDataFn GetRegisterData = nullptr;
    cpmlink::ComCommunicationFn ComCommunication = nullptr;
    cpmlink::DataComFn DataCom = nullptr;
};

class DriverLibrary {
public:
    DriverLibrary() = default;
    ~DriverLibrary();
    DriverLibrary(const DriverLibrary &) = delete;
    DriverLibrary &operator=(const DriverLibrary &) = delete;

    // Loads the library and resolves all thirteen entry points. On failure the library is not
    // kept and the result names what went wrong (every missing entry point by name).
    QString load(const QString &path);
    // Unloads the library; the driver state is destroyed with it.
    void unload();
    bool loaded() const { return handle_ != nullptr; }
    const DriverApi &api() const { return api_; }

private:
    void *handle_ = nullptr;
    DriverApi api_;
};

// Where the driver is looked for when no path is given: lib/ beside the directory of the host
// binary (build/lib next to build/bin), then the binary's own directory.
QStringList defaultDriverPaths(const QString &binaryDir);

} // namespace host

#endif
