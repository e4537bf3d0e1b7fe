// The run context of the commands: which files and folders a run works on, where in them it
// stands, and what the running action's commands share (configuration, numbering, serial
// numbers). One context serves every action that one menu command, lock hook or add hook runs;
// each action of a state-change event gets one of its own (StateActionData, the hook runners).
#pragma once
#include <windows.h>

#include <cstddef>
#include <map>
#include <vector>

#include "Action.h"
#include "CString.h"
#include "ComPtr.h"
#include "vdx.h"

// The files of a run as four parallel lists: the file name (name and extension), the vault file
// id, whether the command's items named the file (false for one found by walking a selected
// folder) and the file's parent folder id.
struct FileSelection {
    std::vector<CString> names;
    std::vector<long> fileIds;
    std::vector<bool> flags;
    std::vector<long> folderIds;

    void Append(const wchar_t* name, long fileId, bool flag, long folderId);
};

// A position in one of the lists: an index, or kNoPosition.
inline constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

class ActionData {
  public:
    ActionData() = default;
    ActionData(const ActionData&) = delete;
    ActionData& operator=(const ActionData&) = delete;
    virtual ~ActionData() = default;

    HWND parentWindow = nullptr;
    ComPtr<IVdxVault5> vault;
    FileSelection* files = nullptr;              // owned by whoever builds the context
    std::vector<long>* selectedFolders = nullptr;  // the folders a menu command's items named
    long currentFolderId = 0;
    Action* action = nullptr;
    // The command that runs next; action->Commands().end() ends the run.
    CommandPosition nextCommand{};

    // The current entry of each list of `files`.
    std::size_t namePosition = kNoPosition;
    std::size_t fileIdPosition = kNoPosition;
    std::size_t flagPosition = kNoPosition;
    std::size_t folderIdPosition = kNoPosition;

    int numberingCounter = 0;
    CString currentConfiguration;
    bool beforeStateChange = false;
    std::map<CString, CString> serialNumbers;  // generator name to the value last drawn
    // How often the vault failed to hand over a value the run asked for (a card value read as
    // "N/A", a path condition that could not be tested). A before-event cannot tell from "N/A"
    // whether its action would have cancelled, so the hook runners refuse the event on it.
    int vaultReadFailures = 0;

    // Every position at the entry `index` of its list, or none where the list is shorter.
    void SetPositions(std::size_t index);
    // Every position at the first entry of its list (none for an empty list).
    void ResetPositions() { SetPositions(0); }

    // The entries at the current positions; nothing when there is no current entry.
    const CString* CurrentName() const;
    long CurrentFileId() const;    // 0 when none
    long CurrentFolderEntry() const;  // 0 when none
    // Whether the running action's command list has a next command.
    bool HasNextCommand() const { return action && nextCommand != action->Commands().end(); }
};

// One element of a state-change event: its own file lists of one file and a context over them.
class StateActionData {
  public:
    StateActionData(IVdxVault5* vault, HWND parentWindow, const wchar_t* fullPath, long fileId,
                    long folderId, unsigned stateId);
    StateActionData(const StateActionData&) = delete;
    StateActionData& operator=(const StateActionData&) = delete;

    FileSelection files;
    ActionData context;
    CString fileName;
    CString fullPath;
    long fileId;
    long folderId;
    unsigned stateId;
};
