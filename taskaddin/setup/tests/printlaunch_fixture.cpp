/*
 * Builds the vault files and the task instance for the launch tests, runs the dialog over a
 * command array and reads back what it left. SetUp seeds values that let a launch pass as it
 * comes; a test overrides them before it calls Launch. Launch fills items_, and Items and ItemIds
 * read that array afterwards, so they show the latest launch. The tree helpers look up live
 * windows and work while the dialog is open, that is, inside a script's callback.
 */
#include "printlaunch_fixture.h"

#include <commctrl.h>

#include "SafeArray.h"
#include "XRefTreeList.h"

namespace printlaunchtest {

void PrintLaunchTest::SetUp() {
    setuptest::SetupPageTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so its outcome is asked
    // for here before the model is used.
    if (HasFatalFailure()) return;
    parts = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
    frame = Model().AddFile(parts, L"Frame.fhdasm", 2, "frame");
    bracket = Model().AddFile(parts, L"Bracket.fhdprt", 3, "bracket");
    plate = Model().AddFile(parts, L"Plate.fhdprt", 1, "plate");
    notes = Model().AddFile(parts, L"Notes.txt", 1, "notes");
    drawing = Model().AddFile(parts, L"Frame.fhddrw", 1, "drawing");
    ASSERT_TRUE(parts && frame && bracket && plate && notes && drawing);
    Model().SetReferences(frame, 0, {bracket, plate, notes});
    // The link runs from the drawing to the frame, and the tree lists the drawing under the frame
    // because of it.
    Model().SetReferences(drawing, 0, {frame});
    // The task instance comes from a client of its own, so LaunchLog sets faults and counts calls
    // apart from the base class's Log.
    launchClient_ = std::make_unique<standin::StandIn>(VaultRoot());
    instanceState_ = std::make_shared<standin::TaskInstanceState>();
    ASSERT_EQ(S_OK, launchClient_->CreateTaskInstance(instanceState_, &instance_));
    // A launch that can print as it comes: the user picks one of two stored printers.
    SeedLaunch(L"__printer_prseltype", _variant_t(1L, VT_I4));
    SeedLaunch(L"__printer_prnamelist", _variant_t(L"Office\nPlotter"));
    SeedLaunch(L"__printer_prname", _variant_t(L"Plotter"));
    // No margins page unless a test asks for it.
    for (const wchar_t* name : {L"__printer_margintype", L"__printer_headertype", L"__printer_footertype"})
        SeedLaunch(name, _variant_t(0L, VT_I4));
}

void PrintLaunchTest::TearDown() {
    if (items_) SafeArrayDestroy(items_);
    items_ = nullptr;
    setuptest::SetupPageTest::TearDown();
}

std::wstring PrintLaunchTest::FolderPath() const { return VaultRoot() + L"\\Parts"; }

bool PrintLaunchTest::Launch(const std::vector<long>& fileIds, bool show) {
    if (items_) SafeArrayDestroy(items_);
    SafeArray<CmdDataItem> records(static_cast<ULONG>(fileIds.size()));
    for (std::size_t i = 0; i < fileIds.size(); ++i) {
        auto file = Model().File(fileIds[i]);
        CmdDataItem& record = records[static_cast<LONG>(i)];
        record.firstId = fileIds[i];
        record.secondId = file ? file->folderId : 0;
        record.firstText = SysAllocString(file ? file->localPath.c_str() : L"");
        record.kind = 1;
    }
    // items_ owns the array from here on; its address is passed below so that the dialog can put
    // another array in its place.
    items_ = records.Detach();
    VdxCmd cmd{};
    cmd.type = 44;
    cmd.window = HandleToLong(HostWindow());
    cmd.vault = Vault();
    cmd.taskObject = instance_;
    return ShowPrintDialog(Vault(), &cmd, &items_, show);
}

std::vector<Item> PrintLaunchTest::Items() const {
    std::vector<Item> items;
    SafeArray<CmdDataItem> records(items_);
    for (LONG i = 0; i < records.Count(); ++i) {
        const CmdDataItem& record = records[i];
        // A BSTR may be null for an empty string, and std::wstring cannot be built from null.
        Item item{record.firstId, record.secondId,
                  record.firstText ? record.firstText : L"", record.secondText ? record.secondText : L"",
                  record.kind, record.fourthId};
        item.restZero = record.thirdId == 0 && record.reserved1 == 0 && record.reserved2 == 0 &&
                        record.reserved3 == 0 && record.reserved4 == 0 && record.reserved5 == 0 &&
                        record.reserved6 == 0;
        items.push_back(item);
    }
    return items;
}

std::vector<long> PrintLaunchTest::ItemIds() const {
    std::vector<long> ids;
    for (const Item& item : Items()) ids.push_back(item.fileId);
    return ids;
}

// -99 stands for a missing value as well as for one of another type, so a comparison with a number
// also checks for VT_I4.
long PrintLaunchTest::LaunchNumber(const wchar_t* name) const {
    const auto value = LaunchValue(name);
    return value && value->vt == VT_I4 ? value->lVal : -99;
}

HWND PrintLaunchTest::TreeWindow(HWND dialog) {
    return FindWindowExW(GetDlgItem(dialog, IDC_PRINTUI_TABS), nullptr, standin::kXRefTreeListClass, nullptr);
}

HWND PrintLaunchTest::TreeList(HWND dialog) { return GetDlgItem(TreeWindow(dialog), standin::kXRefTreeListViewId); }

std::vector<TreeRow> PrintLaunchTest::Rows(HWND dialog) {
    std::vector<TreeRow> rows;
    HWND list = TreeList(dialog);
    const auto cells = mfctest::ListViewRows(TreeWindow(dialog), standin::kXRefTreeListViewId);
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        LVITEMW item{};
        item.mask = LVIF_INDENT | LVIF_STATE;
        item.iItem = i;
        item.stateMask = LVIS_STATEIMAGEMASK;
        ListView_GetItem(list, &item);
        // The state image sits in bits 12 to 15: 0 is no box, 1 an empty one, 2 a ticked one. So
        // 0x2000 gives image 2 and tick 1, while no image gives -1.
        const int image = static_cast<int>((item.state & LVIS_STATEIMAGEMASK) >> 12);
        rows.push_back({item.iIndent, image == 0 ? -1 : image - 1, cells[i]});
    }
    return rows;
}

std::vector<std::wstring> PrintLaunchTest::Names(HWND dialog) {
    std::vector<std::wstring> names;
    for (const TreeRow& row : Rows(dialog)) names.push_back(row.cells.empty() ? L"" : row.cells[0]);
    return names;
}

void PrintLaunchTest::Tick(HWND dialog, int row, bool ticked) { ListView_SetCheckState(TreeList(dialog), row, ticked); }

// The children's rows go in below the expanded row, so later row numbers must count them: after
// expanding row 0 the bracket is row 1.
void PrintLaunchTest::Expand(HWND dialog, int row) {
    mfctest::DoubleClickListViewItem(TreeWindow(dialog), standin::kXRefTreeListViewId, row);
}

}  // namespace printlaunchtest
