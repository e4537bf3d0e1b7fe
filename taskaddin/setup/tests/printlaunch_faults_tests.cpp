// The print launch dialog where its inputs or its host misbehave: a hidden launch that cannot
// print as stored, a margins page that cannot write its values, values of other types, old file dates, a file reached twice under one
// parent, unsupported files ticked by hand, and callbacks asked with null out pointers.
#include "printlaunch_fixture.h"
// The fixture's headers first: commctrl.h needs the Windows types.
#include <commctrl.h>

#include <functional>

#include "FileRefItemImp.h"
#include "XRefTreeList.h"

namespace printlaunchtest {
namespace {

using setuptest::Narrow;

// A hidden launch whose stored values do not pass the dialog's checks shows the dialog to the
// user instead of going on with the command's items as they came.
TEST_F(PrintLaunchTest, HiddenLaunchThatFailsItsChecksShowsTheDialog) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const wchar_t* message;
    } cases[] = {
        {"no printer",
         [&] {
             SeedLaunch(L"__printer_prnamelist", _variant_t(L""));
             SeedLaunch(L"__printer_prname", _variant_t(L""));
         },
         L"No printer selected."},
        {"nothing ticked", [&] { SeedLaunch(L"__printer_autoselectrefstype", _variant_t(0L, VT_I4)); },
         L"Please select at least one file."},
        {"a failed write", [&] { LaunchLog().Fail(L"IVdxTaskInstance::SetValue", E_ACCESSDENIED, 1); }, nullptr},
    };
    for (const Case& c : cases) {
        SeedLaunch(L"__printer_prnamelist", _variant_t(L"Office\nPlotter"));
        SeedLaunch(L"__printer_prname", _variant_t(L"Plotter"));
        SeedLaunch(L"__printer_autoselectrefstype", _variant_t(1L, VT_I4));
        LaunchLog().ClearFaults();
        c.arrange();
        const std::vector<long> command = c.message && c.message[0] == L'P' ? std::vector<long>{notes}
                                                                             : std::vector<long>{frame};
        mfctest::ModalScript script;
        script.ExpectMessageBox(IDOK, {}, c.message ? c.message : L"");
        bool shown = false;
        script.ExpectDialog(IDD_PRINT_LAUNCH, [&](HWND dialog) { shown = IsWindowVisible(dialog) != FALSE; }, IDCANCEL);
        EXPECT_FALSE(Launch(command, false)) << c.what;
        EXPECT_TRUE(script.Verify()) << c.what;
        EXPECT_TRUE(shown) << c.what;
        EXPECT_EQ(command, ItemIds()) << c.what << ": the command's items stay";
    }
}

// A margins page whose write the task instance refuses keeps the dialog open on its tab: "Print"
// would otherwise go on with the stored margins and queue a print the user did not choose.
TEST_F(PrintLaunchTest, AFailedMarginsWriteKeepsTheDialogOpenOnItsTab) {
    SeedLaunch(L"__printer_margintype", _variant_t(1L, VT_I4));
    bool open = false;
    int tab = -1;
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_PRINT_LAUNCH, [&](HWND dialog) {
        // The page's first write: the margin type of "Use printer's margins".
        LaunchLog().Fail(L"IVdxTaskInstance::SetValue", E_FAIL, 1);
        mfctest::Click(dialog, IDOK);
        LaunchLog().ClearFaults();
        open = IsWindow(dialog) && IsWindowVisible(dialog);
        tab = static_cast<int>(SendDlgItemMessageW(dialog, IDC_PRINTUI_TABS, TCM_GETCURSEL, 0, 0));
    }, IDCANCEL);
    script.ExpectMessageBox(IDOK);
    EXPECT_FALSE(Launch({frame}));
    ASSERT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_TRUE(open);
    EXPECT_EQ(1, tab) << "the Margins tab";
    EXPECT_EQ(-99, LaunchNumber(L"__printer_copycount")) << "nothing of the dialog's own is written";
    EXPECT_EQ(std::vector<long>{frame}, ItemIds()) << "the command's items stay";
}

// Booleans of the setup pages and numbers of any type are converted, not cut to their low bits.
TEST_F(PrintLaunchTest, ReadsStoredValuesOfAnyTypeByConversion) {
    SeedLaunch(L"__printer_usersizechange", _variant_t(0x10000L, VT_I4));  // low 16 bits 0, yet true
    SeedLaunch(L"__printer_userscalechange", _variant_t(true));
    SeedLaunch(L"__printer_scalefit", _variant_t(false));
    SeedLaunch(L"__printer_scalevalue", _variant_t(62.6));
    SeedLaunch(L"__printer_defpapsize", _variant_t(L"9"));
    bool paperEnabled = false, scaleEnabled = false;
    std::wstring scale;
    int paper = -1;
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_PRINT_LAUNCH, [&](HWND dialog) {
        paperEnabled = mfctest::IsEnabled(dialog, IDC_PRINTUI_PAPER);
        scaleEnabled = mfctest::IsEnabled(dialog, IDC_PRINTUI_SCALE);
        scale = mfctest::GetText(dialog, IDC_PRINTUI_SCALE);
        paper = mfctest::ComboSelection(dialog, IDC_PRINTUI_PAPER);
    }, IDCANCEL);
    EXPECT_FALSE(Launch({frame}));
    ASSERT_TRUE(script.Verify());
    EXPECT_TRUE(paperEnabled);
    EXPECT_TRUE(scaleEnabled);
    EXPECT_EQ(L"63", scale);
    EXPECT_EQ(8, paper) << "A3";
}

// The listing takes the local copy's date; a copy older than the C runtime's dates lists with 0.
TEST_F(PrintLaunchTest, AnOldLocalCopyListsWithoutADate) {
    for (WORD year : {1965, 1850}) {
        SYSTEMTIME old{};
        old.wYear = year;
        old.wMonth = 6;
        old.wDay = 15;
        old.wHour = 12;
        FILETIME written{};
        ASSERT_TRUE(SystemTimeToFileTime(&old, &written));
        HANDLE file = CreateFileW(Model().File(frame)->localPath.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
        CloseHandle(file);
        DATE date = 1;
        EXPECT_EQ(E_FAIL, GetLocalFileDate(Model().File(frame)->localPath, &date)) << year;
        mfctest::ModalScript script;
        EXPECT_TRUE(Launch({frame}, false)) << year;
        EXPECT_TRUE(script.Verify()) << year;
        EXPECT_EQ((std::vector<long>{frame, drawing}), ItemIds()) << year;
    }
}

// Two assemblies that both hold the same sub-assembly: its part stands once under it.
TEST_F(PrintLaunchTest, AFileReachedTwiceUnderOneParentStandsThereOnce) {
    const long second = Model().AddFile(parts, L"Second.fhdasm", 1, "second");
    const long sub = Model().AddFile(parts, L"Sub.fhdasm", 1, "sub");
    const long pin = Model().AddFile(parts, L"Pin.fhdprt", 1, "pin");
    Model().SetReferences(frame, 0, {sub});
    Model().SetReferences(second, 0, {sub});
    Model().SetReferences(sub, 0, {pin});
    Model().SetReferences(drawing, 0, {});
    std::vector<std::wstring> names;
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_PRINT_LAUNCH, [&](HWND dialog) {
        Expand(dialog, 1);  // the second assembly
        Expand(dialog, 2);  // its sub-assembly
        names = Names(dialog);
    }, IDCANCEL);
    EXPECT_FALSE(Launch({frame, second}));
    ASSERT_TRUE(script.Verify());
    EXPECT_EQ((std::vector<std::wstring>{L"Frame.fhdasm", L"Second.fhdasm", L"Sub.fhdasm", L"Pin.fhdprt"}), names);
}

// A file the CAD application cannot open has no tick box, and a tick set on it anyway is no print.
TEST_F(PrintLaunchTest, ATickOnAnUnsupportedFileIsIgnored) {
    std::vector<TreeRow> rows;
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_PRINT_LAUNCH, [&](HWND dialog) {
        Expand(dialog, 0);
        Tick(dialog, 3, true);  // the notes
        rows = Rows(dialog);
    });
    ASSERT_TRUE(Launch({frame}));
    ASSERT_TRUE(script.Verify());
    ASSERT_EQ(5u, rows.size());
    EXPECT_EQ(L"Notes.txt", rows[3].cells[0]);
    EXPECT_EQ(-1, rows[3].tick);
    EXPECT_EQ((std::vector<long>{frame, drawing}), ItemIds());
}

// The tree's tick column is headed by the dialog's text, handed out with success.
TEST_F(PrintLaunchTest, TheTickColumnIsHeadedPrint) {
    std::wstring header;
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_PRINT_LAUNCH, [&](HWND dialog) {
        wchar_t text[64] = L"";
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = 64;
        ListView_GetColumn(TreeList(dialog), 3, &column);
        header = text;
    }, IDCANCEL);
    EXPECT_FALSE(Launch({frame}));
    ASSERT_TRUE(script.Verify());
    EXPECT_EQ(L"Print", header);
}

// Every callback that hands something out refuses a null out pointer instead of writing to it.
TEST(PrintTreeCallbacks, RefuseNullOutPointers) {
    RefPtr<FileInfo> row = new FileInfo;
    row->name = L"Notes.txt";
    row->statusText = L"Unsupported File Format";
    row->state = 2;
    row->listingFlags = 4;
    auto* item = new FileRefItemImp(row, nullptr);
    ComPtr<IFileRefItem> refs(static_cast<IFileRefItem*>(item));
    ComPtr<IFileRefItem2> drawings;
    ComPtr<IFileRefItem3> properties;
    ComPtr<IFileRefItemIcon> icon;
    ASSERT_EQ(S_OK, refs->QueryInterface(IidOf<IFileRefItem2>(), reinterpret_cast<void**>(&drawings)));
    ASSERT_EQ(S_OK, refs->QueryInterface(IidOf<IFileRefItem3>(), reinterpret_cast<void**>(&properties)));
    ASSERT_EQ(S_OK, refs->QueryInterface(IidOf<IFileRefItemIcon>(), reinterpret_cast<void**>(&icon)));
    long number = 0;
    BSTR text = nullptr;
    ComPtr<IUnknown> position;
    ASSERT_EQ(S_OK, refs->GetReferences(0, 0, &position));
    const struct {
        const char* call;
        HRESULT result;
    } cases[] = {
        {"GetReferences", refs->GetReferences(0, 0, nullptr)},
        {"GetContainedItems", refs->GetContainedItems(0, 0, nullptr)},
        {"GetNextContainedItem", refs->GetNextContainedItem(0, 0, position, nullptr, nullptr)},
        {"GetStatus kind", refs->GetStatus(0, nullptr, &number, &text)},
        {"GetStatus text", refs->GetStatus(0, &number, &number, nullptr)},
        {"GetName", refs->GetName(0, nullptr)},
        {"GetFolder", refs->GetFolder(0, nullptr)},
        {"GetColumnValue", refs->GetColumnValue(0, 0, 27, nullptr, &number)},
        {"GetVersion", refs->GetVersion(8, nullptr)},
        {"GetKey", refs->GetKey(nullptr)},
        {"GetDrawings", drawings->GetDrawings(0, 0, nullptr)},
        {"GetProperty", properties->GetProperty(0, 0, nullptr)},
        {"GetIcon", icon->GetIcon(nullptr)},
    };
    for (const auto& c : cases) EXPECT_EQ(E_POINTER, c.result) << c.call;
    EXPECT_EQ(nullptr, text);
    // The next row of a position: E_INVALIDARG, as the control's contract says.
    EXPECT_EQ(E_INVALIDARG, refs->GetNextReference(0, 0, position, nullptr));
    // And a row that cannot be printed reports no tick and keeps none.
    row->selected = false;
    long present = 1;
    EXPECT_EQ(FileRefItemImp::kValueSet, refs->SetColumnValue(0, 0, 0, 27, 1));
    EXPECT_EQ(S_OK, refs->GetColumnValue(0, 0, 27, &number, &present));
    EXPECT_EQ(0, present);
    EXPECT_FALSE(row->selected);
}

TEST_F(PrintLaunchTest, TheDialogsCallbacksRefuseNullOutPointers) {
    VdxCmd cmd{};
    cmd.vault = Vault();
    cmd.taskObject = Instance();
    SAFEARRAY* items = nullptr;
    PrintUIDlg dialog(Vault(), &cmd, &items, true, nullptr);
    IFileRefCmd* callbacks = &dialog;
    SAFEARRAY* columns = nullptr;
    long flags = 0;
    EXPECT_EQ(E_POINTER, callbacks->GetCmdString(6, nullptr));
    EXPECT_EQ(E_INVALIDARG, callbacks->GetColumnTypes(&columns, nullptr, &flags));
    EXPECT_EQ(E_INVALIDARG, callbacks->Refresh(0, nullptr));
    BSTR text = SysAllocString(L"left");
    BSTR before = text;
    EXPECT_EQ(E_NOTIMPL, callbacks->GetCmdString(5, &text));
    EXPECT_EQ(nullptr, text) << "nothing handed out with a failure";
    SysFreeString(before);
    EXPECT_EQ(S_OK, callbacks->GetCmdString(6, &text));
    EXPECT_EQ(L"Print", std::wstring(text ? text : L""));
    SysFreeString(text);
}

}  // namespace
}  // namespace printlaunchtest
