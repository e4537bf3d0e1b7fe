// The vault client's operations as an add-in sees them: each operation on the stand-in's vault
// calls the add-in's HandleCommand with the hooks the add-in registered, the way the client does.
//
// One operation, in order:
//  1. It checks that the client would offer it (known files and folder, check-out state, a
//     workflow transition, a free name); when not, it answers the vault's error, calls no hook and
//     changes nothing.
//  2. When the add-in registered the before-hook, HandleCommand gets a VdxCmd (the hook code, the
//     window, a fresh vault object; for a menu command also the current folder and command id)
//     and one CmdDataItem per file:
//         check-out, check-in, undo      firstId file id, secondId folder id, firstText full path,
//         (hooks 3 to 8)                 kind 1, fourthId the latest version
//         state change (9, 10)           the same, but fourthId the new state's id
//         add (11, 12)                   firstId folder id, secondId the new file id (0 before the
//                                        add), firstText the file's path in the vault folder
//         add by path (19, 20)           firstId folder id, secondId as for 11 and 12, firstText
//                                        and secondText the file's path in the vault folder (the
//                                        lookup path and the full path)
//         copy of a vault file (19, 20)  the same, but firstText the path of the vault file that
//                                        is copied, which the before-hook looks up
//         menu command (1)               a file: firstId file id, secondId and thirdId its folder
//                                        id, firstText full path, kind 1, fourthId its version;
//                                        a folder: firstId 0, secondId folder id, firstText its
//                                        path, kind 2
//     A nonzero cancel field refuses the whole operation: nothing changes and the result says
//     refused (E_ABORT). A failure HRESULT of the hook does not refuse it; the result keeps it.
//  3. The operation runs on the model file by file, stopping at the first failure (the files
//     done so far stay done). Adding copies a local file into the vault folder first when it
//     lies elsewhere; copying a vault file writes its latest version into the folder and adds
//     that as a new file.
//  4. When the add-in registered the after-hook and some file was done, HandleCommand gets the
//     records of the files done, as they are now.
// A menu command calls HandleCommand once when the add-in registered that command id.
//
// The item arrays carry the record info of the registered vdx type library: the client must be
// installed (ClientInstallation.h), and the calls come on the caller's thread, which has COM
// initialised.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CmdMgrState.h"
#include "VaultStandIn.h"
#include "vdx.h"

namespace standin {

// The hook codes of VdxCmd::type for the client's operations.
enum HookCode : long {
    kHookMenuCommand = 1,
    kHookBeforeCheckOut = 3,
    kHookAfterCheckOut = 4,
    kHookBeforeCheckIn = 5,
    kHookAfterCheckIn = 6,
    kHookBeforeUndoCheckOut = 7,
    kHookAfterUndoCheckOut = 8,
    kHookBeforeStateChange = 9,
    kHookAfterStateChange = 10,
    kHookBeforeAdd = 11,
    kHookAfterAdd = 12,
    kHookBeforeAddByPath = 19,
    kHookAfterAddByPath = 20,
};

// One HandleCommand call and what the add-in left in the command record.
struct HookCall {
    long type = 0;
    HRESULT result = S_OK;
    short cancel = 0;
    long refresh = 0;
};

struct EventResult {
    HRESULT result = S_OK;        // S_OK; E_ABORT when refused; else the vault's error
    bool performed = false;       // some file was done (a menu command: the add-in was called)
    bool refused = false;         // a before-hook cancelled the operation
    std::vector<HookCall> calls;  // in the order they were made
    std::vector<long> fileIds;    // the files done; for an add, the new files' ids

    bool Called(long type) const;
    const HookCall* CallOf(long type) const;  // null when that hook was not called
};

// "performed", "refused by hook 3" or "failed 0x...", then each call: "; hook 3 S_OK cancel 0
// refresh 0".
std::wstring EventSummary(const EventResult& result);

class HostEvents {
  public:
    // `registrations`: what the add-in registered in DescribeAndRegister through the stand-in's
    // command manager. `window` goes into every command record. The StandIn must outlive this.
    HostEvents(const StandIn& client, IVdxAddIn5* addIn, std::shared_ptr<CmdMgrState> registrations,
               long window = 0);

    EventResult CheckOut(const std::vector<long>& fileIds);
    EventResult CheckIn(const std::vector<long>& fileIds, const std::wstring& comment);
    EventResult UndoCheckOut(const std::vector<long>& fileIds);
    // Files that lie anywhere on disk, added to the vault folder (hooks 11 and 12, or 19 and 20).
    EventResult AddFiles(const std::vector<std::wstring>& localPaths, long folderId);
    EventResult AddFilesByPath(const std::vector<std::wstring>& localPaths, long folderId);
    // A vault file copied into another vault folder under its name: a new file of one version.
    EventResult CopyVaultFile(long fileId, long folderId);
    EventResult ChangeState(const std::vector<long>& fileIds, long stateId);
    // E_INVALIDARG without a call when the add-in did not register `cmdId`.
    EventResult RunMenuCommand(long cmdId, const std::vector<long>& fileIds,
                               const std::vector<long>& folderIds, long currentFolderId);

  private:
    struct Item;
    // What a file must be for the operation: known; checked out by the logged-in user here
    // (check-in, undo); free or checked out here (check-out); able to change to the state.
    enum class FileCheck { CheckedOutHere, MayCheckOut, MayChangeState };

    EventResult FileOperation(const std::vector<long>& fileIds, long before, long after, FileCheck check,
                              long stateId, const std::function<HRESULT(long fileId)>& perform);
    EventResult Add(const std::vector<std::wstring>& localPaths, long folderId, long before, long after);
    HRESULT CheckFiles(const std::vector<long>& fileIds, FileCheck check, long stateId) const;
    HRESULT CheckAdd(const std::vector<std::wstring>& localPaths, long folderId) const;
    // Whether a file from `from` may become `vaultPath`: no vault file or folder has that path,
    // and no other file lies there on disk.
    HRESULT CheckNewPath(const std::wstring& from, const std::wstring& vaultPath) const;
    std::vector<Item> FileItems(const std::vector<long>& fileIds, long stateId) const;
    std::vector<Item> AddItems(const std::vector<std::wstring>& vaultPaths, const std::vector<long>& fileIds,
                               long folderId, long type) const;
    // Calls the before-hook when it is registered; answers whether the operation may go on.
    bool Before(long type, const std::vector<Item>& items, EventResult* result);
    void After(long type, const std::vector<Item>& items, EventResult* result);
    HookCall Call(long type, long folderId, long cmdId, const std::vector<Item>& items);
    bool Registered(Registration::Kind kind, long id) const;
    static HRESULT FillItems(SAFEARRAY* array, const std::vector<Item>& items);

    const StandIn& client_;
    ComPtr<IVdxAddIn5> addIn_;
    std::shared_ptr<CmdMgrState> registrations_;
    long window_;
};

}  // namespace standin
