// COmvarAddIn::HandleCommand: turns a menu command or a vault event with its selected items into
// a run context and runs the matching actions, or opens the administration for command 100.
#include <comdef.h>

#include "AdministrateActionsDlg.h"
#include "ComBoundary.h"
#include "MakerLibraries.h"
#include "OmvarAddIn.h"
#include "Texts.h"

namespace {

// Text ids passed to DispatchText, each together with the English wording to use with it.
constexpr int kVaultNotFoundTextId = 10;
constexpr int kSaveFailedTextId = 115;
constexpr long kRefreshAfterAdministration = 6;
constexpr long kFirstFolderItemBelow = 2;  // a menu item whose first id is below this is a folder

// Keeps a second HandleCommand out while this one shows dialogs or runs actions.
class BusyScope {
  public:
    // Sets the flag for the lifetime of the scope. The destructor clears it on each way out, also
    // when an exception unwinds, so a failed call does not leave the add-in ignoring later ones.
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    bool& busy_;
};

// The item array locked for reading. Arrays of another element size or with more than one
// dimension have no element that can be read.
class ItemArray {
  public:
    explicit ItemArray(SAFEARRAY* array) {
        // The checks, the bounds and the lock form one chain, and array_ is set only when all of
        // it worked. A set array_ therefore means both that elements can be read and that the
        // destructor has a lock to give back.
        if (!array || SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != sizeof(CmdDataItem) ||
            FAILED(SafeArrayGetLBound(array, 1, &lower_)) || FAILED(SafeArrayGetUBound(array, 1, &upper_)) ||
            FAILED(SafeArrayLock(array)))
            return;
        array_ = array;
    }
    ~ItemArray() {
        if (array_) SafeArrayUnlock(array_);
    }
    ItemArray(const ItemArray&) = delete;
    ItemArray& operator=(const ItemArray&) = delete;

    LONG Lower() const { return lower_; }
    // Without a lock this is one below Lower(), so a loop from Lower() to Upper() runs zero times;
    // a null array gives 0 and -1.
    LONG Upper() const { return array_ ? upper_ : lower_ - 1; }
    // Null for an element that cannot be read.
    const CmdDataItem* At(LONG index) const {
        void* element = nullptr;
        if (!array_ || FAILED(SafeArrayPtrOfIndex(array_, &index, &element))) return nullptr;
        return static_cast<const CmdDataItem*>(element);
    }

  private:
    SAFEARRAY* array_ = nullptr;
    LONG lower_ = 0;
    LONG upper_ = -1;
};

bool IsLockHook(long type) { return type >= HookBeforeCheckOut && type <= HookAfterUndoCheckOut; }
bool IsStateHook(long type) { return type == HookBeforeStateChange || type == HookAfterStateChange; }
bool IsAddByPathHook(long type) { return type == HookBeforeAddByPath || type == HookAfterAddByPath; }
bool IsAddHook(long type) { return type == HookBeforeAdd || type == HookAfterAdd || IsAddByPathHook(type); }

// Expects a type that IsLockHook accepts, since only upper limits are tested: 3 and 4 give
// check-out, 5 and 6 check-in, 7 and 8 undo. Any type above 6 would count as undo.
int LockKindOf(long type) {
    if (type <= HookAfterCheckOut) return Action::LockKindCheckOut;
    if (type <= HookAfterCheckIn) return Action::LockKindCheckIn;
    return Action::LockKindUndoCheckOut;
}

HWND ParentWindow(const VdxCmd& cmd) { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(cmd.window)); }

// For C:\V\a.txt the last backslash is at index 4, so the name starts at 5 and is a.txt. Without a
// backslash ReverseFind gives -1 and the whole text is the name.
CString FileNameOf(const CString& path) { return path.Mid(path.ReverseFind(L'\\') + 1); }

// What the items of one call name: the lists the run context points into.
struct CommandItems {
    std::vector<CString> paths;
    FileSelection files;
    std::vector<long> selectedFolders;
    std::vector<std::unique_ptr<StateActionData>> stateElements;
    const CmdDataItem* last = nullptr;  // the last element read
};

// The file id of an add-by-path element, looked up by its path.
HRESULT LookUpFileId(IVdxVault5* vault, const CString& path, long* fileId) {
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> folder;
    HRESULT hr = vault->GetFileFromPath(_bstr_t(path.GetString()), &file, &folder);
    if (FAILED(hr)) return hr;
    // The lookup can succeed and still hand back no file; GetId would then be called through a
    // null pointer.
    if (!file) return E_INVALIDARG;
    return file->GetId(fileId);
}

// Which field holds what depends on the event. For plain adds firstId is the folder and secondId
// the file; for lock and state events it is the other way round; a menu item has its folder in
// thirdId. For adds by path the file id comes from a vault lookup instead.
HRESULT AddFileItem(long type, const CmdDataItem& item, IVdxVault5* vault, CommandItems& items) {
    const bool byPath = IsAddByPathHook(type);
    const CString path = byPath ? item.secondText : item.firstText;
    long fileId = item.firstId;
    if (type == HookBeforeAdd || type == HookAfterAdd) fileId = item.secondId;
    if (byPath) {
        // The before event finds the file under firstText and the after event under secondText,
        // while the path kept for conditions and names is secondText in both.
        const CString lookupPath = type == HookBeforeAddByPath ? item.firstText : item.secondText;
        HRESULT hr = LookUpFileId(vault, lookupPath, &fileId);
        if (FAILED(hr)) return hr;
    }
    long folderId = item.secondId;
    if (type == HookMenuCommand) folderId = item.thirdId;
    if (IsAddHook(type)) folderId = item.firstId;

    // Appended only after the lookup worked, so a failed item leaves both lists as they were.
    items.paths.push_back(path);
    items.files.Append(FileNameOf(path), fileId, true, folderId);
    return S_OK;
}

// A folder item puts its id in selectedFolders and the files found in it and its subfolders in
// files, but adds no path. A file item goes through AddFileItem, and for a state event it also
// gets an element of its own.
HRESULT AddItem(long type, const CmdDataItem& item, IVdxVault5* vault, HWND parent, CommandItems& items) {
    if (type == HookMenuCommand && item.firstId < kFirstFolderItemBelow) {
        items.selectedFolders.push_back(item.secondId);
        COmvarAddIn::CollectFolderFiles(vault, item.secondId, items.files);
        return S_OK;
    }
    HRESULT hr = AddFileItem(type, item, vault, items);
    if (FAILED(hr)) return hr;
    // Must follow AddFileItem, because the element takes its path from the entry just appended to
    // paths.
    if (IsStateHook(type))
        items.stateElements.push_back(
            std::make_unique<StateActionData>(vault, parent, items.paths.back(), item.firstId, item.secondId,
                                              static_cast<unsigned>(item.fourthId)));
    return S_OK;
}

HRESULT ReadItems(long type, SAFEARRAY* array, IVdxVault5* vault, HWND parent, CommandItems& items) {
    ItemArray elements(array);
    for (LONG index = elements.Lower(); index <= elements.Upper(); ++index) {
        const CmdDataItem* item = elements.At(index);
        // An unreadable element is passed over, whereas an item that AddItem fails on ends the
        // reading, and HandleItems returns that error before any action runs.
        if (!item) continue;
        HRESULT hr = AddItem(type, *item, vault, parent, items);
        if (FAILED(hr)) return hr;
        items.last = item;
    }
    return S_OK;
}

}  // namespace

HRESULT STDMETHODCALLTYPE COmvarAddIn::HandleCommand(VdxCmd* cmd, SAFEARRAY** items) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // A call arriving on this object while another is in progress succeeds without doing anything,
    // so an event raised by a running action does not start further actions here.
    if (m_busy) return S_OK;
    if (!cmd) return E_POINTER;
    BusyScope busy(m_busy);
    return AtComBoundary([&]() -> HRESULT {
        ComPtr<IVdxVault5> vault;
        if (!cmd->vault ||
            FAILED(cmd->vault->QueryInterface(__uuidof(IVdxVault5), reinterpret_cast<void**>(&vault))) ||
            !vault) {
            ShowMessage(ParentWindow(*cmd),
                        DispatchText(kVaultNotFoundTextId,
                                     L"The command failed because this Add-In could not find the vault"),
                        kDispatchCaption, MB_OK | MB_ICONERROR);
            return E_FAIL;
        }
        DefaultFileScope omvarTexts(L"Omvar");
        if (!items) return E_POINTER;
        return HandleItems(cmd, vault, *items);
    });
}

HRESULT COmvarAddIn::HandleItems(VdxCmd* cmd, IVdxVault5* vault, SAFEARRAY* array) {
    const long type = cmd->type;
    CommandItems items;
    HRESULT hr = ReadItems(type, array, vault, ParentWindow(*cmd), items);
    if (FAILED(hr)) return hr;

    ActionData context;
    context.parentWindow = ParentWindow(*cmd);
    context.vault = vault;
    context.files = &items.files;
    context.selectedFolders = &items.selectedFolders;
    context.currentFolderId = cmd->folderId;
    context.ResetPositions();

    // The store is loaded only if it is not loaded yet. The result goes on to OpenAdministration,
    // which skips its own load when this one has just succeeded.
    const bool loadedNow = !m_store.loaded && LoadActions(vault);

    bool cancel = false;
    if (type == HookMenuCommand) {
        RunMenuCommand(cmd, vault, context, loadedNow);
    } else if (IsStateHook(type)) {
        // RunStateHook takes plain pointers; the elements stay owned by items, which outlives the
        // call. It builds one context per action, so the context above is not used for state
        // events.
        std::vector<StateActionData*> elements;
        for (const std::unique_ptr<StateActionData>& element : items.stateElements)
            elements.push_back(element.get());
        RunStateHook(m_actions, elements, type == HookAfterStateChange, &cancel);
    } else if (IsLockHook(type) && items.last) {
        // The event itself names no folder to rely on here, so the folder of the last item read
        // becomes the current one, even when the items lie in several folders.
        context.currentFolderId = GetFolderIdOfPath(vault, items.last->firstText);
        const bool after =
            type == HookAfterCheckOut || type == HookAfterCheckIn || type == HookAfterUndoCheckOut;
        RunLockHook(m_actions, items.paths, context, after, LockKindOf(type), &cancel);
    } else if (IsAddHook(type) && items.last) {
        const CString folderPath = IsAddByPathHook(type) ? items.last->secondText : items.last->firstText;
        context.currentFolderId = GetFolderIdOfPath(vault, folderPath);
        RunAddHook(m_actions, items.paths, context, type == HookAfterAdd || type == HookAfterAddByPath,
                   &cancel);
    }
    // Written for every type that gets this far; a menu command leaves it at 0. The early error
    // returns do not touch it.
    cmd->cancel = cancel ? 1 : 0;
    return S_OK;
}

void COmvarAddIn::RunMenuCommand(VdxCmd* cmd, IVdxVault5* vault, ActionData& context, bool loadedNow) {
    if (cmd->cmdId == kAdministrationCommandId) {
        OpenAdministration(cmd, vault, loadedNow);
        return;
    }
    // The loop does not stop at the first match, so actions sharing an id would all run, in list
    // order.
    for (const std::unique_ptr<Action>& action : m_actions) {
        if (action->GetId() != cmd->cmdId) continue;
        context.action = action.get();
        action->Run(&context);
        // Read after the run, because commands set the flag while they work, as the check-in
        // command does after a successful check-in.
        if (action->refresh) cmd->refresh = 1;
    }
}

void COmvarAddIn::OpenAdministration(VdxCmd* cmd, IVdxVault5* vault, bool loadedNow) {
    const HWND parent = ParentWindow(*cmd);
    if (!MayAdminister(vault)) {
        ShowMessage(parent, DispatchText(owntext::kNotAdministrator), kDispatchCaption,
                    MB_OK | MB_ICONWARNING);
        return;
    }
    // The dialogs are built on the string-file library; without it the administration cannot open.
    if (!StringLibraryReady()) {
        ShowMessage(parent, DispatchText(owntext::kLibrariesMissing), kDispatchCaption, MB_OK | MB_ICONERROR);
        return;
    }
    CAdministrateActionsDlg dialog(m_actions, vault, CWnd::FromHandle(parent));
    // The dialog always starts from a fresh load.
    if (!loadedNow) LoadActions(vault);
    dialog.nextId = m_store.nextId;
    dialog.storedListDamaged = m_store.storedListUnread;
    // Leaving the dialog without OK skips the save and the refresh, and the store keeps its next
    // id.
    if (dialog.DoModal() != IDOK) return;
    // Taken over before SaveActions, so that the store already holds the dialog's next id when it
    // saves.
    m_store.nextId = dialog.nextId;
    // One message per failure: a store that told the user why adds no second one here.
    if (!SaveActions(vault, parent) && !m_store.failureTold)
        ShowMessage(parent, DispatchText(kSaveFailedTextId, L"Error accessing database."), kDispatchCaption, MB_OK);
    cmd->refresh = kRefreshAfterAdministration;
}
