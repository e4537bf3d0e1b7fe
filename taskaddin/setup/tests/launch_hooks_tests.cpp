// Hooks 44 and 45 as the client calls them from its launch of a task: the selection a launch
// without files gets, what a cancel leaves, the conversion page offered by the kinds of the
// selected files and saved by the launch dialog's OK, and the selection the task instance keeps.
#include "launch_fixture.h"

#include "ConversionIds.h"
#include "TaskValues.h"

namespace launchtest {
namespace {

std::vector<std::wstring> TabTexts(HWND dialog, int id) {
    HWND tabs = GetDlgItem(dialog, id);
    std::vector<std::wstring> texts;
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        wchar_t text[100] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = ARRAYSIZE(text);
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        texts.emplace_back(text);
    }
    return texts;
}

// A launch without files: the user adds a folder, whose files and sub-folders' files the
// selection takes (a conversion task leaving out what it cannot convert), and a file, once
// however often it is added; the entries come in the order of their paths.
TEST_F(LaunchTest, ALaunchWithoutFilesTakesTheFilesAndFoldersTheUserChooses) {
    const long parts = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
    const long bracket = Model().AddFile(parts, L"Bracket.fhdprt", 2);
    Model().AddFile(parts, L"Notes.txt");
    const long plate = Model().AddFile(Model().AddFolder(parts, L"Sheets"), L"Plate.fhddrw");
    const long drawings = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Drawings");
    const long cover = Model().AddFile(drawings, L"Cover.fhddrw", 3);
    SeedFixedConversion(OutputFormatStep);

    mfctest::ModalScript script;
    std::vector<std::wstring> listed;
    script.ExpectDialog(IDD_FILE_SELECTION, [&](HWND selection) {
        EXPECT_EQ(L"Select Files and Folders for Release drawings", Caption(selection));
        AddFolder(script, selection, parts);
        AddFiles(script, selection, {cover});
        AddFiles(script, selection, {cover});
        listed = ListedEntries(selection);
    });
    standin::SafeArrayOwner items;
    const standin::TaskLaunchRecord record = Launch(items);
    ASSERT_TRUE(script.Verify());

    EXPECT_EQ(S_OK, record.launchResult);
    EXPECT_EQ(0, record.cancel);
    EXPECT_TRUE(record.queued);
    EXPECT_FALSE(record.page);
    EXPECT_EQ((std::vector<std::wstring>{L"\\Parts", L"\\Drawings\\Cover.fhddrw"}), listed);
    EXPECT_EQ((std::vector<Item>{FileItem(cover), FolderItem(parts)}), ItemsOf(items.get()));
    EXPECT_EQ((std::vector<std::wstring>{PathOf(cover), PathOf(bracket), PathOf(plate)}), SelectionListPaths());
}

// OK on an empty list keeps the dialog open; Cancel cancels the launch: no task runs, and only a
// conversion task, whose page is made whatever the outcome, stores the (empty) selection.
TEST_F(LaunchTest, CancellingTheSelectionCancelsTheLaunch) {
    struct Case {
        const char* what;
        long type;
        std::size_t writes;
    };
    const Case cases[] = {
        {"conversion", TaskTypeConversion, 1},
        {"print", TaskTypePrint, 0},
        {"script", TaskTypeScript, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log().Clear();
        SeedFixedConversion(OutputFormatStep);
        SeedType(c.type);
        mfctest::ModalScript script;
        script.ExpectDialog(IDD_FILE_SELECTION, [&](HWND selection) {
            script.ExpectMessageBox(IDOK, {}, L"Please select at least one folder or file.");
            mfctest::Click(selection, IDOK);
            EXPECT_TRUE(IsWindowVisible(selection));
        }, IDCANCEL);
        standin::SafeArrayOwner items;
        const standin::TaskLaunchRecord record = Launch(items);
        ASSERT_TRUE(script.Verify());
        EXPECT_EQ(S_OK, record.launchResult);
        EXPECT_EQ(-1, record.cancel);
        EXPECT_FALSE(record.queued);
        EXPECT_TRUE(ItemsOf(items.get()).empty());
        EXPECT_EQ(c.writes, SelectionListWrites());
        EXPECT_TRUE(SelectionListPaths().empty());
    }
}

// The page gets the kinds of the selected files: a 3D PDF task that leaves both kinds' views to
// the user offers the tab of each kind selected, and no page for drawings alone. The launch
// dialog's Cancel then cancels the launch.
TEST_F(LaunchTest, TheConversionPageOffersTheChoicesOfTheSelectedKinds) {
    const long folder = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Design");
    const long part = Model().AddFile(folder, L"Bracket.FHDPRT");
    const long assembly = Model().AddFile(folder, L"Frame.fhdasm");
    const long drawing = Model().AddFile(folder, L"Frame.fhddrw");
    struct Case {
        const char* what;
        std::vector<long> files;
        std::vector<std::wstring> tabs;  // empty: no page offered
    };
    const Case cases[] = {
        {"a part and a drawing", {part, drawing}, {L"Part"}},
        {"an assembly and a drawing", {assembly, drawing}, {L"Assembly"}},
        {"all three", {drawing, assembly, part}, {L"Assembly", L"Part"}},
        {"a drawing", {drawing}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeedFixedConversion(OutputFormat3DPdf);
        SeedInstance(L"AsmThemeAndViewsChecks", _variant_t(9L, VT_I4));
        SeedInstance(L"PartThemeAndViewsChecks", _variant_t(9L, VT_I4));
        standin::TaskLaunchDialog launch(Client(), addIn_, instance_);
        mfctest::ModalScript script;
        std::vector<std::wstring> tabs;
        if (!c.tabs.empty())
            script.ExpectDialog(standin::kTaskLaunchCaption, [&](HWND) {
                tabs = TabTexts(launch.PageWindow(), IDC_CONVSET_3DPDF_TABS);
            }, IDCANCEL);
        standin::SafeArrayOwner items;
        Select(items, c.files);
        const standin::TaskLaunchRecord& record = launch.Run(HostWindow(), items);
        ASSERT_TRUE(script.Verify());
        EXPECT_EQ(S_OK, record.launchResult);
        EXPECT_EQ(c.tabs, tabs);
        EXPECT_EQ(!c.tabs.empty(), record.page.has_value());
        // Without a page the task goes straight into the queue; the launch dialog's Cancel ends it.
        EXPECT_EQ(c.tabs.empty(), record.queued);
        ASSERT_EQ(c.tabs.empty() ? 0u : 1u, record.presses.size());
        if (!c.tabs.empty()) {
            EXPECT_EQ(L"Cancel", record.presses[0].button);
        }
    }
}

// A page with a choice is offered to the client with its title and the add-in; the launch
// dialog's OK saves what the user chose into the task instance, which keeps the selection
// written before the page loaded and again at the end.
TEST_F(LaunchTest, TheLaunchDialogsOkSavesTheConversionPageIntoTheTaskInstance) {
    const long part = Model().AddFile(Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts"), L"Bracket.fhdprt");
    SeedFixedConversion(OutputFormatPdf);
    SeedInstance(L"FileFormat", _variant_t(0L, VT_I4));  // the format is the user's
    standin::TaskLaunchDialog launch(Client(), addIn_, instance_);
    mfctest::ModalScript script;
    script.ExpectDialog(standin::kTaskLaunchCaption, [&](HWND) {
        const HWND page = launch.PageWindow();
        ASSERT_TRUE(IsWindowVisible(page));
        const auto formats = mfctest::ComboItems(page, IDC_CONVSET_FORMAT);
        const auto step = std::find(formats.begin(), formats.end(), L"STEP (*.step)");
        ASSERT_NE(formats.end(), step);
        mfctest::SelectCombo(page, IDC_CONVSET_FORMAT, static_cast<int>(step - formats.begin()));
    });
    standin::SafeArrayOwner items;
        Select(items, {part});
    const standin::TaskLaunchRecord& record = launch.Run(HostWindow(), items);
    ASSERT_TRUE(script.Verify());

    ASSERT_TRUE(record.page);
    EXPECT_EQ(L"Conversion Settings", record.page->title);
    EXPECT_TRUE(record.page->hasAddIn);
    ASSERT_EQ(1u, record.presses.size());
    EXPECT_EQ(L"OK", record.presses[0].button);
    EXPECT_EQ(S_OK, record.presses[0].result);
    EXPECT_TRUE(record.queued);
    const auto format = instance_->Value(L"FileFormat");
    ASSERT_TRUE(format);
    EXPECT_EQ(OutputFormatStep, format->lVal);
    EXPECT_EQ(2u, SelectionListWrites());
    EXPECT_EQ(std::vector<std::wstring>{PathOf(part)}, SelectionListPaths());
    EXPECT_EQ((std::vector<Item>{FileItem(part)}), ItemsOf(items.get()));
}

// A script task gets neither a page nor a print dialog; its selection is stored once, a folder's
// files whatever their type, also after a conversion task ran in the same session; the launch
// button's OK saves nothing for it.
TEST_F(LaunchTest, AScriptTaskStoresItsSelectionOnlyAndItsOkSavesNothing) {
    const long folder = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Notes");
    const long notes = Model().AddFile(folder, L"Notes.txt");
    ComPtr<IVdxVault> runVault;
    ASSERT_EQ(S_OK, Vault()->QueryInterface(__uuidof(IVdxVault), reinterpret_cast<void**>(&runVault)));
    ASSERT_EQ(S_OK, addIn_->m_vdxManager.Init(runVault, TaskTypeConversion, false));  // as a conversion run left it
    SeedType(TaskTypeScript);

    mfctest::ModalScript script;
    script.ExpectDialog(IDD_FILE_SELECTION, [&](HWND selection) { AddFolder(script, selection, folder); });
    standin::SafeArrayOwner items;
    const standin::TaskLaunchRecord record = Launch(items);
    ASSERT_TRUE(script.Verify());
    EXPECT_TRUE(record.queued);
    EXPECT_FALSE(record.page);
    EXPECT_FALSE(addIn_->m_conversionSettingsPage);
    EXPECT_EQ(1u, SelectionListWrites());
    EXPECT_EQ(std::vector<std::wstring>{PathOf(notes)}, SelectionListPaths());

    const auto valuesBefore = instance_->Values();
    ComPtr<IVdxTaskInstance> instance;
    ASSERT_EQ(S_OK, Client().CreateTaskInstance(instance_, &instance));
    VdxCmd cmd{};
    cmd.type = HookTaskLaunchButton;
    cmd.vault = Vault();
    cmd.taskObject = instance;
    _bstr_t ok(L"OK");
    cmd.text = ok;
    SAFEARRAY* none = items.Detach();
    EXPECT_EQ(S_OK, addIn_->HandleCommand(&cmd, &none));
    *items.put() = none;
    EXPECT_EQ(valuesBefore.size(), instance_->Values().size());
}

// A launch that cannot read what it needs stops there: nothing is queued or stored.
TEST_F(LaunchTest, AFailedReadEndsTheLaunch) {
    const long part = Model().AddFile(standin::VaultModel::kRootFolderId, L"Bracket.fhdprt");
    struct Case {
        const char* what;
        long type;
        const wchar_t* call;
        int nth;  // 0: every call
    };
    const Case cases[] = {
        {"the task's name", TaskTypeScript, L"IVdxTaskInstance::GetName", 0},
        {"the print dialog's flag (after the type)", TaskTypePrint, L"IVdxTaskInstance::GetValue", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log().ClearFaults();
        Log().Clear();
        SeedType(c.type);
        if (c.nth)
            Log().Fail(c.call, E_ACCESSDENIED, c.nth);
        else
            Log().Fail(c.call, E_ACCESSDENIED);
        standin::SafeArrayOwner items;
        Select(items, {part});
        const standin::TaskLaunchRecord record = Launch(items);
        EXPECT_EQ(E_ACCESSDENIED, record.launchResult);
        EXPECT_FALSE(record.queued);
        EXPECT_EQ(0u, SelectionListWrites());
    }
}

}  // namespace
}  // namespace launchtest
