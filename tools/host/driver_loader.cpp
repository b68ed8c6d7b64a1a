#include "driver_loader.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace host {

namespace {

template <typename Fn>
void resolve(void *handle, const char *name, Fn &slot, QStringList &missing) {
    void *sym = dlsym(handle, name);
    if (sym == nullptr) {
        missing << QLatin1String(name);
        return;
    }
    slot = reinterpret_cast<Fn>(sym);
}

} // namespace

DriverLibrary::~DriverLibrary() {
    unload();
}

QString DriverLibrary::load(const QString &path) {
    unload();
    void *h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char *why = dlerror();
        return QStringLiteral("cannot load the driver %1: %2")
            .arg(path, QString::fromLocal8Bit(why != nullptr ? why : "unknown error"));
    }
    DriverApi api;
    QStringList missing;
    resolve(h, "SetComInfo", api.SetComInfo, missing);
    resolve(h, "RegistCallBackFuncIntf", api.RegistCallBackFuncIntf, missing);
    resolve(h, "FlashLocalRegister", api.FlashLocalRegister, missing);
    resolve(h, "QueryFinishFlag", api.QueryFinishFlag, missing);
    resolve(h, "PLCAddressChangeIntef", api.PLCAddressChangeIntef, missing);
    resolve(h, "AddListReadVar", api.AddListReadVar, missing);
    resolve(h, "ReCreatReadVarList", api.ReCreatReadVarList, missing);
    resolve(h, "AddListWriteVar", api.AddListWriteVar, missing);
    resolve(h, "AddListOnceReadVar", api.AddListOnceReadVar, missing);
    resolve(h, "SetRegisterData", api.SetRegisterData, missing);
    resolve(h, "GetRegisterData", api.GetRegisterData, missing);
    resolve(h, "ComCommunication", api.ComCommunication, missing);
    resolve(h, "DataCom", api.DataCom, missing);
    if (!missing.isEmpty()) {
        dlclose(h);
        return QStringLiteral("the driver %1 lacks the entry point%2 %3")
            .arg(path, missing.size() > 1 ? QLatin1String("s") : QLatin1String(""),
                 missing.join(QLatin1String(", ")));
    }
    handle_ = h;
    api_ = api;
    return {};
}

void DriverLibrary::unload() {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
        api_ = DriverApi{};
    }
}

QStringList defaultDriverPaths(const QString &binaryDir) {
    // The build tree and an installation under a prefix: the library directory beside bin/
    // (lib/<multiarch> on a /usr install), by its SONAME first, then the development name.
    const QDir dir(binaryDir);
    QStringList paths;
    for (const QString &libDir : {QStringLiteral(CPMLINK_HOST_LIBDIR), QStringLiteral("lib")}) {
        for (const QString &name :
             {QStringLiteral("libcpmlink.so.1"), QStringLiteral("libcpmlink.so")}) {
            const QString path =
                QDir::cleanPath(dir.filePath(QStringLiteral("../%1/%2").arg(libDir, name)));
            if (!paths.contains(path))
                paths << path;
        }
    }
    paths << QDir::cleanPath(dir.filePath(QStringLiteral("libcpmlink.so")));
    return paths;
}

} // namespace host
