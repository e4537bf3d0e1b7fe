// The rows of the print launch dialog's tree: one vault listing of the command's files and
// folders with their references and drawings, one FileInfo per file and configuration, the
// children hung under their parents and the automatic ticks.
#include <comdef.h>
#include <time.h>

#include <map>
#include <vector>

#include "ErrorMessages.h"
#include "FileRefItemImp.h"
#include "PrintLaunchIds.h"
#include "PrintUIDlg.h"
#include "TaskValues.h"
#include "VdxManager.h"

namespace {

// Each name here has its number in ColumnType below; a column that is to be read needs both, since
// the rows are looked up by type and not by position.
constexpr wchar_t kListColumns[] =
    L"\n#VdxCol_Name\n#VdxCol_Path\n#VdxCol_Configuration\n#VdxCol_ParentFileID\n"
    L"#VdxCol_ParentFileConfiguration\n#VdxCol_VdxListRetFileFlag\n#VdxCol_AttachedVersion";
constexpr long kUtilityListing = 13;
constexpr long kListLatest = 14;
constexpr long kListReferenced = 30;
// The kinds of a CmdDataItem; CSelectionDlg::FillCmdItems writes the same two numbers.
constexpr long kItemFile = 1;
constexpr long kItemFolder = 2;
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80040213);
constexpr HRESULT kFileShareError = static_cast<HRESULT>(0x8004020B);

// The listing's column types that the rows are read from.
enum ColumnType : long {
    // GetColumnValue finds a column by these numbers, so the order in which the listing returns
    // its columns does not matter.
    kColName = 1,
    kColPath = 5,
    kColConfiguration = 21,
    kColParentFileId = 28,
    kColParentConfiguration = 29,
    kColListFlags = 30,
    kColAttachedVersion = 10000,
};

using ColumnMap = std::map<long, LONG>;

// Turns a failed call into a _com_error, which ListReferences and Refresh catch and show. Success
// codes other than S_OK, such as S_FALSE, pass.
void Raise(HRESULT hr) {
    if (FAILED(hr)) throw _com_error(hr);
}

bool SameText(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// The key of a row is the file id together with the configuration, case ignored. The search is
// linear and BuildRows runs it for every record that has values, so its cost grows with the square
// of the listing.
RefPtr<FileInfo> FindRow(const FileRows& rows, long fileId, const std::wstring& configuration) {
    for (auto* node = rows.Head(); node; node = node->next)
        if (node->element->fileId == fileId && SameText(node->element->configuration, configuration))
            return node->element;
    return {};
}

// Comparing pointers is enough here: BuildRows keeps one FileInfo per file and configuration, so
// the same file under a parent is the same object.
bool Contains(const FileRows& rows, const FileInfo* row) {
    for (auto* node = rows.Head(); node; node = node->next)
        if (node->element.Get() == row) return true;
    return false;
}

// The row's text in the column of the type; empty when the listing has no such column or the
// row no value there.
std::wstring GetColumnValue(const ColumnMap& columns, long type, SAFEARRAY* values) {
    const auto found = columns.find(type);
    if (found == columns.end()) return {};
    // These starting bounds describe an empty array: upper - lower + 1 is 0.
    LONG lower = 0, upper = -1;
    Raise(SafeArrayGetLBound(values, 1, &lower));
    Raise(SafeArrayGetUBound(values, 1, &upper));
    // A row may carry fewer values than there are columns; the missing ones read as empty text,
    // which _wtoi later turns into 0.
    if (found->second >= upper - lower + 1) return {};
    // The map holds positions counted from 0, while the array may start elsewhere: with a lower
    // bound of 1, position 2 is element 3.
    LONG index = lower + found->second;
    BSTR text = nullptr;
    Raise(SafeArrayGetElement(values, &index, &text));
    // SafeArrayGetElement hands out a copy of the string that the caller must free. The _bstr_t
    // takes it over without copying again and frees it on every way out.
    _bstr_t owned(text, false);
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// One parent-child relation from the listing, held by keys because the parent's row may not exist
// yet when the child's record is read.
struct ParentLink {
    long childId;
    long parentId;
    std::wstring childConfiguration;
    std::wstring parentConfiguration;
};

}  // namespace

HRESULT GetLocalFileDate(const std::wstring& path, DATE* date) {
    // The time comes from the directory entry, so the file itself is not opened and a lock on it
    // does not matter.
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // The error code is read before any other call can replace it.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kFileNotFound : kFileShareError;
    }
    FindClose(search);
    // The conversion applies the daylight-saving rule of the file's own date, not the one in force
    // now.
    SYSTEMTIME universal{}, local{};
    if (!FileTimeToSystemTime(&found.ftLastWriteTime, &universal) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return E_FAIL;
    // The C runtime counts from 1970: an older file has no date here.
    if (local.wYear < 1970 || local.wMonth < 1 || local.wMonth > 12 || local.wDay < 1 || local.wDay > 31 ||
        local.wHour > 23 || local.wMinute > 59 || local.wSecond > 59)
        return E_FAIL;
    // The runtime counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    tm fields{};
    fields.tm_year = local.wYear - 1900;
    fields.tm_mon = local.wMonth - 1;
    fields.tm_mday = local.wDay;
    fields.tm_hour = local.wHour;
    fields.tm_min = local.wMinute;
    fields.tm_sec = local.wSecond;
    // -1 lets the runtime work out whether daylight saving applied at that time.
    fields.tm_isdst = -1;
    __time64_t seconds = _mktime64(&fields);
    if (seconds == -1) return E_INVALIDARG;
    // Drops the odd second: 12:30:45 becomes 12:30:44. An even count stays as it is.
    seconds -= seconds % 2;
    tm even{};
    // Back to local fields, because the OLE date is to show local time, not UTC.
    if (_localtime64_s(&even, &seconds) != 0) return E_FAIL;
    SYSTEMTIME rounded{};
    rounded.wYear = static_cast<WORD>(even.tm_year + 1900);
    rounded.wMonth = static_cast<WORD>(even.tm_mon + 1);
    rounded.wDay = static_cast<WORD>(even.tm_mday);
    rounded.wHour = static_cast<WORD>(even.tm_hour);
    rounded.wMinute = static_cast<WORD>(even.tm_min);
    rounded.wSecond = static_cast<WORD>(even.tm_sec);
    DATE converted = 0;
    if (!SystemTimeToVariantTime(&rounded, &converted)) return E_FAIL;
    *date = converted;
    return S_OK;
}

// Searches the rows of the last successful refresh. While BuildRows runs, those are still the
// previous rows, which is how it finds the user's earlier ticks.
RefPtr<FileInfo> PrintUIDlg::FindFileRow(long fileId, const std::wstring& configuration) const {
    return FindRow(fileRows_, fileId, configuration);
}

// Hands the command's files and folders to the vault's batch listing and fetches columns and rows.
// On the way it fills the two id sets from which BuildRows decides what the user picked directly.
// A failure is shown here and returned, so Refresh only passes it on.
HRESULT PrintUIDlg::ListReferences(SafeArray<VdxListRow>& rows, SafeArray<VdxListColumn>& columns) {
    try {
        ComPtr<IVdxVault5> vault;
        if (!cmd_->vault ||
            FAILED(cmd_->vault->QueryInterface(IidOf<IVdxVault5>(), reinterpret_cast<void**>(&vault))))
            throw _com_error(E_NOINTERFACE);
        ComPtr<IUnknown> utility;
        Raise(vault->CreateUtility(kUtilityListing, &utility));
        ComPtr<IVdxBatchListing> listing;
        if (!utility ||
            FAILED(utility->QueryInterface(IidOf<IVdxBatchListing>(), reinterpret_cast<void**>(&listing))))
            throw _com_error(E_NOINTERFACE);
        // A missing item array counts as an empty one.
        SafeArray<CmdDataItem> items(items_ ? *items_ : nullptr);
        const LONG count = items.Count();
        for (LONG i = 0; i < count; ++i) {
            const CmdDataItem& item = items[i];
            if (item.kind == kItemFile) {
                selectedFileIds_.insert(item.firstId);
                const std::wstring path = item.firstText ? std::wstring(item.firstText, SysStringLen(item.firstText)) : L"";
                DATE date = 0;
                // A file without a readable local copy does not stop the listing; it is added with
                // the date 0.
                if (FAILED(GetLocalFileDate(path, &date))) date = 0;
                Raise(listing->AddFile(_variant_t(path.c_str()), date, 0, _bstr_t(L""), 1));
            } else if (item.kind == kItemFolder) {
                selectedFolderIds_.insert(item.firstId);
                // Folders are named to the listing by id, files by path.
                Raise(listing->AddFolder(_variant_t(item.firstId, VT_I4), -1, 1));
            }
        }
        // The dialog's button is read anew at each refresh, so a changed choice of version takes
        // effect only through another refresh.
        const long flags = IsDlgButtonChecked(IDC_PRINTUI_REF_LATEST) == BST_CHECKED ? kListLatest : kListReferenced;
        Raise(listing->CreateList(_bstr_t(kListColumns), flags, SafeArray<VdxListColumn>::OutParam(columns), 0));
        Raise(listing->GetRows(SafeArray<VdxListRow>::OutParam(rows)));
        return S_OK;
    } catch (const _com_error& error) {
        CString text(L"Failed to read information about selected files.\n");
        text += static_cast<const wchar_t*>(GetVaultErrorText(error.Error()));
        MessageBox(text, nullptr, MB_OK);
        return error.Error();
    }
}

STDMETHODIMP PrintUIDlg::Refresh(long, IUnknown** position) {
    if (!position) return E_INVALIDARG;
    // ListReferences inserts into these sets, so ids from an earlier run would otherwise still
    // count as picked.
    selectedFileIds_.clear();
    selectedFolderIds_.clear();
    SafeArray<VdxListRow> rows;
    SafeArray<VdxListColumn> columns;
    HRESULT hr = ListReferences(rows, columns);
    if (FAILED(hr)) return hr;
    // The new rows grow in local lists. If building fails, fileRows_ still holds the old rows, and
    // during the build it supplies the earlier ticks.
    FileRows built;
    FileRows topLevel;
    try {
        BuildRows(rows, columns, built, topLevel);
    } catch (const _com_error& error) {
        CString text(L"Failed to read information about selected files.\n");
        text += static_cast<const wchar_t*>(GetVaultErrorText(error.Error()));
        MessageBox(text, nullptr, MB_OK);
        return error.Error();
    }
    // The old rows may go only now, after BuildRows has read their ticks.
    EmptyRows(fileRows_);
    fileRows_.AppendList(built);
    hr = MakePosition(topLevel, position);
    UpdateTotal();
    return hr;
}

// Works in two passes: the first makes one row per file and configuration and notes the parent
// links, the second hangs the rows under their parents. A row is shared between the flat list, the
// top level and its parents, so a tick set through one of them shows in all.
void PrintUIDlg::BuildRows(SafeArray<VdxListRow>& rows, SafeArray<VdxListColumn>& columns, FileRows& built,
                           FileRows& topLevel) {
    ColumnMap columnMap;
    const LONG columnCount = columns.Count();
    for (LONG i = 0; i < columnCount; ++i) columnMap[columns[i].type] = i;
    // 1 ticks drawings, 2 references, 3 both and any other value neither; a task without the
    // setting gets 1.
    const long autoSelect = TaskInt(taskvalue::kAutoSelectRefsType, 1);
    const bool drawingsTicked = autoSelect == 1 || autoSelect == 3;
    const bool referencesTicked = autoSelect == 2 || autoSelect == 3;

    std::vector<ParentLink> links;
    const LONG rowCount = rows.Count();
    for (LONG i = 0; i < rowCount; ++i) {
        const VdxListRow& record = rows[i];
        if ((V_VT(&record.values) & (VT_ARRAY | VT_BSTR)) != (VT_ARRAY | VT_BSTR)) continue;
        SAFEARRAY* values = V_ARRAY(&record.values);
        auto value = [&](long type) { return GetColumnValue(columnMap, type, values); };
        RefPtr<FileInfo> row = new FileInfo;
        row->fileId = record.fileId;
        row->configuration = value(kColConfiguration);
        // An empty or missing parent column gives 0, which marks a top-level row.
        const long parentId = _wtoi(value(kColParentFileId).c_str());
        const std::wstring parentConfiguration = value(kColParentConfiguration);
        // The link is noted before the duplicate check below: a part used by two assemblies comes
        // as two records, giving two links but a single row.
        if (parentId != 0) links.push_back({row->fileId, parentId, row->configuration, parentConfiguration});
        if (FindRow(built, row->fileId, row->configuration)) continue;

        row->folderId = record.folderId;
        row->listingFlags = _wtoi(value(kColListFlags).c_str());
        row->name = value(kColName);
        row->selected = false;
        if (!IsSupportedFileType(row->name, 2)) {
            row->state = 2;
            row->statusText = L"Unsupported File Format";
        }
        row->attachedVersion = _wtoi(value(kColAttachedVersion).c_str());
        row->version = record.version;
        if (!row->IsUnsupported()) {
            // What the command named itself, or what lies directly in a folder it named, is ticked
            // whatever the automatic setting says.
            if (selectedFileIds_.count(row->fileId) || selectedFolderIds_.count(row->folderId))
                row->selected = true;
            else
                row->selected = row->listingFlags & FileInfo::kDrawingFlag ? drawingsTicked : referencesTicked;
        }
        if (parentId == 0) topLevel.AddTail(row);
        built.AddTail(row);
        const std::wstring path = value(kColPath);
        row->folderPath = path;
        if (path.size() > 1) {
            // The path ends with the file's name, which is cut off by length: for "C:\V\a.prt" and
            // "a.prt" that is 10 - 5, leaving "C:\V\", and the loop below removes the trailing
            // backslash. A path no longer than the name leaves an empty folder.
            const std::size_t cut = path.size() > row->name.size() ? path.size() - row->name.size() : 0;
            row->folderPath = path.substr(0, cut);
            while (!row->folderPath.empty() && row->folderPath.back() == L'\\') row->folderPath.pop_back();
        }
        // The user's tick survives the refresh.
        if (RefPtr<FileInfo> previous = FindFileRow(row->fileId, row->configuration))
            if (!row->IsUnsupported()) row->selected = previous->selected;
    }
    // All rows exist by now, so a child listed before its parent finds it too.
    for (const ParentLink& link : links) {
        RefPtr<FileInfo> child = FindRow(built, link.childId, link.childConfiguration);
        RefPtr<FileInfo> parent = FindRow(built, link.parentId, link.parentConfiguration);
        // A link to a file or configuration that got no row is dropped.
        if (!child || !parent) continue;
        // The child's own flag, not the parent's, decides which of the two lists it joins.
        FileRows& children = child->listingFlags & FileInfo::kDrawingFlag ? parent->drawings : parent->references;
        // A file the listing reaches twice under the same parent stands there once.
        if (!Contains(children, child)) children.AddTail(child);
    }
}
