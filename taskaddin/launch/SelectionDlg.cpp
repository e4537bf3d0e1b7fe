/*
 * Lets the user gather vault files and folders in a list and turns them into an array of command
 * items. The add handlers open the vault's browse dialogs, and AddItem enters each pick twice: as
 * a list row and in the map items_, under the same text. That text is the only link between the
 * two, so adding and removing must change both. OK ends the dialog only while the list has rows.
 * FillCmdItems builds the records from the map, not from the list.
 */
#include "SelectionDlg.h"

#include <comdef.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <initializer_list>

#include "ComError.h"
#include "DataExchange.h"
#include "ErrorMessages.h"
#include "FileSelectionIds.h"
#include "SafeArray.h"
#include "SetupResources.h"
#include "TaskText.h"

namespace {

constexpr long kFileBrowserOptions = 10;
constexpr WORD kDeleteKey = 46;
// PrintUIDlg::ListReferences tells files from folders by the same two numbers and ignores other
// kinds.
constexpr long kItemFile = 1;
constexpr long kItemFolder = 2;

// The file types Add Files offers, in order: the name's string id, its English text and the
// extensions (written as listed, repeats included).
struct FileTypeEntry {
    UINT id;
    const wchar_t* name;
    std::initializer_list<const wchar_t*> extensions;
};
// The extensions are initializer_lists, which do not own their arrays; the entries rely on this
// table living as long as the module.
const FileTypeEntry kFileTypes[] = {
    {145, L"Fernhold Files", {L"fhdasm", L"fhdprt", L"fhddrw"}},
    {146, L"Part", {L"prt", L"fhdprt"}},
    {147, L"Assembly", {L"asm", L"fhdasm"}},
    {148, L"Drawing", {L"drw", L"fhddrw"}},
    {149, L"DXF", {L"dxf"}},
    {150, L"DWG", {L"dwg"}},
    {151, L"Adobe Photoshop Files", {L"psd"}},
    {152, L"Adobe Illustrator Files", {L"ai"}},
    {153, L"Lib Feat Part", {L"lfp", L"fhdlfp"}},
    {154, L"Template", {L"prtdot", L"asmdot", L"drwdot"}},
    {155, L"Parasolid", {L"x_t", L"x_b", L"xmt_txt", L"xmt_bin"}},
    {156, L"IGES", {L"igs", L"iges"}},
    {157, L"STEP AP203/214/242", {L"step", L"stp"}},
    {158, L"ACIS", {L"sat"}},
    {159, L"VDAFS", {L"vda"}},
    {171, L"VRML", {L"wrl"}},
    {172, L"STL", {L"stl"}},
    {173, L"Kelvor Graphics", {L"kvg"}},
    {174, L"ProE Part", {L"prt", L"prt", L"xpr"}},
    {175, L"ProE Assembly", {L"asm", L"asm", L"xas"}},
    {176, L"UGII", {L"prt"}},
    {177, L"Inventor Part", {L"ipt"}},
    {178, L"Inventor Assembly", {L"iam"}},
    {179, L"Solid Edge Part", {L"par", L"psm"}},
    {180, L"Solid Edge Assembly", {L"asm"}},
    {181, L"CADKEY", {L"prt", L"ckd"}},
    {182, L"IDF", {L"emn", L"brd", L"bdf", L"idb"}},
    {183, L"Rhino", {L"3dm"}},
};

// "Part (*.prt;*.fhdprt)|*.prt; *.fhdprt|" per type, then "All files (*.*)|*.*||".
std::wstring FileFilter() {
    std::wstring filter;
    for (const FileTypeEntry& type : kFileTypes) {
        // The same patterns are needed twice: without spaces in the name the user sees, with a
        // space after each semicolon in the part used for matching.
        std::wstring shown, patterns;
        for (const wchar_t* extension : type.extensions) {
            shown += (shown.empty() ? L"*." : L";*.") + std::wstring(extension);
            patterns += (patterns.empty() ? L"*." : L"; *.") + std::wstring(extension);
        }
        filter += std::wstring(TaskText(type.id, type.name).GetString()) + L" (" + shown + L")|" + patterns + L"|";
    }
    // The first of the two closing bars ends the last pattern, the second the whole list, as in
    // MFC's filter strings.
    return filter + TaskText(184, L"All files").GetString() + L" (*.*)|*.*||";
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A _bstr_t without a string has the length 0 and a null pointer, from which no wstring may be
// built; the test catches that case.
std::wstring Text(const _bstr_t& text) { return text.length() ? std::wstring(text, text.length()) : std::wstring(); }

// The icon of a shell object in the system image list; -1 when the shell has none.
int SystemIconIndex(const std::wstring& path, DWORD attributes) {
    SHFILEINFOW info{};
    // With SHGFI_USEFILEATTRIBUTES the shell goes by the name and attributes alone, so the path
    // need not exist and a bare extension such as ".prt" is enough.
    if (!SHGetFileInfoW(path.c_str(), attributes, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES))
        return -1;
    return info.iIcon;
}

}  // namespace

CSelectionDlg::CSelectionDlg(IVdxVault5* vault, const CString& title, CWnd* parent)
    : CTaskDialog(IDD_FILE_SELECTION, parent), vault_(vault), title_(title) {
    MapCommand(IDC_SELECTION_ADD_FILES, BN_CLICKED, &CSelectionDlg::OnAddFiles);
    MapCommand(IDC_SELECTION_ADD_FOLDER, BN_CLICKED, &CSelectionDlg::OnAddFolder);
    MapCommand(IDC_SELECTION_REMOVE, BN_CLICKED, &CSelectionDlg::OnRemove);
    MapNotify(IDC_SELECTION_LIST, LVN_ITEMCHANGED, &CSelectionDlg::OnListItemChanged);
    MapNotify(IDC_SELECTION_LIST, LVN_KEYDOWN, &CSelectionDlg::OnListKeyDown);
}

// The root goes only where the path starts with it, as a whole part of the path: a folder
// elsewhere, or one whose name merely begins like the root's, keeps its full path.
std::wstring CSelectionDlg::EntryText(const std::wstring& path, const std::wstring& root) {
    // With the root "C:\Vault\" the length drops from 9 to 8. Then "C:\Vault\a\b.prt" becomes
    // "\a\b.prt", and "C:\Vault2\x" stays whole, as its ninth character is no separator.
    std::size_t length = root.size();
    while (length > 0 && IsSeparator(root[length - 1])) --length;
    // An empty root, or one made up of separators, leaves each path whole. The comparison ignores
    // case and does not depend on the user's locale.
    if (length == 0 || path.size() < length || CompareStringOrdinal(path.c_str(), static_cast<int>(length),
                                                                    root.c_str(), static_cast<int>(length),
                                                                    TRUE) != CSTR_EQUAL)
        return path;
    // The root folder itself would otherwise end up as an empty row.
    if (path.size() == length) return L"\\";
    if (!IsSeparator(path[length])) return path;
    return path.substr(length);
}

void CSelectionDlg::DoDataExchange(CDataExchange* dx) {
    CTaskDialog::DoDataExchange(dx);
    // Ties list_ to its window; until this has run, the dialog's other methods cannot use the
    // list.
    DDX_Control(dx, IDC_SELECTION_LIST, list_);
}

BOOL CSelectionDlg::OnInitDialog() {
    // The base class goes first: its exchange binds list_, which is used below.
    const BOOL result = CTaskDialog::OnInitDialog();
    if (!vault_) ThrowComError(E_POINTER, L"The file selection has no vault.");
    SHFILEINFOW info{};
    // Asked this way, the shell returns the handle of its small system image list, the one that
    // the indexes from SystemIconIndex refer to.
    const auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_SMALLICON));
    // SHGFI_ICON also creates an icon that the caller owns. Only the image list is wanted, so the
    // icon is destroyed at once.
    if (info.hIcon) DestroyIcon(info.hIcon);
    if (images) list_.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    _bstr_t root;
    vault_->GetRootFolderPath(root.GetAddress());
    // Should the root stay empty, EntryText shows full paths and the dialog still works.
    vaultRoot_ = Text(root);

    VelmoraStringFileScope strings;
    InitStrings(L"SelectionDlg");
    if (!title_.IsEmpty()) {
        // The title is put in as text: a '%' in a task's name is no format.
        CString caption = TaskText(161, L"Select Files and Folders for %s");
        caption.Replace(L"%s", title_);
        SetWindowText(caption);
    }
    return result;
}

void CSelectionDlg::OnOK() {
    VelmoraStringFileScope strings;
    // An empty selection keeps the dialog open, so after IDOK FillCmdItems has at least one item
    // to write.
    if (list_.GetItemCount() > 0) {
        EndLocalisedDialog(IDOK);
        return;
    }
    MessageBox(TaskText(7, L"Please select at least one folder or file."), SetupMessageCaption(), MB_OK);
}

void CSelectionDlg::OnCancel() { EndLocalisedDialog(IDCANCEL); }

void CSelectionDlg::ShowVaultError(HRESULT hr) {
    MessageBox(GetVaultErrorText(hr), SetupMessageCaption(), MB_OK | MB_ICONERROR);
}

void CSelectionDlg::OnAddFiles() {
    VelmoraStringFileScope strings;
    const _bstr_t empty(L"");
    ComPtr<IVdxStringList> paths;
    HRESULT hr = vault_->BrowseForFiles(HandleToLong(m_hWnd), kFileBrowserOptions, _bstr_t(FileFilter().c_str()),
                                        empty, empty, empty, _bstr_t(TaskText(5, L"Select Files")), &paths);
    if (hr != S_OK || !paths) return;
    long position = 0;
    hr = paths->GetFirstPosition(&position);
    if (FAILED(hr)) return ShowVaultError(hr);
    // Only S_FALSE means that more paths follow; any other result, a failure included, ends the
    // loop.
    while (paths->IsEnd(position) == S_FALSE) {
        _bstr_t path;
        // Reads the path and moves the position on, so a path skipped below is not met again.
        hr = paths->GetNext(&position, path.GetAddress());
        if (FAILED(hr)) return ShowVaultError(hr);
        ComPtr<IVdxFile> file;
        ComPtr<IVdxFolder> folder;
        hr = vault_->GetFileFromPath(path, &file, &folder);
        // An error stops the adding, but the files entered before it stay in the list.
        if (FAILED(hr)) return ShowVaultError(hr);
        // A path for which the vault returns no file or folder object is passed over, and the
        // others are still added.
        if (hr != S_OK || !file || !folder) continue;
        Item item;
        item.kind = kItemFile;
        item.path = Text(path);
        hr = file->GetId(&item.objectId);
        // The file's id alone does not tell the folder it was picked from, so both ids go into the
        // item.
        if (SUCCEEDED(hr)) hr = folder->GetId(&item.folderId);
        if (FAILED(hr)) return ShowVaultError(hr);
        file->GetCurrentVersion(&item.version);
        AddItem(std::move(item));
    }
}

void CSelectionDlg::OnAddFolder() {
    VelmoraStringFileScope strings;
    ComPtr<IVdxFolder> folder;
    HRESULT hr =
        vault_->BrowseForFolder(HandleToLong(m_hWnd), _bstr_t(TaskText(6, L"Please select a folder:")), &folder);
    if (FAILED(hr)) return ShowVaultError(hr);
    // No folder was chosen, so the list stays as it is.
    if (hr != S_OK || !folder) return;
    Item item;
    item.kind = kItemFolder;
    _bstr_t path;
    hr = folder->GetId(&item.objectId);
    // The path is asked for only if the id was read; the single test below covers both calls.
    if (SUCCEEDED(hr)) hr = folder->GetLocalPath(path.GetAddress());
    if (FAILED(hr)) return ShowVaultError(hr);
    item.path = Text(path);
    AddItem(std::move(item));
}

void CSelectionDlg::AddItem(Item item) {
    const std::wstring text = EntryText(item.path, vaultRoot_);
    // Picking the same file or folder again changes nothing and gives no message.
    if (items_.count(text)) return;
    // A file's icon follows from its extension alone, a folder's from its path with the directory
    // attribute. It is fetched before the item, path included, is moved into the map.
    const int icon = item.kind == kItemFolder
                         ? SystemIconIndex(item.path, FILE_ATTRIBUTE_DIRECTORY)
                         : SystemIconIndex(PathFindExtensionW(item.path.c_str()), FILE_ATTRIBUTE_NORMAL);
    items_.emplace(text, std::move(item));
    // The row goes to the end, whatever place the map gives the item, so a row's number says
    // nothing about its place in items_.
    list_.InsertItem(list_.GetItemCount(), text.c_str(), icon);
}

void CSelectionDlg::RemoveSelected() {
    // The search starts from the top after each deletion, because the rows below the deleted one
    // have moved up and their old numbers no longer hold.
    for (int entry; (entry = list_.GetNextItem(-1, LVNI_SELECTED)) >= 0;) {
        // The text is the key in items_ and must be read before the row is gone.
        const CString text = list_.GetItemText(entry, 0);
        list_.DeleteItem(entry);
        items_.erase(std::wstring(text.GetString()));
    }
}

void CSelectionDlg::OnRemove() { RemoveSelected(); }

void CSelectionDlg::OnListItemChanged(NMHDR*, LRESULT* result) {
    // Remove is available only while something is selected; the count is read anew because the
    // notification also comes for other changes to a row.
    GetDlgItem(IDC_SELECTION_REMOVE)->EnableWindow(list_.GetSelectedCount() > 0);
    *result = 0;
}

void CSelectionDlg::OnListKeyDown(NMHDR* header, LRESULT* result) {
    // The Delete key does the same as the button; with nothing selected the loop in RemoveSelected
    // ends at once.
    if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == kDeleteKey) RemoveSelected();
    *result = 0;
}

HRESULT CSelectionDlg::FillCmdItems(SAFEARRAY** items) {
    if (!items) return E_POINTER;
    // One record per map entry, so the running index below ends exactly at the array's size.
    SafeArray<CmdDataItem> records(static_cast<ULONG>(items_.size()));
    LONG index = 0;
    for (const auto& [text, item] : items_) {
        CmdDataItem& record = records[index++];
        // For a file these are its own id and its folder's; for a folder the first is the folder's
        // id. ListReferences reads the id and the path from these same fields.
        record.firstId = item.objectId;
        record.secondId = item.folderId;
        // The full path as it came: the list's text may have lost the vault root.
        record.firstText = SysAllocStringLen(item.path.data(), static_cast<UINT>(item.path.size()));
        // Even an empty path yields a string, so null can only mean that memory ran out.
        if (!record.firstText) ThrowComError(E_OUTOFMEMORY, L"Out of memory.");
        record.kind = item.kind;
        record.fourthId = item.version;
    }
    // The caller's old array is destroyed only once the new one is complete; an exception above
    // leaves it untouched.
    if (*items) SafeArrayDestroy(*items);
    *items = records.Detach();
    return S_OK;
}
