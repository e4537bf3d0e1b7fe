// The generated type library must carry the library id of the IDL (widl once wrote its last
// byte wrong) and the client's records with their 4-byte packed sizes.
#include <windows.h>
#include <oleauto.h>
#include <gtest/gtest.h>
#include <cstddef>
#include "vdx.h"
#include "VdxRecords.h"

namespace {

struct TypeLibrary : ::testing::Test {
    ITypeLib* lib = nullptr;
    void SetUp() override {
        wchar_t path[MAX_PATH];
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        while (n > 0 && path[n - 1] != L'\\') --n;
        lstrcpyW(path + n, VDX_TLB_NAME);
        ASSERT_EQ(S_OK, LoadTypeLibEx(path, REGKIND_NONE, &lib));
    }
    void TearDown() override {
        if (lib) lib->Release();
    }
};

TEST_F(TypeLibrary, CarriesTheLibraryIdAndVersionOfTheIdl) {
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(S_OK, lib->GetLibAttr(&attr));
    EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_VdxLib));
    EXPECT_EQ(5, attr->wMajorVerNum);
    EXPECT_EQ(29, attr->wMinorVerNum);
    lib->ReleaseTLibAttr(attr);
}

TEST_F(TypeLibrary, RecordsHaveTheClientsPackedSizes) {
    if constexpr (sizeof(void*) != 8) GTEST_SKIP() << "sizes are those of the 64-bit client";
    struct Case { GUID id; ULONG size; } cases[] = {
        {vdx::kRecordCmdDataItem, 60}, {vdx::kRecordVdxCmd, 48}, {vdx::kRecordPageRecord, 20},
        {vdx::kRecordMenuCmdRecord, 24}, {vdx::kRecordVdxAddInInfo, 36},
    };
    for (const auto& c : cases) {
        ITypeInfo* info = nullptr;
        ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(c.id, &info));
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
        EXPECT_EQ(c.size, attr->cbSizeInstance);
        info->ReleaseTypeAttr(attr);
        info->Release();
    }
}

TEST(Header, LaysOutRecordsAsTheClientDoes) {
    EXPECT_EQ(16u, offsetof(CmdDataItem, firstText));
    if constexpr (sizeof(void*) == 8) {
        EXPECT_EQ(60u, sizeof(CmdDataItem));
        EXPECT_EQ(40u, offsetof(CmdDataItem, kind));
        EXPECT_EQ(44u, offsetof(CmdDataItem, fourthId));
        EXPECT_EQ(16u, offsetof(VdxCmd, vault));
        EXPECT_EQ(24u, offsetof(VdxCmd, text));
        EXPECT_EQ(32u, offsetof(VdxCmd, refresh));
        EXPECT_EQ(36u, offsetof(VdxCmd, taskObject));
        EXPECT_EQ(46u, offsetof(VdxCmd, cancel));
        EXPECT_EQ(28u, offsetof(VdxAddInInfo, requiredHostMajor));
        EXPECT_EQ(12u, offsetof(MenuCmdRecord, flags));
        EXPECT_EQ(12u, offsetof(PageRecord, addIn));
    }
}

}  // namespace
