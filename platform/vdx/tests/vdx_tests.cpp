// The generated type library must carry the library id of the IDL (widl once wrote its last
// byte wrong) and the client's records with their 4-byte packed sizes.
#include <windows.h>
#include <oleauto.h>
#include <gtest/gtest.h>
#include <cstddef>
#include <vector>
#include "vdx.h"
#include "VdxRecords.h"

namespace {

struct TypeLibrary : ::testing::Test {
    ITypeLib* lib = nullptr;
    void SetUp() override {
        wchar_t path[MAX_PATH];
        // The loop below cuts the path back to just behind its last backslash, and the library's
        // name is written there. If the call fails, n is 0 and the bare name is used.
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        while (n > 0 && path[n - 1] != L'\\') --n;
        lstrcpyW(path + n, VDX_TLB_NAME);
        // REGKIND_NONE loads the library without registering it, so the test leaves the registry
        // alone.
        ASSERT_EQ(S_OK, LoadTypeLibEx(path, REGKIND_NONE, &lib));
    }
    // GoogleTest calls this even after a fatal failure in SetUp, hence the null test.
    void TearDown() override {
        if (lib) lib->Release();
    }
};

TEST_F(TypeLibrary, CarriesTheLibraryIdAndVersionOfTheIdl) {
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(S_OK, lib->GetLibAttr(&attr));
    // EXPECT rather than ASSERT here and below, so that a mismatch still reaches the release of
    // attr.
    EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_VdxLib));
    EXPECT_EQ(5, attr->wMajorVerNum);
    EXPECT_EQ(29, attr->wMinorVerNum);
    lib->ReleaseTLibAttr(attr);
}

TEST_F(TypeLibrary, RecordsHaveTheClientsPackedSizes) {
    // The expected sizes come from the header as compiled for this build, so they follow its
    // pointer width.
    struct Case { GUID id; ULONG size; } cases[] = {
        {vdx::kRecordCmdDataItem, sizeof(CmdDataItem)}, {vdx::kRecordVdxCmd, sizeof(VdxCmd)},
        {vdx::kRecordPageRecord, sizeof(PageRecord)}, {vdx::kRecordMenuCmdRecord, sizeof(MenuCmdRecord)},
        {vdx::kRecordVdxAddInInfo, sizeof(VdxAddInInfo)}, {vdx::kRecordVdxSelItem, sizeof(VdxSelItem)},
        {vdx::kRecordVdxAddResult, sizeof(VdxAddResult)}, {vdx::kRecordVdxResultFile, sizeof(VdxResultFile)},
        {vdx::kRecordVdxListColumn, sizeof(VdxListColumn)}, {vdx::kRecordVdxListRow, sizeof(VdxListRow)},
        {vdx::kRecordVdxVersionInfo, sizeof(VdxVersionInfo)}, {vdx::kRecordVdxUpdateError, sizeof(VdxUpdateError)},
    };
    for (const auto& c : cases) {
        ITypeInfo* info = nullptr;
        // A record missing from the library ends the test here; a wrong size below is only noted,
        // and the remaining records are still compared.
        ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(c.id, &info));
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
        EXPECT_EQ(c.size, attr->cbSizeInstance);
        // The attributes belong to the type info, so they go back to it before it is released.
        info->ReleaseTypeAttr(attr);
        info->Release();
    }
}

// IRecordInfo copies and clears records by the library's field offsets: they must be the header's.
TEST_F(TypeLibrary, RecordFieldsLieWhereTheHeaderPutsThem) {
    // Equal sizes would not reveal two fields of the same width in swapped places, so each field
    // is compared as well. The offsets are matched by position: entry i belongs to variable i of
    // the library's record, and a field added to a record needs its entry at the same place.
    struct Case { GUID id; std::vector<size_t> offsets; } cases[] = {
        {vdx::kRecordVdxCmd, {offsetof(VdxCmd, type), offsetof(VdxCmd, window), offsetof(VdxCmd, folderId),
                              offsetof(VdxCmd, cmdId), offsetof(VdxCmd, vault), offsetof(VdxCmd, text),
                              offsetof(VdxCmd, refresh), offsetof(VdxCmd, taskObject),
                              offsetof(VdxCmd, reserved), offsetof(VdxCmd, cancel)}},
        {vdx::kRecordPageRecord, {offsetof(PageRecord, title), offsetof(PageRecord, window),
                                  offsetof(PageRecord, addIn)}},
        {vdx::kRecordMenuCmdRecord, {offsetof(MenuCmdRecord, cmdId), offsetof(MenuCmdRecord, menuText),
                                     offsetof(MenuCmdRecord, flags), offsetof(MenuCmdRecord, statusText)}},
        {vdx::kRecordCmdDataItem, {offsetof(CmdDataItem, firstId), offsetof(CmdDataItem, secondId),
                                   offsetof(CmdDataItem, thirdId), offsetof(CmdDataItem, reserved1),
                                   offsetof(CmdDataItem, firstText), offsetof(CmdDataItem, secondText),
                                   offsetof(CmdDataItem, reserved2), offsetof(CmdDataItem, reserved3),
                                   offsetof(CmdDataItem, kind), offsetof(CmdDataItem, fourthId),
                                   offsetof(CmdDataItem, reserved4), offsetof(CmdDataItem, reserved5),
                                   offsetof(CmdDataItem, reserved6)}},
        {vdx::kRecordVdxListRow, {offsetof(VdxListRow, fileId), offsetof(VdxListRow, folderId),
                                  offsetof(VdxListRow, localVersion), offsetof(VdxListRow, version),
                                  offsetof(VdxListRow, name), offsetof(VdxListRow, path),
                                  offsetof(VdxListRow, configuration), offsetof(VdxListRow, revision),
                                  offsetof(VdxListRow, state), offsetof(VdxListRow, parentFileId),
                                  offsetof(VdxListRow, flags), offsetof(VdxListRow, reserved1),
                                  offsetof(VdxListRow, reserved2), offsetof(VdxListRow, reserved3),
                                  offsetof(VdxListRow, reserved4), offsetof(VdxListRow, values)}},
        {vdx::kRecordVdxAddResult, {offsetof(VdxAddResult, reserved1), offsetof(VdxAddResult, fileId),
                                    offsetof(VdxAddResult, folderId), offsetof(VdxAddResult, result),
                                    offsetof(VdxAddResult, path), offsetof(VdxAddResult, reserved2),
                                    offsetof(VdxAddResult, reserved3)}},
        {vdx::kRecordVdxVersionInfo, {offsetof(VdxVersionInfo, fileId), offsetof(VdxVersionInfo, version),
                                      offsetof(VdxVersionInfo, revision), offsetof(VdxVersionInfo, state)}},
    };
    for (const auto& c : cases) {
        ITypeInfo* info = nullptr;
        ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(c.id, &info));
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
        // Must be fatal: the loop below indexes c.offsets by the library's count, and a longer
        // record would read past the vector's end.
        ASSERT_EQ(c.offsets.size(), attr->cVars);
        for (UINT i = 0; i < attr->cVars; ++i) {
            VARDESC* var = nullptr;
            ASSERT_EQ(S_OK, info->GetVarDesc(i, &var));
            // oInst is the member of VARDESC's union that holds the offset of an instance field,
            // which is what the fields of a record are.
            EXPECT_EQ(c.offsets[i], static_cast<size_t>(var->oInst)) << "field " << i;
            // Each description is obtained separately and must be returned before the next one
            // replaces the pointer.
            info->ReleaseVarDesc(var);
        }
        info->ReleaseTypeAttr(attr);
        info->Release();
    }
}

// Compares the header with fixed numbers. The tests above compare the library with the header, so
// a change made alike in both would pass them and be noticed only here.
TEST(Header, LaysOutRecordsAsTheClientDoes) {
    // Holds for any pointer width, as it stands outside the branch: the four fields before
    // firstText take 16 bytes.
    EXPECT_EQ(16u, offsetof(CmdDataItem, firstText));
    // The numbers below apply to 8-byte pointers; a 32-bit build checks only the offset above.
    if constexpr (sizeof(void*) == 8) {
        // 60 is not a multiple of 8. With natural alignment a record that holds an 8-byte pointer
        // would be padded to 64, so this fails if the 4-byte packing is lost.
        EXPECT_EQ(60u, sizeof(CmdDataItem));
        EXPECT_EQ(40u, offsetof(CmdDataItem, kind));
        EXPECT_EQ(44u, offsetof(CmdDataItem, fourthId));
        EXPECT_EQ(16u, offsetof(VdxCmd, vault));
        EXPECT_EQ(24u, offsetof(VdxCmd, text));
        EXPECT_EQ(32u, offsetof(VdxCmd, refresh));
        // Directly behind the four bytes of refresh at 32. An 8-byte member aligned naturally
        // would start at 40 instead.
        EXPECT_EQ(36u, offsetof(VdxCmd, taskObject));
        EXPECT_EQ(46u, offsetof(VdxCmd, cancel));
        // cancel starts at 46, so the record ends two bytes after the start of its last field.
        EXPECT_EQ(48u, sizeof(VdxCmd));
        // Another size that depends on the packing: addIn starts at 12 and the record ends 8 bytes
        // later, where natural alignment of a pointer would give 24.
        EXPECT_EQ(20u, sizeof(PageRecord));
        EXPECT_EQ(28u, offsetof(VdxAddInInfo, requiredHostMajor));
        EXPECT_EQ(12u, offsetof(MenuCmdRecord, flags));
        EXPECT_EQ(12u, offsetof(PageRecord, addIn));
        EXPECT_EQ(32u, sizeof(VdxAddResult));
        EXPECT_EQ(16u, offsetof(VdxAddResult, path));
        EXPECT_EQ(16u, sizeof(VdxResultFile));
        EXPECT_EQ(28u, sizeof(VdxListColumn));
        EXPECT_EQ(12u, offsetof(VdxListColumn, type));
        EXPECT_EQ(104u, sizeof(VdxListRow));
        // The fields before values take 80 of the 104 bytes, which leaves 24 from there to the end
        // of the record.
        EXPECT_EQ(80u, offsetof(VdxListRow, values));
        EXPECT_EQ(8u, offsetof(VdxVersionInfo, revision));
        // revision runs from 8 up to here, the 8 bytes of one pointer in this branch.
        EXPECT_EQ(16u, offsetof(VdxVersionInfo, state));
    }
}

}  // namespace
