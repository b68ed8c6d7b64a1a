// Loading and unloading the library with work still queued: every unload must release what the
// driver holds (checked by LeakSanitizer in the sanitizer build) and leave nothing behind that
// the next load trips over.
#include <cpmlink/driver.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<int> callbacks{0};
void onRead(int, int, int, int) { ++callbacks; }

struct Library {
    explicit Library(const char *path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle)
            dlclose(handle);
    }
    template <typename Fn> Fn get(const char *name) const {
        return reinterpret_cast<Fn>(dlsym(handle, name));
    }
    void *handle;
};

TEST(LoadUnload, ThousandCyclesWithQueuedWork) {
    ComInfo info{};
    info.blockSize = 29;
    info.retryLimit = 3;
    info.writeMode = 2;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        Library lib(CPMLINK_LIBRARY_PATH);
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        ASSERT_EQ(lib.get<cpmlink::SetComInfoFn>("SetComInfo")(&info), &info);
        EXPECT_EQ(info.commFailed, 1) << "a fresh load starts with no previous record";
        lib.get<cpmlink::RegistCallBackFuncIntfFn>("RegistCallBackFuncIntf")(onRead, cycle);

        ReadVarDef dm;
        dm.areaType = 10;
        dm.addressText = QString::number(cycle % 100);
        dm.length = 40;
        ReadVarDef bits;
        bits.areaType = 0;
        bits.addressText = "10.3";
        bits.length = 5;
        QList<ReadVarDef *> defs{&dm, &bits};
        EXPECT_GT(lib.get<cpmlink::ReCreatReadVarListFn>("ReCreatReadVarList")(&defs), 0);

        QString aux("screen 1"), addr("200");
        QByteArray values("\x01\x02\x03\x04", 4);
        EXPECT_GT(lib.get<cpmlink::SetRegisterDataFn>("SetRegisterData")(&aux, 10, &addr, 0,
                                                                         &values, 2, cycle, 1),
                  0);
        VarInfo once;
        once.areaType = 10;
        once.addressText = "300";
        once.count = 64;
        once.requestId = cycle;
        EXPECT_GT(lib.get<cpmlink::AddListOnceReadVarFn>("AddListOnceReadVar")(&once, 0), 0);

        // A frame in flight when the library goes away.
        ASSERT_NE(lib.get<cpmlink::ComCommunicationFn>("ComCommunication")(), nullptr);
        QByteArray out;
        EXPECT_EQ(lib.get<cpmlink::GetRegisterDataFn>("GetRegisterData")(nullptr, 10, &addr, 0,
                                                                         &out, 2),
                  1);
    }
    EXPECT_EQ(callbacks.load(), 0) << "no exchange completed, so no read was reported";
}

} // namespace
