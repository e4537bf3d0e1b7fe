// The result files of a task's status, read from the status call's VARIANT as the client reads
// them: the type field VT_ARRAY alone, the array of result file records in it. Anything else is
// refused, and the caller's VARIANT and array stay the caller's.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "RecordArrays.h"
#include "VaultStandIn.h"
#include "VdxRecords.h"
#include "record_info.h"

// Found by argument-dependent lookup: the record is declared in the global namespace.
static bool operator==(const VdxResultFile& a, const VdxResultFile& b) {
    return a.fileId == b.fileId && a.kind == b.kind && a.folderId == b.folderId && a.version == b.version;
}

namespace standin {
namespace {

struct TaskResults : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_EQ(S_OK, CreateTaskInstanceObject(state, log, &task));
    }
    void TearDown() override {
        task = nullptr;
        CoUninitialize();
    }

    // A vector of the records of `recordId` (the given result files when it is the result file
    // record).
    static SAFEARRAY* Records(const GUID& recordId, const std::vector<VdxResultFile>& files) {
        ComPtr<IRecordInfo> info = RecordInfoFromFile(recordId);
        if (!info) return nullptr;
        SAFEARRAY* array =
            SafeArrayCreateVectorEx(VT_RECORD, 0, static_cast<ULONG>(files.size()), static_cast<IRecordInfo*>(info));
        SafeArrayData data(array);
        for (size_t i = 0; i < files.size() && SUCCEEDED(data.Result()); ++i) data.As<VdxResultFile>()[i] = files[i];
        return array;
    }

    std::shared_ptr<TaskInstanceState> state = std::make_shared<TaskInstanceState>();
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    ComPtr<IVdxTaskInstance> task;
};

TEST_F(TaskResults, TheRecordsOfAnArrayTypedVtArrayAloneAreRead) {
    const std::vector<VdxResultFile> files = {{12, 1, 3, 2}, {7, 1, 4, 1}};
    SafeArrayOwner array(Records(vdx::kRecordVdxResultFile, files));
    ASSERT_TRUE(array.get());
    VARIANT results;
    VariantInit(&results);
    V_VT(&results) = VT_ARRAY;
    V_ARRAY(&results) = array.get();

    EXPECT_EQ(S_OK, task->SetStatus(7, S_OK, nullptr, results, 0));
    const auto calls = state->StatusCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(files, calls[0].results);
    EXPECT_EQ(7, state->Status());
    const auto logged = log->CallsTo(L"IVdxTaskInstance::SetStatus");
    ASSERT_EQ(1u, logged.size());
    EXPECT_EQ(L"7, 0x00000000, (null), (result files {12 1 3 2} {7 1 4 1}), 0", logged[0].args);

    // The array is still the caller's, whole and unlocked.
    std::vector<VdxResultFile> after;
    EXPECT_EQ(S_OK, ReadRecordVector(array.get(), &after));
    EXPECT_EQ(files, after);
    EXPECT_EQ(S_OK, SafeArrayDestroy(array.Detach()));
}

// What the client cannot read as result files: the call fails and records nothing.
TEST_F(TaskResults, AnythingElseIsRefused) {
    SafeArrayOwner records(Records(vdx::kRecordVdxResultFile, {{12, 1, 3, 2}}));
    SafeArrayOwner pages(Records(vdx::kRecordPageRecord, {}));
    SafeArrayOwner numbers(SafeArrayCreateVector(VT_I4, 0, 4));
    ASSERT_TRUE(records.get() && pages.get() && numbers.get());
    struct Case {
        const char* name;
        VARTYPE type;
        SAFEARRAY* array;
    } cases[] = {
        {"the record type in the type field too", VT_ARRAY | VT_RECORD, records.get()},
        {"no array", VT_ARRAY, nullptr},
        {"an array of numbers", VT_ARRAY, numbers.get()},
        {"records of another type", VT_ARRAY, pages.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VARIANT results;
        VariantInit(&results);
        V_VT(&results) = c.type;
        V_ARRAY(&results) = c.array;
        EXPECT_EQ(E_INVALIDARG, task->SetStatus(9, E_FAIL, nullptr, results, 0));
    }
    EXPECT_EQ(E_INVALIDARG, task->SetStatus(9, E_FAIL, nullptr, _variant_t(16L), 0)) << "a number";
    EXPECT_TRUE(state->StatusCalls().empty());
    EXPECT_EQ(0, state->Status());
    const auto logged = log->CallsTo(L"IVdxTaskInstance::SetStatus");
    ASSERT_EQ(5u, logged.size());
    EXPECT_EQ(L"9, 0x80004005, (null), (vt 8228), 0", logged[0].args);

    std::vector<VdxResultFile> after;
    EXPECT_EQ(S_OK, ReadRecordVector(records.get(), &after)) << "the caller's array is left alone";
    EXPECT_EQ(1u, after.size());
}

}  // namespace
}  // namespace standin
