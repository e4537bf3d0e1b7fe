/*
 * Lets the user edit a table of mappings, each giving one destination variable a source: a
 * property of the source file, the conversion date, a free text or another variable. The rows live
 * twice, in rows_ and in the list control, and the same index must mean the same mapping in both;
 * loading and editing therefore both go through AddRow. Selecting a row fills the editing
 * controls, and their change handlers write back to that row. LoadSettings relies on the list
 * control and the variable names that OnInitDialog prepares. SaveSettings turns rows_ into one
 * text value, a line for each row.
 */
#include "FileCardPageDlg.h"

#include <comdef.h>

#include <memory>
#include <type_traits>

#include "FileCardIds.h"
#include "Glimpane.h"
#include "IconLibrary.h"
#include "MakerLibraries.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"
#include "VdxManager.h"

namespace {

// The controls that act on the selected row: both combos, the free text and Remove. Add stays
// outside the group because it needs no selection.
constexpr int kControlGroup = 0;
// Used both for the size of the image list and for loading the PNG icons, so that the two agree.
constexpr int kImageUse = 3;
constexpr long kVariableListUtility = 9;

struct IconDestroyer {
    void operator()(HICON icon) const {
        if (icon) DestroyIcon(icon);
    }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

// The kinds in the order of the image list; every kind but 2 is a PNG of the icon library.
struct KindImage {
    long kind;
    // Null for the folder, which CreateImages loads by kFolderImageId as a shared icon instead.
    const wchar_t* png;
};
constexpr KindImage kKindImages[] = {
    {CardSourcePath, L"PNG_FILE"},
    {CardSourceFolder, nullptr},
    {CardSourceConfiguration, L"PNG_CONFIG_SELECTED"},
    {CardSourceRevision, L"PNG_CHECK_MARK"},
    {CardSourceLatestRevision, L"PNG_LATEST_REVISION"},
    {CardSourceVersion, L"PNG_VERSION_NUMBER"},
    {CardSourceWorkflowState, L"PNG_WORKFLOW"},
    {CardSourceDate, L"PNG_DATE_TIME"},
    {CardSourceText, L"PNG_FILE_MODIFIED"},
    {CardSourceVariable, L"PNG_ALL_CARD"},
};
constexpr int kFolderImageId = 122;

// The source kinds offered before the vault's variables.
constexpr long kSourceKinds[] = {
    CardSourcePath,          CardSourceFolder,         CardSourceConfiguration,
    CardSourceRevision,      CardSourceLatestRevision, CardSourceVersion,
    CardSourceWorkflowState, CardSourceDate,           CardSourceText,
};

// The client's own variables, which no mapping may fill.
constexpr const wchar_t* kSystemVariables[] = {
    L"_FH_Last_Saved_With_",
    L"_FH_Detailing_Mode_",
    L"_FH_Last_Open_Time_",
    L"_FH_LDR_Mode_",
};

// Compares without regard to case. FillCombos uses this to leave the names out of both combos;
// they stay in variableIds_, so a stored row that names one still loads.
bool IsSystemVariable(const std::wstring& name) {
    for (const wchar_t* system : kSystemVariables)
        if (lstrcmpiW(name.c_str(), system) == 0) return true;
    return false;
}

// The text of a source kind; a variable of the source's card shows its own name instead.
CString KindText(long kind) {
    // The text is also a key: ShowRow finds a row's combo entry by comparing it, so no two kinds
    // may share a text. A variable or an unknown kind gives an empty string.
    switch (kind) {
        case CardSourcePath:
            return TaskText(23, L"Source File Name");
        case CardSourceFolder:
            return TaskText(81, L"Source File Path");
        case CardSourceConfiguration:
            return TaskText(82, L"Source Configuration");
        case CardSourceRevision:
            return TaskText(83, L"Source Revision Number");
        case CardSourceVersion:
            return TaskText(84, L"Source Version Number");
        case CardSourceWorkflowState:
            return TaskText(85, L"Source Workflow State");
        case CardSourceDate:
            return TaskText(86, L"Conversion Date and Time");
        case CardSourceText:
            return TaskText(87, L"Free Text");
        case CardSourceLatestRevision:
            return TaskText(194, L"Source Latest Revision Number");
        default:
            return CString();
    }
}

// For these two kinds the source text is data that must be stored. For the others it is only a
// label, which LoadSettings rebuilds from the kind.
bool TakesText(long kind) { return kind == CardSourceText || kind == CardSourceVariable; }

bool HasLineBreak(const std::wstring& text) { return text.find_first_of(L"\r\n") != std::wstring::npos; }

// A line break in a field would split its line: the reader would take the rest as a line of its own.
std::wstring WithoutLineBreaks(std::wstring text) {
    // The parts are joined without a space: "a\r\nb" becomes "ab".
    std::erase_if(text, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
    return text;
}

// The non-empty lines of a FileCardData text, each as it was stored.
std::vector<std::wstring> StoredLines(const std::wstring& text) {
    // For "A\r\n\nB" the result is "A\r" and "B": the empty line is skipped, the carriage return
    // stays for the caller to remove, and the last line needs no line break.
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::wstring TextOf(const CString& text) { return std::wstring(text.GetString(), text.GetLength()); }

// The vault's variable list: the vault itself, else its utility.
ComPtr<IVdxVariableMgr> VariableList(IVdxVault5* vault) {
    // The result is empty when there is no vault or neither object offers the interface, so
    // callers must test it.
    ComPtr<IVdxVariableMgr> list;
    if (!vault) return list;
    if (SUCCEEDED(vault->QueryInterface(IidOf<IVdxVariableMgr>(), reinterpret_cast<void**>(&list))) && list)
        return list;
    ComPtr<IUnknown> utility;
    if (SUCCEEDED(vault->CreateUtility(kVariableListUtility, &utility)) && utility)
        utility->QueryInterface(IidOf<IVdxVariableMgr>(), reinterpret_cast<void**>(&list));
    return list;
}

// Reads one variable into ids; false when the host could not say what it is.
bool ReadVariable(IVdxVariableMgr& list, long& position, std::map<std::wstring, long>& ids) {
    ComPtr<IVdxVariable> variable;
    if (FAILED(list.GetNextVariable(&position, &variable)) || !variable) return false;
    BSTR name = nullptr;
    long id = 0;
    const bool read = SUCCEEDED(variable->GetName(&name)) && SUCCEEDED(variable->GetId(&id));
    // Takes over the BSTR without copying it, so the name is freed on every way out, also when
    // GetId failed after GetName had succeeded.
    const _bstr_t owner(name, false);
    // A name that comes twice keeps the id read last.
    if (read) ids[name ? std::wstring(name, SysStringLen(name)) : std::wstring()] = id;
    return read;
}

// Makes sure the task holds an entry for the variable.
void EnsureVariableEntry(IVdxTaskProperties* task, long variableId) {
    // Only S_FALSE leads to a write. An entry that exists is left as it is, and so is the task
    // when the query fails.
    _variant_t entry;
    if (task->GetVariableEntry(variableId, &entry) == S_FALSE)
        task->SetVariableEntry(variableId, _variant_t(L""));
}

}  // namespace

CFileCardPageDlg::CFileCardPageDlg(IVdxVault5* vault, CWnd* parent)
    : CSetupPage(IDD_FILE_CARD, parent), vault_(vault) {
    MapCommand(IDC_FILECARD_ADD, BN_CLICKED, &CFileCardPageDlg::OnAdd);
    MapCommand(IDC_FILECARD_REMOVE, BN_CLICKED, &CFileCardPageDlg::OnRemove);
    MapNotify(IDC_FILECARD_LIST, LVN_ITEMCHANGED, &CFileCardPageDlg::OnListItemChanged);
    MapCommand(IDC_FILECARD_DESTINATION, CBN_SELCHANGE, &CFileCardPageDlg::OnDestinationChanged);
    MapCommand(IDC_FILECARD_SOURCE, CBN_SELCHANGE, &CFileCardPageDlg::OnSourceChanged);
    MapCommand(IDC_FILECARD_FREE_TEXT, EN_CHANGE, &CFileCardPageDlg::OnFreeTextChanged);
}

// The display-scaling instance is shared by every page and dialog of the client: it is not
// this page's to delete. The controls let go of the image list before it goes.
CFileCardPageDlg::~CFileCardPageDlg() {
    // A control has no window if the dialog was never created, so each handle is tested first.
    if (list_.m_hWnd) list_.SetImageList(nullptr, LVSIL_SMALL);
    if (destinationCombo_.m_hWnd) destinationCombo_.SetImageList(nullptr);
    if (sourceCombo_.m_hWnd) sourceCombo_.SetImageList(nullptr);
}

BOOL CFileCardPageDlg::OnInitDialog() {
    VelmoraStringFileScope strings;
    const BOOL result = CSetupPage::OnInitDialog();
    list_.SubclassDlgItem(IDC_FILECARD_LIST, this);
    destinationCombo_.SubclassDlgItem(IDC_FILECARD_DESTINATION, this);
    sourceCombo_.SubclassDlgItem(IDC_FILECARD_SOURCE, this);
    freeText_.SubclassDlgItem(IDC_FILECARD_FREE_TEXT, this);
    // A free text of any length: the edit's default limit would cut what the user types.
    freeText_.LimitText(0);

    InitStrings(L"FileCardPageDlg");
    for (int id :
         {IDC_FILECARD_DESTINATION, IDC_FILECARD_SOURCE, IDC_FILECARD_FREE_TEXT, IDC_FILECARD_REMOVE})
        mvAddControl(kControlGroup, id);
    // No row is selected yet; ShowRow enables the controls once one is.
    mvEnableGroup(kControlGroup, false);

    // The order matters: InsertColumns hands the image list to the list control, and FillCombos
    // needs both the image indexes and the variable names.
    CreateImages();
    InsertColumns();
    ReadVaultVariables();
    FillCombos();
    return result;
}

void CFileCardPageDlg::CreateImages() {
    // The system's small icon size serves when the scaling helper cannot be used.
    SIZE size{GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)};
    if (PatternLibraryReady()) size = CDPIHelper::get()->getDesiredBitmapImageSz(kImageUse);
    images_.Create(size.cx, size.cy, ILC_COLOR32 | ILC_MASK, static_cast<int>(std::size(kKindImages)), 0);
    for (const KindImage& image : kKindImages) {
        if (image.png) {
            const UniqueIcon icon(LoadPngImageIconAsPerDPI(image.png, kImageUse));
            // The index is the one Add returned, not the position in kKindImages, so an icon that
            // fails to load leaves its own kind at -1 and does not shift the pictures of the
            // others.
            kindImages_[image.kind] = icon ? images_.Add(icon.get()) : -1;
        } else {
            // A shared image of the library: it is not ours to destroy.
            const HICON icon =
                static_cast<HICON>(LoadIconLibraryImage(kFolderImageId, IMAGE_ICON, LR_SHARED, 0, 0));
            kindImages_[image.kind] = icon ? images_.Add(icon) : -1;
        }
    }
}

void CFileCardPageDlg::InsertColumns() {
    CRect client;
    list_.GetClientRect(&client);
    // Half of the client width less 10 pixels: a width of 310 gives two columns of 150.
    const int width = (client.Width() - 10) / 2;
    list_.InsertColumn(0, TaskText(79, L"Destination Variable"), LVCFMT_LEFT, width);
    // This also goes in at 0 and pushes the first column to the right. Source ends as column 0 and
    // Destination Variable as column 1, the subitems that AddRow fills.
    list_.InsertColumn(0, TaskText(80, L"Source"), LVCFMT_LEFT, width);
    // Without LVS_EX_SUBITEMIMAGES the icon of the destination, a subitem, would not be drawn.
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    list_.SetImageList(&images_, LVSIL_SMALL);
}

// The flag is set only after the walk has reached position 0. If a read fails half way, the names
// found so far stay usable, but a missing name then proves nothing, and LoadSettings keeps such
// rows instead of dropping them.
void CFileCardPageDlg::ReadVaultVariables() {
    variableIds_.clear();
    variablesComplete_ = false;
    const ComPtr<IVdxVariableMgr> list = VariableList(vault_);
    long position = 0;
    if (!list || FAILED(list->GetFirstVariablePosition(&position))) return;
    while (position != 0)
        if (!ReadVariable(*list, position, variableIds_)) return;
    variablesComplete_ = true;
}

void CFileCardPageDlg::FillCombos() {
    const int variableImage = ImageOf(CardSourceVariable);
    for (long kind : kSourceKinds) {
        const int image = ImageOf(kind);
        // The kind goes in as item data, from which OnSourceChanged reads it back.
        sourceCombo_.InsertItem(-1, KindText(kind), image, image, kind);
    }
    for (const auto& [name, id] : variableIds_) {
        if (IsSystemVariable(name)) continue;
        destinationCombo_.InsertItem(-1, name.c_str(), variableImage, variableImage, CardSourceVariable);
        sourceCombo_.InsertItem(-1, name.c_str(), variableImage, variableImage, CardSourceVariable);
    }
    destinationCombo_.SetCurSel(-1);
    sourceCombo_.SetCurSel(-1);
    destinationCombo_.SetImageList(images_);
    sourceCombo_.SetImageList(images_);
}

// Gives -1 for a kind without an entry as well as for one whose icon could not be loaded.
int CFileCardPageDlg::ImageOf(long kind) const {
    const auto found = kindImages_.find(kind);
    return found == kindImages_.end() ? -1 : found->second;
}

// A negative index appends a row, any other overwrites that row; the result is the row's index, or
// -1 if the list refused it. The row is still read after push_back, which may move the storage of
// rows_, so callers pass a local copy and not a reference into rows_.
int CFileCardPageDlg::AddRow(int index, const Row& row) {
    if (index < 0) {
        // The row's data first: the list notifies while the row goes in.
        rows_.push_back(row);
        index = list_.InsertItem(list_.GetItemCount(), row.sourceText.c_str());
        if (index < 0) {
            // Takes the data back out so that rows_ and the list stay the same length.
            rows_.pop_back();
            return -1;
        }
    } else {
        rows_[index] = row;
    }
    LVITEMW destination{};
    destination.mask = LVIF_TEXT | LVIF_IMAGE;
    destination.iItem = index;
    destination.iSubItem = 1;
    // The cast only satisfies the structure's type: setting an item reads the text and does not
    // write to it.
    destination.pszText = const_cast<LPWSTR>(row.destination.c_str());
    destination.iImage = ImageOf(CardSourceVariable);
    list_.SetItem(&destination);
    LVITEMW source{};
    source.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    source.iItem = index;
    source.pszText = const_cast<LPWSTR>(row.sourceText.c_str());
    source.iImage = ImageOf(row.kind);
    source.lParam = row.kind;
    list_.SetItem(&source);
    return index;
}

// The first selected row, or -1. The upper bound matters because the list can notify while it and
// rows_ briefly differ in length, as in OnRemove.
int CFileCardPageDlg::SelectedRow() const {
    const int index = list_.m_hWnd ? list_.GetNextItem(-1, LVNI_SELECTED) : -1;
    return index >= 0 && index < static_cast<int>(rows_.size()) ? index : -1;
}

std::wstring CFileCardPageDlg::ComboText(const CComboBoxEx& combo, int index) {
    if (index < 0) return std::wstring();
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT;
    item.iItem = index;
    // Variable names and kind texts are short; the buffer grows for the odd long one.
    for (int size = 256;; size *= 2) {
        std::wstring text(static_cast<std::size_t>(size), L'\0');
        item.pszText = text.data();
        item.cchTextMax = size;
        if (!combo.GetItem(&item)) return std::wstring();
        // The control may point pszText at its own storage instead of filling the buffer, so the
        // returned pointer has to be checked.
        if (item.pszText != text.data()) return item.pszText ? item.pszText : L"";
        text.resize(wcslen(text.c_str()));
        // A text that fills the buffer may have been cut. With 300 characters the first pass
        // yields 255, which is not below 255, so the buffer doubles to 512 and the second pass
        // returns all 300.
        if (static_cast<int>(text.size()) < size - 1) return text;
    }
}

// Returns the first entry that matches without regard to case, or -1, which SetCurSel takes as
// "select nothing".
int CFileCardPageDlg::FindEntry(const CComboBoxEx& combo, const std::wstring& text) {
    const int count = combo.GetCount();
    for (int index = 0; index < count; ++index)
        if (lstrcmpiW(ComboText(combo, index).c_str(), text.c_str()) == 0) return index;
    return -1;
}

void CFileCardPageDlg::SetFreeText(const std::wstring& text) {
    // Setting the text makes the edit send EN_CHANGE before the call returns. The flag keeps
    // OnFreeTextChanged from taking the page's own change for typing and writing it into the
    // selected row.
    settingFreeText_ = true;
    freeText_.SetWindowText(text.c_str());
    settingFreeText_ = false;
}

void CFileCardPageDlg::ShowRow(int index) {
    const Row& row = rows_[index];
    mbEnableCtrl(IDC_FILECARD_REMOVE, true);
    mbEnableCtrl(IDC_FILECARD_DESTINATION, true);
    mbEnableCtrl(IDC_FILECARD_SOURCE, true);
    // SetCurSel sends no CBN_SELCHANGE, so showing a row does not run the change handlers. A
    // destination that is not in the combo shows as no selection, and the row keeps its name.
    destinationCombo_.SetCurSel(FindEntry(destinationCombo_, row.destination));
    if (row.kind == CardSourceText) {
        // A free text row holds the user's text in sourceText, so its combo entry is found by the
        // kind's label. In the other rows sourceText is itself the text of the entry.
        sourceCombo_.SetCurSel(FindEntry(sourceCombo_, TextOf(KindText(CardSourceText))));
        mbEnableCtrl(IDC_FILECARD_FREE_TEXT, true);
        SetFreeText(row.sourceText);
    } else {
        sourceCombo_.SetCurSel(FindEntry(sourceCombo_, row.sourceText));
        SetFreeText(std::wstring());
        mbEnableCtrl(IDC_FILECARD_FREE_TEXT, false);
    }
}

void CFileCardPageDlg::OnAdd() {
    Row row;
    row.destination = destinationCombo_.GetCount() > 0 ? ComboText(destinationCombo_, 0) : std::wstring();
    row.kind = CardSourceText;
    const int index = AddRow(-1, row);
    if (index < 0) return;
    // Index -1 addresses all items. The old selection has to go first, since SelectedRow reports
    // the first selected row and could otherwise name an older one.
    list_.SetItemState(-1, 0, LVIS_SELECTED);
    // Selecting the row makes the list notify, and OnListItemChanged then fills the controls
    // through ShowRow.
    list_.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    GotoDlgCtrl(&destinationCombo_);
}

void CFileCardPageDlg::OnRemove() {
    const int index = SelectedRow();
    if (index < 0) return;
    // The index is fetched before the deletion, because afterwards the list no longer reports this
    // row as selected.
    list_.DeleteItem(index);
    rows_.erase(rows_.begin() + index);
    // The list need not say that the selection went with the row.
    if (SelectedRow() < 0) ShowNoSelection();
}

void CFileCardPageDlg::ShowNoSelection() {
    SetFreeText(std::wstring());
    mvEnableGroup(kControlGroup, false);
    destinationCombo_.SetCurSel(-1);
    sourceCombo_.SetCurSel(-1);
}

void CFileCardPageDlg::OnListItemChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    const int index = SelectedRow();
    if (index < 0)
        ShowNoSelection();
    else if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED))
        ShowRow(index);
}

void CFileCardPageDlg::OnDestinationChanged() {
    const int index = SelectedRow();
    const int chosen = destinationCombo_.GetCurSel();
    if (index < 0 || chosen < 0) return;
    Row row = rows_[index];
    row.destination = ComboText(destinationCombo_, chosen);
    // The edited row no longer matches the line it was loaded from, so SaveSettings must format it
    // anew. The other change handlers do the same.
    row.storedLine.reset();
    AddRow(index, row);
}

void CFileCardPageDlg::OnSourceChanged() {
    const int index = SelectedRow();
    const int chosen = sourceCombo_.GetCurSel();
    if (index < 0 || chosen < 0) return;
    Row row = rows_[index];
    row.kind = static_cast<long>(sourceCombo_.GetItemData(chosen));
    if (row.kind == CardSourceText) {
        // What the edit shows is the row's free text (empty unless the row was a free text already).
        CString text;
        freeText_.GetWindowText(text);
        row.sourceText = TextOf(text);
    } else {
        row.sourceText = ComboText(sourceCombo_, chosen);
        // Empties the edit, so that a later switch back to free text does not pick up the old
        // text.
        SetFreeText(std::wstring());
    }
    row.storedLine.reset();
    AddRow(index, row);
    mbEnableCtrl(IDC_FILECARD_FREE_TEXT, row.kind == CardSourceText);
}

void CFileCardPageDlg::OnFreeTextChanged() {
    // Skips the changes SetFreeText makes itself.
    if (settingFreeText_) return;
    const int index = SelectedRow();
    if (index < 0 || rows_[index].kind != CardSourceText) return;
    CString typed;
    freeText_.GetWindowText(typed);
    const std::wstring text = TextOf(typed);
    if (HasLineBreak(text)) {
        // A line break would end the stored line early: keep the row's text as it was.
        MessageBox(TaskText(1061, L"The free text cannot contain a line break."), SetupMessageCaption(),
                   MB_OK | MB_ICONWARNING);
        // Puts back the last accepted text; the row was not touched, so the edit and the row agree
        // again.
        SetFreeText(rows_[index].sourceText);
        freeText_.SetSel(0, -1);
        return;
    }
    Row row = rows_[index];
    row.sourceText = text;
    row.storedLine.reset();
    AddRow(index, row);
}

std::wstring CFileCardPageDlg::StoredText(const Row& row) const {
    // The label of a fixed kind is display text and is not written to the task.
    return TakesText(row.kind) ? row.sourceText : std::wstring();
}

// A null task or a value that cannot be converted to text throws a _com_error; a failed read is
// returned. In each case loadFailure_ keeps the error and blocks a later save.
HRESULT CFileCardPageDlg::LoadSettings(IVdxTaskProperties* task) {
    if (!task) {
        loadFailure_ = E_POINTER;
        _com_issue_error(E_POINTER);
    }
    loadFailure_ = S_OK;
    _variant_t value;
    const HRESULT hr = task->GetValue(_bstr_t(taskvalue::kFileCardData.name), &value);
    if (FAILED(hr)) loadFailure_ = hr;
    // A success code other than S_OK ends the load without rows, but it is no failure, so
    // SaveSettings may still write.
    if (hr != S_OK) return hr;
    if (value.vt != VT_BSTR) {
        const HRESULT converted = VariantChangeType(&value, &value, 0, VT_BSTR);
        if (FAILED(converted)) {
            loadFailure_ = converted;
            _com_issue_error(converted);
        }
    }
    const std::wstring text =
        value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring();
    for (const std::wstring& stored : StoredLines(text)) {
        // A carriage return is left of a CR LF line end; it is no part of the line's fields.
        const std::wstring line = WithoutLineBreaks(stored);
        if (line.empty()) continue;
        // The line holds no break any more, so its first entry is the whole mapping. Taking
        // front() requires the parser to return at least one entry for a line that is not empty.
        const FileCardLine parsed = ParseFileCardData(line).front();
        // Both the destination and, for a variable source, the source name must be in the vault.
        // This lookup is exact, unlike the comparison in FindEntry, which ignores case.
        const bool known = variableIds_.count(parsed.destination) != 0 &&
                           (parsed.kind != CardSourceVariable || variableIds_.count(parsed.text) != 0);
        // With a complete list the variable is certainly absent from it. The row is not shown, and
        // the next save leaves its line out.
        if (!known && variablesComplete_) continue;
        Row row;
        row.destination = parsed.destination;
        row.kind = parsed.kind;
        row.sourceText = TakesText(parsed.kind) ? parsed.text : TextOf(KindText(parsed.kind));
        // The variable may exist although it was not read, so the line is kept to be written back
        // as it was, unless the user edits the row.
        if (!known) row.storedLine = line;
        AddRow(-1, row);
    }
    return S_OK;
}

HRESULT CFileCardPageDlg::SaveSettings(IVdxTaskProperties* task) {
    if (!task) _com_issue_error(E_POINTER);
    // After a failed load rows_ does not show what the task holds, and writing it would replace
    // mappings the user never saw.
    if (FAILED(loadFailure_)) return loadFailure_;
    std::wstring data;
    for (const Row& row : rows_) {
        if (row.storedLine)
            data += WithoutLineBreaks(*row.storedLine) + L"\n";
        else
            data += FormatFileCardLine(
                {WithoutLineBreaks(row.destination), row.kind, WithoutLineBreaks(StoredText(row))});
    }
    const auto idOf = [this](const std::wstring& name) {
        const auto found = variableIds_.find(name);
        return found == variableIds_.end() ? 0L : found->second;
    };
    for (const Row& row : rows_) {
        // The variables of a row that could not be checked have no known id.
        if (row.storedLine) continue;
        // Each checked row needs an entry for its destination; a source needs one only if it is a
        // variable too.
        EnsureVariableEntry(task, idOf(row.destination));
        if (row.kind == CardSourceVariable) EnsureVariableEntry(task, idOf(row.sourceText));
    }
    _variant_t value;
    value.vt = VT_BSTR;
    // The string is allocated straight into the variant, whose destructor frees it. The length is
    // passed along, so the text does not end at an embedded null.
    value.bstrVal = SysAllocStringLen(data.c_str(), static_cast<UINT>(data.size()));
    if (!value.bstrVal) {
        // Resets the type before throwing, so that the variant does not claim to hold a string.
        value.vt = VT_EMPTY;
        _com_issue_error(E_OUTOFMEMORY);
    }
    return task->SetValue(_bstr_t(taskvalue::kFileCardData.name), value);
}
