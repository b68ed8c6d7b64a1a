// The library loaded the way a panel runtime loads it: by path, every entry point by name.
#include <cpmlink/driver.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

const char *const kEntryPoints[] = {
    "SetComInfo",      "RegistCallBackFuncIntf", "FlashLocalRegister", "QueryFinishFlag",
    "PLCAddressChangeIntef", "AddListReadVar", "ReCreatReadVarList", "AddListWriteVar",
    "AddListOnceReadVar", "SetRegisterData", "GetRegisterData", "ComCommunication", "DataCom",
};

class LoadedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        handle = dlopen(CPMLINK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        if (handle)
            dlclose(handle);
    }
    template <typename Fn> Fn resolve(const char *name) {
        return reinterpret_cast<Fn>(dlsym(handle, name));
    }
    void *handle = nullptr;
};

TEST_F(LoadedLibrary, ResolvesEveryEntryPointByName) {
    for (const char *name : kEntryPoints)
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
}

TEST_F(LoadedLibrary, EntryPointsBeforeSettingsReturnAtOnce) {
    auto comCommunication = resolve<cpmlink::ComCommunicationFn>("ComCommunication");
    auto addWrite = resolve<cpmlink::AddListWriteVarFn>("AddListWriteVar");
    auto getData = resolve<cpmlink::GetRegisterDataFn>("GetRegisterData");
    auto queryFinish = resolve<cpmlink::QueryFinishFlagFn>("QueryFinishFlag");
    auto flash = resolve<cpmlink::FlashLocalRegisterFn>("FlashLocalRegister");
    VarInfo v;
    QString addr("100");
    QByteArray out;
    EXPECT_EQ(comCommunication(), nullptr);
    EXPECT_EQ(addWrite(&v, 0), 0);
    EXPECT_EQ(getData(nullptr, 10, &addr, 0, &out, 1), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(queryFinish(), 1);
    EXPECT_EQ(flash(1, 2, 3), 3);
}

TEST_F(LoadedLibrary, NullPointersAreRefused) {
    EXPECT_EQ(resolve<cpmlink::SetComInfoFn>("SetComInfo")(nullptr), nullptr);
    EXPECT_EQ(resolve<cpmlink::AddListReadVarFn>("AddListReadVar")(nullptr), 0);
    EXPECT_EQ(resolve<cpmlink::ReCreatReadVarListFn>("ReCreatReadVarList")(nullptr), 0);
    EXPECT_EQ(resolve<cpmlink::AddListOnceReadVarFn>("AddListOnceReadVar")(nullptr, 0), 0);
    EXPECT_EQ(resolve<cpmlink::PLCAddressChangeIntefFn>("PLCAddressChangeIntef")(0, nullptr), -1);
    EXPECT_EQ(resolve<cpmlink::SetRegisterDataFn>("SetRegisterData")(nullptr, 10, nullptr, 0,
                                                                     nullptr, 1, 0, 0),
              0);
    ComResult *r = resolve<cpmlink::DataComFn>("DataCom")(nullptr, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->resultCode, 1);
}

TEST_F(LoadedLibrary, SettingsCarryCommFailedOver) {
    auto setComInfo = resolve<cpmlink::SetComInfoFn>("SetComInfo");
    ComInfo first{};
    first.commFailed = 0;
    first.reserved = 7;
    EXPECT_EQ(setComInfo(&first), &first);
    EXPECT_EQ(first.commFailed, 1) << "the first record ever starts failed";
    EXPECT_EQ(first.reserved, 0);
    first.commFailed = 0;
    ComInfo second{};
    second.commFailed = 1;
    setComInfo(&second);
    EXPECT_EQ(second.commFailed, 0) << "taken from the record held so far";
}

} // namespace
