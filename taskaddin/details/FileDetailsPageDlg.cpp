#include "FileDetailsPageDlg.h"

#include <shellapi.h>

#include <cwchar>
#include <memory>
#include <optional>
#include <type_traits>

#include "CStringList.h"
#include "DetailsPageIds.h"
#include "FileDetailsRow.h"
#include "IconLibrary.h"
#include "Registry.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"

namespace {

constexpr int kPrinterImageId = 257;
constexpr wchar_t kFolderImage[] = L"PNG_FOLDER_VAULT";
constexpr int kFolderImageUse = 3;

struct IconDestroyer {
    void operator()(HICON icon) const {
        if (icon) DestroyIcon(icon);
    }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

using Column = CFileDetailsPageDlg::Column;

// A column's heading and its width in tenths of the list's width.
struct ColumnLayout {
    Column column;
    UINT textId;
    const wchar_t* text;
    int tenths;
};
constexpr ColumnLayout kSourceFile{Column::Name, 116, L"Source File", 3};
constexpr ColumnLayout kFileName{Column::Name, 117, L"File Name", 3};
constexpr ColumnLayout kConfiguration{Column::Configuration, 118, L"Configuration", 3};
constexpr ColumnLayout kPrinter{Column::Printer, 119, L"Printer", 3};
constexpr ColumnLayout kVersion{Column::Version, 120, L"Version", 1};
constexpr ColumnLayout kFoundIn{Column::FoundIn, 121, L"Found in", 6};
constexpr ColumnLayout kOutputFile{Column::OutputFile, 122, L"Output File", 8};

std::vector<ColumnLayout> ColumnsOf(long taskType, bool finished) {
    if (finished && taskType == TaskTypeConversion)
        return {kSourceFile, kConfiguration, kVersion, kFoundIn, kOutputFile};
    if (finished && taskType == TaskTypePrint) return {kFileName, kConfiguration, kPrinter, kVersion, kFoundIn};
    return {kFileName, kVersion, kFoundIn};
}

// The printer and vault folder icons go into the system's small-icon list, which every list of
// the process shares: once per process, so that each details view does not add them anew. An
// icon the library could not give is tried again by the next page.
struct ProcessImages {
    HIMAGELIST list = nullptr;
    int printer = -1;
    int folder = -1;
};

const ProcessImages& AddProcessImages(HIMAGELIST systemList) {
    static ProcessImages images;
    if (images.list != systemList) images = ProcessImages{systemList};
    if (images.printer < 0) {
        // A shared image of the library: the list takes a copy and the library keeps it.
        if (HANDLE icon = LoadIconLibraryImage(kPrinterImageId, IMAGE_ICON, LR_SHARED, 0, 0))
            images.printer = ImageList_AddIcon(systemList, static_cast<HICON>(icon));
    }
    if (images.folder < 0) {
        const UniqueIcon icon(LoadPngImageIconAsPerDPI(kFolderImage, kFolderImageUse));
        if (icon) images.folder = ImageList_AddIcon(systemList, icon.get());
    }
    return images;
}

// A stored width: a decimal number, its low 16 bits as the list takes them; nothing for a text
// that is no number.
std::optional<int> StoredWidth(const CString& text) {
    const wchar_t* start = text.GetString();
    wchar_t* end = nullptr;
    const long value = std::wcstol(start, &end, 10);
    if (end == start || *end != L'\0') return std::nullopt;
    return static_cast<int>(value & 0xFFFF);
}

}  // namespace

CFileDetailsPageDlg::CFileDetailsPageDlg(IVdxVault* vault, IVdxTaskInstance* task, long taskType, bool finished,
                                         CWnd* parent)
    : CSetupPage(IDD_TASK_DETAILS, parent), vault_(vault), task_(task), taskType_(taskType), finished_(finished) {
    MapMessage(WM_DESTROY, &CFileDetailsPageDlg::OnDestroy);
    MapSize(&CFileDetailsPageDlg::OnSize);
}

// The window goes while the page is whole, so that its widths are stored as when the host
// closes it.
CFileDetailsPageDlg::~CFileDetailsPageDlg() {
    if (IsWindow()) DestroyWindow();
}

CFileDetailsPageDlg::Column CFileDetailsPageDlg::ColumnAt(int column) const {
    return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<std::size_t>(column)]
                                                                      : Column::Name;
}

std::wstring CFileDetailsPageDlg::WidthsValueName(long taskType) {
    switch (taskType) {
        case TaskTypeConversion:
            return L"Col_Conv";
        case TaskTypePrint:
            return L"Col_Print";
        case TaskTypeScript:
            return L"Col_General";
        default:
            return L"Col_NA";
    }
}

BOOL CFileDetailsPageDlg::OnInitDialog() {
    VelmoraStringFileScope strings;
    const BOOL result = CSetupPage::OnInitDialog();
    list_.SubclassDlgItem(IDC_DETAILS_LIST, this);
    InitStrings(L"", TRUE);
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    mvFixCtrl(IDC_DETAILS_LIST, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    InsertColumns();
    AttachImages();
    FillRows();
    mvFlushWindowSize(false);
    RestoreColumnWidths();
    return result;
}

void CFileDetailsPageDlg::InsertColumns() {
    CRect client;
    list_.GetClientRect(&client);
    const int unit = client.Width() / 10;
    columns_.clear();
    for (const ColumnLayout& layout : ColumnsOf(taskType_, finished_)) {
        const int index = static_cast<int>(columns_.size());
        if (list_.InsertColumn(index, TaskText(layout.textId, layout.text), LVCFMT_LEFT, layout.tenths * unit) != index)
            continue;
        columns_.push_back(layout.column);
    }
}

void CFileDetailsPageDlg::AttachImages() {
    SHFILEINFOW info{};
    const auto systemList = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (!systemList) return;
    const ProcessImages& images = AddProcessImages(systemList);
    printerImage_ = images.printer;
    folderImage_ = images.folder;
    ::SendMessageW(list_.m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(systemList));
}

void CFileDetailsPageDlg::FillRows() {
    std::vector<VdxManager::File> entries;
    try {
        VdxManager manager;
        if (FAILED(manager.ReadFileList(task_, entries, finished_))) return;
        if (FAILED(manager.Init(vault_, 0, false))) return;
        if (FAILED(manager.GetLatestVersions(entries))) return;
    } catch (const _com_error&) {
        // The page stays empty: the details view has nothing to say about why.
        return;
    }
    for (const VdxManager::File& entry : entries) {
        auto* row = new FileDetailsRow(*this, entry);
        list_.InsertRow(0, row);
        rows_.AddTail(row);
    }
    list_.SetItemCountEx(list_.GetRowCount(), LVSICF_NOINVALIDATEALL);
    list_.Invalidate();
}

void CFileDetailsPageDlg::RestoreColumnWidths() {
    Registry key;
    if (!key.Open(HKEY_CURRENT_USER, kWidthsKey, KEY_READ, true)) return;
    CStringList widths;
    if (!key.GetStringList(WidthsValueName(taskType_).c_str(), widths)) {
        // A value that is there but no list of widths is not this page's to replace.
        if (key.LastError() == ERROR_FILE_NOT_FOUND) widthsLoaded_ = true;
        return;
    }
    widthsLoaded_ = true;
    const int columns = list_.GetColumnCount();
    POSITION position = widths.GetHeadPosition();
    for (int column = 0; column < columns && position; ++column)
        if (const std::optional<int> width = StoredWidth(widths.GetNext(position)))
            list_.SetColumnWidth(column, *width);
}

void CFileDetailsPageDlg::SaveColumnWidths() {
    if (!widthsLoaded_ || !list_.IsWindow()) return;
    CStringList widths;
    const int columns = list_.GetColumnCount();
    for (int column = 0; column < columns; ++column) {
        CString width;
        width.Format(L"%d", list_.GetColumnWidth(column));
        widths.AddTail(width);
    }
    Registry key;
    // The widths are a convenience: a key that cannot be written keeps what it has.
    if (key.Open(HKEY_CURRENT_USER, kWidthsKey, KEY_WRITE, true))
        key.SetStringList(WidthsValueName(taskType_).c_str(), widths);
}

LRESULT CFileDetailsPageDlg::OnDestroy(WPARAM, LPARAM) {
    SaveColumnWidths();
    return Default();
}

void CFileDetailsPageDlg::OnSize(UINT, int, int) {
    Default();
    if (!mbIsStrWndInitialized()) return;
    mvUpdateFixedCtrls();
    mvFlushWindowSize(true);
}
