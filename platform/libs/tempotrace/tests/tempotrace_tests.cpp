/*
 * Checks the recorder library from both sides of its binary contract: the table positions that
 * callers rely on, and the behaviour of the loaded DLL. The position test needs only the header.
 * The other tests share a fixture that redirects the log to a temporary file, loads the library
 * and fetches the recorder by the export's name; they then call through the interface and read the
 * log file back. Both sides meet in the process environment, which the tests change and the
 * library reads again at each call.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Tempotrace.h"
#include "TempotraceLog.h"

namespace {

// The position in the table of virtual functions that a pointer to a virtual member names: the
// C++ ABI of this compiler keeps 1 + the byte offset into the table in its first word.
template <class Member>
std::ptrdiff_t PositionOf(Member member) {
    // The arithmetic below holds only where a member pointer is two words wide; elsewhere this
    // stops the build instead of yielding wrong positions.
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t words[2];
    std::memcpy(words, &member, sizeof words);
    // Takes off the 1 and divides by the size of a table entry: with 8-byte pointers, a first word
    // of 25 means offset 24 and position 3.
    return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Inserting, removing or reordering a virtual function shifts the ones after it and breaks callers
// built earlier. The reserved entries are covered through their successors: without Reserved2,
// ReportFilesDeleted would sit at 2 instead of 3.
TEST(TempotraceInterface, EachOperationSitsAtItsPosition) {
    EXPECT_EQ(0, PositionOf(&ITempotrace::ReportFolderAdded));
    EXPECT_EQ(1, PositionOf(&ITempotrace::ReportFileAdded));
    EXPECT_EQ(3, PositionOf(&ITempotrace::ReportFilesDeleted));
    EXPECT_EQ(4, PositionOf(&ITempotrace::ReportFolderMoved));
    EXPECT_EQ(5, PositionOf(&ITempotrace::ReportFileMoved));
    EXPECT_EQ(6, PositionOf(&ITempotrace::ReportFileRenamed));
    EXPECT_EQ(13, PositionOf(&ITempotrace::ReportOperation));
    EXPECT_EQ(18, PositionOf(&ITempotrace::IsEnabled));
    EXPECT_EQ(22, PositionOf(&ITempotrace::IsVaultWatched));
    EXPECT_EQ(24, PositionOf(&ITempotrace::BeginOperation));
    EXPECT_EQ(25, PositionOf(&ITempotrace::EndOperation));
}

// The library as the add-in gets it (by name, through its export), with a log of the test's own.
class TempotraceLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so the tests may use recorder_ without a
        // null check.
        ASSERT_TRUE(log_.Created());
        module_ = LoadLibraryW(L"Tempotrace.dll");
        ASSERT_NE(nullptr, module_) << "error " << GetLastError();
        auto get = reinterpret_cast<TempotraceGetProc>(
            reinterpret_cast<void*>(GetProcAddress(module_, "GetTempotrace")));
        ASSERT_NE(nullptr, get) << "GetTempotrace is not exported";
        recorder_ = get();
        ASSERT_NE(nullptr, recorder_);
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, possibly before the library was loaded. After this
        // call recorder_ dangles, and the next test's fixture fetches its own.
        if (module_) FreeLibrary(module_);
    }

    testwin::TempotraceLog log_;
    HMODULE module_ = nullptr;
    ITempotrace* recorder_ = nullptr;
};

TEST_F(TempotraceLibrary, RecordsEveryCallWithItsArguments) {
    // Given out of order on purpose: the set sorts the paths, so the expected line has a.prt
    // before b.prt.
    const TempotracePaths two = {L"C:\\v\\b.prt", L"C:\\v\\a.prt"};
    struct Case {
        std::function<void(ITempotrace&)> call;
        std::wstring line;
    };
    const Case cases[] = {
        {[](ITempotrace& r) { r.ReportFolderAdded(L"Add", L"C:\\v\\Parts", L"C:\\v", 8); },
         L"ReportFolderAdded\tAdd\tC:\\v\\Parts\tC:\\v\t8"},
        {[](ITempotrace& r) { r.ReportFileAdded(L"Add", L"C:\\v\\a.prt", L"C:\\v", L"C:\\v", 8, 0); },
         L"ReportFileAdded\tAdd\tC:\\v\\a.prt\tC:\\v\tC:\\v\t8\t0"},
        {[&two](ITempotrace& r) { r.ReportFilesDeleted(L"Delete", two, L"C:\\v", true); },
         L"ReportFilesDeleted\tDelete\t{C:\\v\\a.prt|C:\\v\\b.prt}\tC:\\v\ttrue"},
        {[](ITempotrace& r) { r.ReportFolderMoved(L"Move", L"C:\\v\\A", L"C:\\v\\B", L"C:\\v", 8); },
         L"ReportFolderMoved\tMove\tC:\\v\\A\tC:\\v\\B\tC:\\v\t8"},
        {[](ITempotrace& r) { r.ReportFileMoved(L"Move", L"C:\\v\\a.prt", L"C:\\v\\B\\", L"C:\\v", 8, 0); },
         L"ReportFileMoved\tMove\tC:\\v\\a.prt\tC:\\v\\B\\\tC:\\v\t8\t0"},
        {[](ITempotrace& r) { r.ReportFileRenamed(L"Rename", L"C:\\v\\a.prt", L"\u00e4.prt", L"C:\\v", 8); },
         L"ReportFileRenamed\tRename\tC:\\v\\a.prt\t\u00e4.prt\tC:\\v\t8"},
        {[](ITempotrace& r) { r.ReportOperation(L"Check out", {L"C:\\v\\a.prt"}, 1); },
         L"ReportOperation\tCheck out\t{C:\\v\\a.prt}\t1"},
        {[](ITempotrace& r) { r.BeginOperation({}, 0x401, 0); }, L"BeginOperation\t{}\t1025\t0"},
        {[](ITempotrace& r) { r.EndOperation(); }, L"EndOperation"},
        {[](ITempotrace& r) { r.IsVaultWatched(L"C:\\v"); }, L"IsVaultWatched\tC:\\v"},
        {[](ITempotrace& r) { r.IsEnabled(); }, L"IsEnabled"},
    };
    // The calls share one log and the whole list is compared at the end, so a missing, extra or
    // misplaced line fails as well as a wrong one. The flags 0x401 must appear in decimal, as
    // 1025.
    std::vector<std::wstring> expected;
    for (const Case& c : cases) {
        c.call(*recorder_);
        expected.push_back(c.line);
    }
    EXPECT_EQ(expected, log_.Lines());
}

TEST_F(TempotraceLibrary, AnswersByItsSwitches) {
    struct Case {
        const wchar_t* enabled;  // null: not set
        const wchar_t* watched;
        bool isEnabled;
        bool isWatched;
    };
    // The last row shows that values other than "0" count as on. It leaves both variables set, and
    // the destructor of log_ unsets them for the next test.
    const Case cases[] = {
        {nullptr, nullptr, true, true},
        {L"0", nullptr, false, true},
        {nullptr, L"0", true, false},
        {L"1", L"yes", true, true},
    };
    for (const Case& c : cases) {
        SetEnvironmentVariableW(L"TEMPOTRACE_ENABLED", c.enabled);
        SetEnvironmentVariableW(L"TEMPOTRACE_WATCHED", c.watched);
        EXPECT_EQ(c.isEnabled, recorder_->IsEnabled()) << (c.enabled ? c.enabled : L"(unset)");
        EXPECT_EQ(c.isWatched, recorder_->IsVaultWatched(L"C:\\v")) << (c.watched ? c.watched : L"(unset)");
    }
}

TEST_F(TempotraceLibrary, WritesNothingWithoutALogFile) {
    // Only the variable goes away: log_ keeps its path and the empty file, so Lines still looks at
    // the place where the calls would have been written.
    SetEnvironmentVariableW(L"TEMPOTRACE_LOG", nullptr);
    recorder_->BeginOperation({L"C:\\v\\a.prt"}, 0x228, 0);
    recorder_->EndOperation();
    EXPECT_TRUE(log_.Lines().empty());
}

}  // namespace
