// The details view of a task instance: hook 42 on the add-in object creates the real details page
// in the vault stand-in's details view, which shows it under the title the hook answered. What
// the page lists is read from its list as the user sees it.
#include <gtest/gtest.h>
#include <windows.h>
// The headers below need the Windows types first.
#include <commctrl.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileDetailsPageDlg.h"
#include "TaskDetailsView.h"
#include "TaskValues.h"
#include "VelmoraAddIn.h"
#include "setup_support.h"

namespace setuptest {
namespace {

constexpr long kRunning = 3;
constexpr long kDone = 7;
constexpr long kDoneWithErrors = 8;
constexpr long kFailed = 9;

const wchar_t* const kWidthValues[] = {L"Col_Conv", L"Col_Print", L"Col_General", L"Col_NA"};

// One entry of a task's file list, as the task add-in writes it.
struct Entry {
    std::wstring path;
    long docId = 0;
    long version = 0;
    std::wstring configuration;
    std::wstring extra;
};

std::wstring FileList(const std::vector<Entry>& entries) {
    std::wstring xml = L"<sels>";
    for (const Entry& e : entries)
        xml += L"<sel><doc_id>" + std::to_wstring(e.docId) + L"</doc_id><proj_id>1</proj_id><path>" + e.path +
               L"</path><ver>" + std::to_wstring(e.version) + L"</ver><conf>" + e.configuration +
               L"</conf><extra>" + e.extra + L"</extra></sel>";
    return xml + L"</sels>";
}

std::vector<std::wstring> Headings(const standin::ListedFiles& listed) {
    std::vector<std::wstring> headings;
    for (const auto& column : listed.columns) headings.push_back(column.heading);
    return headings;
}

std::vector<std::wstring> Texts(const std::vector<standin::ListedCell>& row) {
    std::vector<std::wstring> texts;
    for (const auto& cell : row) texts.push_back(cell.text);
    return texts;
}

int ShellIcon(const wchar_t* extension) {
    SHFILEINFOW info{};
    SHGetFileInfoW(extension, FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                   SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    return info.iIcon;
}

HIMAGELIST SystemSmallIcons() {
    SHFILEINFOW info{};
    return reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

// The stored widths of a task type, read as the registry has them.
struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<std::wstring> strings;  // of a REG_MULTI_SZ
};

std::optional<StoredValue> ReadStored(const wchar_t* name) {
    DWORD type = 0, size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, CFileDetailsPageDlg::kWidthsKey, name, RRF_RT_ANY | RRF_NOEXPAND, &type,
                     nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
    RegGetValueW(HKEY_CURRENT_USER, CFileDetailsPageDlg::kWidthsKey, name, RRF_RT_ANY | RRF_NOEXPAND, &type,
                 data.data(), &size);
    StoredValue value{type, {}};
    if (type == REG_MULTI_SZ)
        for (const wchar_t* s = data.data(); *s; s += wcslen(s) + 1) value.strings.push_back(s);
    return value;
}

void Store(const wchar_t* name, DWORD type, const std::wstring& data) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, CFileDetailsPageDlg::kWidthsKey, name, type,
                                             data.c_str(), static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))));
}

void StoreWidths(const wchar_t* name, const std::vector<std::wstring>& widths) {
    std::wstring data;
    for (const auto& width : widths) data += width + L'\0';
    Store(name, REG_MULTI_SZ, data);
}

void DeleteStoredWidths() {
    for (const wchar_t* name : kWidthValues) RegDeleteKeyValueW(HKEY_CURRENT_USER, CFileDetailsPageDlg::kWidthsKey, name);
}

class DetailsTest : public SetupPageTest {
  protected:
    void SetUp() override {
        SetupPageTest::SetUp();
        DeleteStoredWidths();
        ASSERT_EQ(S_OK, CComObject<CVelmora>::CreateInstance(&addIn_));
        addIn_->AddRef();
        ASSERT_EQ(S_OK, Client().CreateTaskInstance(instance_, &task_));
        parts_ = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
        bracket_ = Model().AddFile(parts_, L"Bracket.fhdprt", 2);
        plate_ = Model().AddFile(parts_, L"Plate.fhdprt", 5);
    }
    void TearDown() override {
        task_ = nullptr;
        if (addIn_) addIn_->Release();
        addIn_ = nullptr;
        DeleteStoredWidths();
        SetupPageTest::TearDown();
    }

    std::wstring PathOf(const wchar_t* name) const { return VaultRoot() + L"\\Parts\\" + name; }
    std::wstring PartsFolder() const { return VaultRoot() + L"\\Parts"; }

    void SetTask(std::optional<long> type, long status) {
        if (type) instance_->SetValue(L"__type", _variant_t(*type, VT_I4));
        instance_->SetStatus(status);
    }
    void SetList(const wchar_t* name, const std::vector<Entry>& entries) {
        instance_->SetValue(name, _variant_t(FileList(entries).c_str()));
    }

    // Shows the details view; `whileShown` acts on it before the view closes.
    const standin::TaskDetailsRecord& ShowDetails(std::function<void(standin::TaskDetailsView&)> whileShown = {}) {
        view_ = std::make_unique<standin::TaskDetailsView>(Client(), addIn_, task_);
        view_->OnShown([this, whileShown](HWND dialog) {
            if (whileShown) whileShown(*view_);
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        return view_->Run(HostWindow());
    }
    const standin::ListedFiles& Listed() const { return *view_->Record().listed; }

    CComObject<CVelmora>* addIn_ = nullptr;
    std::shared_ptr<standin::TaskInstanceState> instance_ = std::make_shared<standin::TaskInstanceState>();
    ComPtr<IVdxTaskInstance> task_;
    std::unique_ptr<standin::TaskDetailsView> view_;
    long parts_ = 0;
    long bracket_ = 0;
    long plate_ = 0;
};

// The selection and the outputs differ, so that a row tells which list it came from.
TEST_F(DetailsTest, TitleColumnsAndRowsFollowTheTaskTypeAndWhetherItFinished) {
    SetList(L"__selection_list", {{PathOf(L"Bracket.fhdprt"), bracket_, 2, L"Default", L"Fernhold PDF"}});
    SetList(L"__output_list", {{PathOf(L"Plate.fhdprt"), plate_, 4, L"Large", L"C:\\Out\\Plate.pdf"}});
    struct Case {
        const char* name;
        std::optional<long> type;
        long status;
        std::wstring title;
        std::vector<std::wstring> headings;
        std::vector<std::wstring> cells;
    };
    const std::wstring parts = PartsFolder();
    const Case cases[] = {
        {"finished conversion", TaskTypeConversion, kDoneWithErrors, L"Converted Files",
         {L"Source File", L"Configuration", L"Version", L"Found in", L"Output File"},
         {L"Plate.fhdprt", L"Large", L"4/5", parts, L"C:\\Out\\Plate.pdf"}},
        {"finished print", TaskTypePrint, kDone, L"Printed Files",
         {L"File Name", L"Configuration", L"Printer", L"Version", L"Found in"},
         {L"Bracket.fhdprt", L"Default", L"Fernhold PDF", L"2/2", parts}},
        {"running conversion", TaskTypeConversion, kRunning, L"Selected Files",
         {L"File Name", L"Version", L"Found in"}, {L"Bracket.fhdprt", L"2/2", parts}},
        {"failed script task", TaskTypeScript, kFailed, L"Selected Files",
         {L"File Name", L"Version", L"Found in"}, {L"Bracket.fhdprt", L"2/2", parts}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTask(c.type, c.status);
        const standin::TaskDetailsRecord& record = ShowDetails();
        ASSERT_EQ(S_OK, record.result);
        EXPECT_EQ(IDCANCEL, record.closedWith);
        EXPECT_EQ(c.title, record.title.value_or(L"(null)"));
        EXPECT_TRUE(record.answeredWithObject);
        ASSERT_TRUE(record.listed);
        EXPECT_EQ(c.headings, Headings(Listed()));
        ASSERT_EQ(1u, Listed().rows.size());
        EXPECT_EQ(c.cells, Texts(Listed().rows[0]));
        // The page sits in the view and goes with it.
        EXPECT_FALSE(IsWindow(view_->PageWindow()));
    }
}

TEST_F(DetailsTest, RowsShowTheShellIconsThePrinterAndTheVaultFolder) {
    SetList(L"__output_list", {{PathOf(L"Plate.fhdprt"), plate_, 5, L"", L"C:\\Out\\Plate.pdf"},
                               {PathOf(L"Bracket.fhdprt"), bracket_, 2, L"", L""}});
    SetList(L"__selection_list", {{PathOf(L"Bracket.fhdprt"), bracket_, 2, L"", L"Fernhold PDF"},
                                  {PathOf(L"Plate.fhdprt"), plate_, 5, L"", L""},
                                  {VaultRoot() + L"\\README", 0, 1, L"", L""}});
    SetTask(TaskTypeConversion, kDone);
    ShowDetails();
    const auto& conversion = Listed();
    ASSERT_EQ(2u, conversion.rows.size());
    EXPECT_EQ(SystemSmallIcons(), conversion.smallImages);
    const int part = ShellIcon(L".fhdprt");
    // Rows show in reverse: the last entry on top. Output File is column 4, Found in column 3.
    EXPECT_EQ(part, conversion.rows[0][0].image);
    EXPECT_EQ(-1, conversion.rows[0][4].image) << "no output file, no icon";
    EXPECT_EQ(ShellIcon(L".pdf"), conversion.rows[1][4].image);
    const int folder = conversion.rows[0][3].image;
    EXPECT_GE(folder, 0);
    EXPECT_EQ(folder, conversion.rows[1][3].image);
    EXPECT_EQ(-1, conversion.rows[0][2].image) << "the version has no image";

    SetTask(TaskTypePrint, kDone);
    ShowDetails();
    const auto& print = Listed();
    ASSERT_EQ(3u, print.rows.size());
    // A name without an extension is asked of the shell as it is.
    EXPECT_EQ(L"README", print.rows[0][0].text);
    EXPECT_EQ(ShellIcon(L"README"), print.rows[0][0].image);
    EXPECT_EQ(-1, print.rows[1][2].image) << "no printer, no icon";
    EXPECT_GE(print.rows[2][2].image, 0);
    EXPECT_NE(folder, print.rows[2][2].image);
    EXPECT_EQ(folder, print.rows[2][4].image);

    // A finished task of another type lists its folders without the icon; an unfinished one with it.
    SetTask(TaskTypeScript, kDone);
    ShowDetails();
    EXPECT_EQ(-1, Listed().rows[0][2].image);
    SetTask(TaskTypeScript, kRunning);
    ShowDetails();
    EXPECT_EQ(folder, Listed().rows[0][2].image);
}

// The system image list is the process's: a details view that added its two icons each time
// would grow it by two with every view.
TEST_F(DetailsTest, RepeatedViewsDoNotGrowTheSystemImageList) {
    SetList(L"__selection_list", {{PathOf(L"Bracket.fhdprt"), bracket_, 2, L"", L"Fernhold PDF"}});
    SetTask(TaskTypePrint, kDone);
    ShowDetails();
    const int count = ImageList_GetImageCount(SystemSmallIcons());
    const std::vector<standin::ListedCell> first = Listed().rows[0];
    for (int view = 0; view < 3; ++view) {
        SCOPED_TRACE(view);
        ShowDetails();
        EXPECT_EQ(count, ImageList_GetImageCount(SystemSmallIcons()));
        EXPECT_EQ(first[2].image, Listed().rows[0][2].image) << "printer";
        EXPECT_EQ(first[4].image, Listed().rows[0][4].image) << "folder";
    }
}

TEST_F(DetailsTest, EntriesShowInReverseOrderWithTheVersionUsedBesideTheLatest) {
    const long gone = Model().AddFile(parts_, L"Gone.fhdprt", 4);
    SetList(L"__selection_list", {
                                     {PathOf(L"Plate.fhdprt"), plate_, 0},   // no version: the latest
                                     {PathOf(L"Plate.fhdprt"), plate_, -1},  // no version either
                                     {PathOf(L"Plate.fhdprt"), plate_, 3},
                                     {PathOf(L"Gone.fhdprt"), gone, 3},
                                     {PathOf(L"Gone.fhdprt"), gone, 0},
                                 });
    ASSERT_TRUE(Model().RemoveFileFromVault(gone));
    SetTask(TaskTypeConversion, kRunning);
    ShowDetails();
    std::vector<std::wstring> versions;
    for (const auto& row : Listed().rows) versions.push_back(row[1].text);
    // Of a file the vault no longer lists only the version used is known.
    EXPECT_EQ((std::vector<std::wstring>{L"-/-", L"3/-", L"3/5", L"5/5", L"5/5"}), versions);
}

TEST_F(DetailsTest, AListThatCannotBeReadOrAFailingVersionQueryLeavesThePageEmpty) {
    const std::vector<Entry> one = {{PathOf(L"Bracket.fhdprt"), bracket_, 2}};
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no list", [&] { instance_->SetValue(L"__selection_list", _variant_t()); }},
        {"not a list", [&] { instance_->SetValue(L"__selection_list", _variant_t(L"<sels><sel>")); }},
        {"list unreadable", [&] {
             SetList(L"__selection_list", one);
             Log().Fail(L"IVdxTaskInstance::GetValue", E_ACCESSDENIED, 3);  // after the hook's and the list's __type
         }},
        {"versions unknown", [&] {
             SetList(L"__selection_list", one);
             Log().Fail(L"IVdxBatchListing::GetRows", E_FAIL);
         }},
    };
    SetTask(TaskTypeConversion, kRunning);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().ClearFaults();
        c.arrange();
        const standin::TaskDetailsRecord& record = ShowDetails();
        EXPECT_EQ(S_OK, record.result);
        EXPECT_EQ(IDCANCEL, record.closedWith) << "no message box held the view";
        EXPECT_EQ(3u, Listed().columns.size());
        EXPECT_TRUE(Listed().rows.empty());
    }
}

TEST_F(DetailsTest, HookFailuresLeaveNoPage) {
    struct Case {
        const char* name;
        const wchar_t* call;
        HRESULT expected;
    };
    const Case cases[] = {
        {"status", L"IVdxTaskInstance::GetStatus", E_ACCESSDENIED},
        {"task type", L"IVdxTaskInstance::GetValue", E_ACCESSDENIED},
    };
    SetTask(TaskTypeConversion, kDone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().ClearFaults();
        Log().Fail(c.call, c.expected);
        const standin::TaskDetailsRecord& record = ShowDetails();
        EXPECT_EQ(c.expected, record.result);
        EXPECT_EQ(0, record.closedWith);
        EXPECT_FALSE(addIn_->m_detailsPage);
    }
    Log().ClearFaults();
    // A record without a task object, or with one that is no task instance.
    VdxCmd cmd{};
    cmd.type = HookTaskDetails;
    cmd.window = HandleToLong(HostWindow());
    cmd.vault = Vault();
    SAFEARRAY* items = nullptr;
    EXPECT_EQ(E_POINTER, addIn_->HandleCommand(&cmd, &items));
    cmd.taskObject = Task();
    EXPECT_EQ(E_NOINTERFACE, addIn_->HandleCommand(&cmd, &items));
    EXPECT_FALSE(addIn_->m_detailsPage);
}

// Widths in pixels of the columns the page made, from tenths of the list's width.
std::vector<int> Widths(const standin::ListedFiles& listed) {
    std::vector<int> widths;
    for (const auto& column : listed.columns) widths.push_back(column.width);
    return widths;
}

TEST_F(DetailsTest, ColumnsStartAtTheirShareOfTheListThenKeepTheUsersWidthsPerTaskType) {
    SetTask(TaskTypeConversion, kDone);
    ShowDetails([](standin::TaskDetailsView& view) {
        const HWND list = FindWindowExW(view.PageWindow(), nullptr, WC_LISTVIEWW, nullptr);
        RECT client{};
        GetClientRect(list, &client);
        const int u = client.right / 10;
        EXPECT_EQ((std::vector<int>{3 * u, 3 * u, u, 6 * u, 8 * u}), Widths(*standin::ReadListedFiles(view.PageWindow())));
        // The user widens the first column: stored only once the page goes.
        ListView_SetColumnWidth(list, 0, 150);
        EXPECT_FALSE(ReadStored(L"Col_Conv"));
    });
    std::optional<StoredValue> stored = ReadStored(L"Col_Conv");
    ASSERT_TRUE(stored);
    EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), stored->type);
    ASSERT_EQ(5u, stored->strings.size());
    EXPECT_EQ(L"150", stored->strings[0]);

    // The conversion's widths, also for its unfinished instance (the first three of them); a
    // text that is no number keeps its column's default.
    StoreWidths(L"Col_Conv", {L"101", L"wide", L"103", L"104", L"105"});
    ShowDetails();
    const std::vector<int> finished = Widths(Listed());
    EXPECT_EQ(101, finished[0]);
    EXPECT_EQ(103, finished[2]);
    EXPECT_EQ(105, finished[4]);
    SetTask(TaskTypeConversion, kRunning);
    ShowDetails();
    const std::vector<int> running = Widths(Listed());
    EXPECT_EQ(101, running[0]);
    EXPECT_NE(101, running[1]) << "a text that is no number";
    EXPECT_EQ(103, running[2]);

    // Each task type has its own value.
    struct Case {
        std::optional<long> type;
        const wchar_t* value;
    };
    for (const Case& c : {Case{TaskTypePrint, L"Col_Print"}, Case{TaskTypeScript, L"Col_General"},
                          Case{7, L"Col_NA"}}) {
        SCOPED_TRACE(Narrow(c.value));
        StoreWidths(c.value, {L"77"});
        SetTask(c.type, kRunning);
        ShowDetails();
        EXPECT_EQ(77, Widths(Listed())[0]);
    }
}

// A stored value the page cannot read is not its to replace with its defaults.
TEST_F(DetailsTest, APageThatCouldNotReadTheStoredWidthsDoesNotStoreOverThem) {
    Store(L"Col_Print", REG_SZ, L"120,80,60");
    SetTask(TaskTypePrint, kDone);
    ShowDetails();
    std::optional<StoredValue> stored = ReadStored(L"Col_Print");
    ASSERT_TRUE(stored);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), stored->type);
}

}  // namespace
}  // namespace setuptest
