// The in-memory vault behind the stand-in's COM objects: a tree of folders and files with ids,
// each a real folder or file under the vault root, and per file its versions (content, who
// checked it in and when, check-in comment, revision, workflow state, card values, references),
// its check-out state and the version its local copy holds; beside them the vault's card
// variables, the paths the logged-in user may not use, the dictionaries that the vault's clients
// share, its users and groups and the messages sent to them, its workflows with their states and
// transitions, and its serial-number generators.
//
// Versions are 1-based; "latest" is the highest version, and a version argument of 0 (or less)
// means the latest one. A new version (AddVersion, a check-in) starts from the previous one: it
// keeps its workflow state, card values and references, and has no revision of its own. A
// reference remembers the version of the referenced file that was latest when it was made (the
// "referenced version" that a get can ask for). A configuration of "" is the file's own, "@".
// Every member takes the model's mutex.
#pragma once
#include <comutil.h>
#include <windows.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace standin {

struct VaultFolder {
    long id = 0;
    long parentId = 0;  // 0 for the root folder
    std::wstring name;
    std::wstring localPath;     // full path, no trailing backslash
    std::vector<long> fileIds;  // in the order they were added, without removed files
    std::vector<long> subFolderIds;
};

struct VaultFile {
    long id = 0;
    long folderId = 0;
    std::wstring name;
    std::wstring localPath;
    long version = 1;  // the latest version
};

struct VaultVariable {
    long id = 0;
    std::wstring name;
    long type = 1;  // 1 text, 2 integer, 3 floating point, 4 yes/no, 5 date
    long flags = 0;  // kVariableNeedsNoCheckOut and the vault's other bits
};

struct VaultUser {
    long id = 0;
    std::wstring name;
    bool administrator = false;  // the vault gives the user the right to administer it
};

struct VaultGroup {
    long id = 0;
    std::wstring name;
    std::vector<long> memberIds;  // user ids, in the order they joined
};

// One message sent through the user manager, as it was handed over.
struct VaultMessage {
    std::vector<long> recipientIds;  // user ids
    std::wstring subject;
    std::wstring text;
    long fileId = 0;
    long folderId = 0;
};

// One version of a file as its history shows it.
struct VaultVersion {
    long number = 0;
    long userId = 0;  // who checked it in
    DATE date = 0;    // when, in the client's local time
    std::wstring comment;
    std::wstring revision;
    long stateId = 0;  // its workflow state, 0 for none
};

struct VaultState {
    long id = 0;
    long workflowId = 0;
    std::wstring name;
};

struct VaultWorkflow {
    long id = 0;
    std::wstring name;
    std::vector<long> stateIds;  // in order of adding; the first is where a file enters it
};

// A reference of a file version: the referenced file and the version it refers to.
struct VaultReference {
    long fileId = 0;
    long version = 0;
};

class VaultModel {
  public:
    static constexpr long kRootFolderId = 1;
    // File ids start apart from folder ids so that a mixed-up id finds nothing.
    static constexpr long kFirstFileId = 1001;

    // rootPath: an existing folder that becomes the vault's root folder (id 1).
    explicit VaultModel(const std::wstring& rootPath);

    const std::wstring& RootPath() const { return rootPath_; }

    // Seeding. Each creates the folder or writes the file on disk and answers its id, or 0 when
    // the parent is unknown, the name is empty, holds a slash or is taken in the folder (case
    // ignored), or the disk refused. A file seeded with version 3 has versions 1 to 3, all with
    // that content; its local copy holds version 3.
    long AddFolder(long parentId, const std::wstring& name);
    long AddFile(long folderId, const std::wstring& name, long version = 1, std::string_view content = {});

    // Null for an unknown id and for a file removed from the vault.
    std::optional<VaultFolder> Folder(long id) const;
    std::optional<VaultFile> File(long id) const;

    // Lookups by local path: the id, or 0 when the path names no such object. Paths are compared
    // as Windows compares them (full path, case ignored, trailing backslashes ignored).
    long FileIdAt(const std::wstring& path) const;
    long FolderIdAt(const std::wstring& path) const;
    bool IsInsideRoot(const std::wstring& path) const;

    std::wstring Name() const;
    void SetName(const std::wstring& name);
    void Version(long* major, long* minor) const;
    void SetVersion(long major, long minor);

    // ---- card variables (ids from 1, in order of adding); answers the id, or the existing id
    // for a known name
    long AddVariable(const std::wstring& name, long type = 1);
    std::optional<long> VariableId(const std::wstring& name) const;  // exact, case-sensitive
    std::optional<VaultVariable> Variable(long id) const;
    std::vector<VaultVariable> Variables() const;
    // Either bit lets a card update write the variable on a file that nobody has checked out.
    static constexpr long kVariableNeedsNoCheckOut = 0x4 | 0x8;
    // False for an unknown variable.
    bool SetVariableFlags(long id, long flags);

    // ---- card values of a version in a configuration. SetCardValue adds an unknown variable
    // (as text) and ignores an unknown file or version.
    void SetCardValue(long fileId, long version, const std::wstring& variable,
                      const std::wstring& configuration, const _variant_t& value);
    std::optional<_variant_t> CardValue(long fileId, long version, const std::wstring& variable,
                                        const std::wstring& configuration) const;
    std::optional<_variant_t> CardValueById(long fileId, long version, long variableId,
                                            const std::wstring& configuration) const;
    // The configurations a file's card knows: "@" (the file's own) first, then the seeded names,
    // then those that only the latest version's card values name, in order of first use.
    std::vector<std::wstring> Configurations(long fileId) const;
    void SetConfigurations(long fileId, const std::vector<std::wstring>& names);
    // The ids of the variables that the version has a value of, in any configuration, ascending.
    std::vector<long> VariablesWithValues(long fileId, long version) const;
    // Writes a value into the latest version by variable id: kNotFound for an unknown file,
    // kVdxUnknownVariable for an unknown variable.
    HRESULT WriteCardValue(long fileId, long variableId, const std::wstring& configuration,
                           const _variant_t& value);

    // ---- card values of folders, by variable id: WriteFolderCardValue answers kNotFound for an
    // unknown folder, kVdxUnknownVariable for an unknown variable.
    HRESULT WriteFolderCardValue(long folderId, long variableId, const _variant_t& value);
    std::optional<_variant_t> FolderCardValue(long folderId, long variableId) const;

    // The configuration names of a version as the client lists them: the seeded names, then
    // those that only the version's card values name, without the file's own "@".
    std::vector<std::wstring> ConfigurationList(long fileId, long version) const;

    // ---- revisions and workflow states per version (empty by default). SetWorkflowState names
    // the state: the first state of that name (case ignored) in any workflow, or a new state of
    // the workflow kSeededWorkflowName when no workflow has one; "" clears it. WorkflowState
    // answers the state's name, "" for none.
    void SetRevision(long fileId, long version, const std::wstring& revision);
    void SetWorkflowState(long fileId, long version, const std::wstring& state);
    std::wstring Revision(long fileId, long version) const;
    std::wstring WorkflowState(long fileId, long version) const;
    // The revision of the newest version that has one, "" when none has.
    std::wstring LatestRevision(long fileId) const;

    // ---- versions. Seeded versions, check-ins and adds are the logged-in user's, dated when
    // they were made.
    // A new version of a file with that content written to its local copy, checked in by
    // `userId` at `date` (default: now); answers its number, 0 for an unknown file or user or
    // when the disk refused.
    long AddVersion(long fileId, std::string_view content = {}, long userId = kLoggedInUserId,
                    std::optional<DATE> date = std::nullopt);
    // Null for an unknown file or version.
    std::optional<VaultVersion> FileVersion(long fileId, long version) const;
    long LatestVersion(long fileId) const;  // 0 for an unknown file
    // The stored content of a version; null for an unknown file or version.
    std::optional<std::string> VersionContent(long fileId, long version) const;
    // The comments of the check-ins that made each version, index 0 = version 1 ("" for seeded).
    std::vector<std::wstring> CheckInComments(long fileId) const;

    // ---- references of a version (version 0 = latest), as file ids; unknown ids are left out
    void SetReferences(long fileId, long version, const std::vector<long>& referencedFileIds);
    std::vector<long> References(long fileId, long version = 0) const;
    std::vector<VaultReference> ReferencedVersions(long fileId, long version = 0) const;
    // The files whose latest version refers to the file, by ascending id (removed files not).
    std::vector<long> ReferringFiles(long fileId) const;
    // Adds references to the latest version (those it has already stay as they are); a
    // reference version of 0 or less refers to the referenced file's latest version.
    HRESULT AddReferences(long fileId, const std::vector<VaultReference>& references);

    // ---- check-out state: user, computer and the folder it was checked out in (0 or an omitted
    // folder: the file's own); CheckOutFile answers false when someone else has it or the file is
    // unknown (true when that user on that computer has it already, its folder kept)
    bool CheckOutFile(long fileId, const std::wstring& user, const std::wstring& computer, long folderId = 0);
    bool IsCheckedOut(long fileId) const;
    std::wstring CheckedOutUser(long fileId) const;
    std::wstring CheckedOutComputer(long fileId) const;
    long CheckedOutFolderId(long fileId) const;  // 0 when nobody has it
    // the logged-in user ("Admin") and the computer the client runs on (GetComputerNameW)
    std::wstring UserName() const;
    // Renames the logged-in user (seed it before any check-out); false for an empty name or
    // one another user has.
    bool SetUserName(const std::wstring& name);
    std::wstring ComputerName() const;
    // Makes the local copy a new version (comment kept) and ends the check-out: S_OK, kNotFound,
    // kVdxCheckedOutByOther when another user or computer has it, or the disk's error.
    // A file nobody has checked out is checked in all the same. overwriteLatest: the local copy
    // replaces the latest version (its number, revision and state stay) instead of adding one.
    HRESULT CheckIn(long fileId, const std::wstring& comment, bool overwriteLatest = false);
    // Ends the logged-in user's check-out and writes the latest version back as the local copy:
    // S_OK, kNotFound, kVdxNotCheckedOut, kVdxCheckedOutByOther, or the disk's error.
    HRESULT UndoCheckOut(long fileId);

    // ---- local copies: the version the file on disk holds (0 when there is none). RemoveLocalCopy
    // deletes the file on disk so that only a get brings it back; WriteLocalCopy writes a version
    // (0 = latest): S_OK, kNotFound for an unknown file or version, or the disk's error.
    long LocalVersion(long fileId) const;
    void RemoveLocalCopy(long fileId);
    HRESULT WriteLocalCopy(long fileId, long version);

    // ---- permissions: a path the logged-in user may not use, with everything below it
    void DenyPermission(const std::wstring& path);
    bool IsDenied(const std::wstring& path) const;

    // ---- adding and removing
    // Adds the folders of `relativePath` (below parentId, separated by backslashes or slashes, a
    // leading separator allowed) that are missing; *folderId is the last one. E_INVALIDARG for an
    // unknown parent or a bad name, kVdxNameAlreadyExists when a file has a folder's name.
    HRESULT AddFolderPath(long parentId, const std::wstring& relativePath, long* folderId);
    // Adds a local file that already lies in the vault folder at folderPath (missing folders are
    // made) as version 1, checked out by the logged-in user when keepCheckedOut, else checked in.
    // kVdxOutsideVault, E_INVALIDARG when the file does not lie in that folder, the disk's error
    // for a file that cannot be read, kVdxNameAlreadyExists for a file or folder there already.
    HRESULT AddLocalFile(const std::wstring& localPath, const std::wstring& folderPath, bool keepCheckedOut,
                         long* fileId, long* folderId);
    // Files removed from the vault keep their local copy and are no longer found by any lookup.
    bool RemoveFileFromVault(long fileId);
    // Renames a file in its folder, its local copy with it: S_OK, kNotFound, E_INVALIDARG for a
    // bad name, kVdxNameAlreadyExists, or the disk's error (the vault is then unchanged).
    HRESULT RenameFile(long fileId, const std::wstring& newName);
    // Moves a file into another folder, its local copy with it: S_OK, kNotFound for an unknown
    // file or folder, kVdxNameAlreadyExists, or the disk's error (the vault is then unchanged).
    HRESULT MoveFileToFolder(long fileId, long folderId);
    // The sub-folder of parentId with that name (case ignored), 0 when there is none.
    long SubFolderId(long parentId, const std::wstring& name) const;
    // Adds one folder (a name, not a path): E_INVALIDARG for an unknown parent or a bad name,
    // kVdxNameAlreadyExists when a file or folder has the name, or the disk's error.
    HRESULT AddSubFolder(long parentId, const std::wstring& name, long* folderId);
    // Copies a local file into the folder under `name` and adds it as version 1, checked in:
    // E_INVALIDARG for an unknown folder or a bad name, kVdxNameAlreadyExists, or the disk's
    // error (the copy is gone again when the add fails).
    HRESULT AddFileCopy(long folderId, const std::wstring& sourcePath, const std::wstring& name,
                        long* fileId);

    // The files of a folder after adds and removals, and every folder id (for reports).
    std::vector<long> FileIds(long folderId) const;
    std::vector<long> FolderIds() const;

    // ---- dictionaries: texts by key, in dictionaries by name. Names and keys are compared
    // exactly (case-sensitive). Every client of the vault shares them, and each member is one
    // step under the model's mutex, so that a test-and-set is atomic across threads and objects.
    // OpenDictionary answers whether the dictionary exists afterwards (made when `create`).
    bool OpenDictionary(const std::wstring& name, bool create);
    bool HasDictionary(const std::wstring& name) const;
    // Seeding makes a missing dictionary.
    void SetDictionaryText(const std::wstring& name, const std::wstring& key, const std::wstring& text);
    // Null for an unknown dictionary or key.
    std::optional<std::wstring> DictionaryText(const std::wstring& name, const std::wstring& key) const;
    // Whether the key was there.
    bool RemoveDictionaryText(const std::wstring& name, const std::wstring& key);
    // Stores the text only when the key is absent; answers whether it did. False for an
    // unknown dictionary.
    bool TestAndSetDictionaryText(const std::wstring& name, const std::wstring& key,
                                  const std::wstring& text);
    // The keys of a dictionary in ascending order; empty for an unknown one.
    std::vector<std::wstring> DictionaryKeys(const std::wstring& name) const;

    // ---- users and groups. The logged-in user (UserName()) is user 1 from the start; user ids
    // count from 1, group ids from kFirstGroupId, so that a group id finds no user. Names are
    // compared as the vault compares logins: case ignored. AddUser and AddGroup answer the new
    // id, 0 for an empty or taken name or (groups) an unknown member.
    static constexpr long kLoggedInUserId = 1;
    static constexpr long kFirstGroupId = 501;
    long AddUser(const std::wstring& name);
    long AddGroup(const std::wstring& name, const std::vector<long>& memberIds = {});
    std::optional<VaultUser> User(long id) const;
    std::optional<VaultGroup> Group(long id) const;
    long UserIdByName(const std::wstring& name) const;  // 0 when unknown
    long GroupIdByName(const std::wstring& name) const;
    std::vector<VaultUser> Users() const;  // in order of adding, the logged-in user first
    // Whether the vault gives the user administrative rights (nobody has them at first);
    // false for an unknown user.
    bool SetAdministrator(long userId, bool administrator);
    std::vector<VaultGroup> Groups() const;

    // ---- messages: kNotFound when a recipient is no user, E_INVALIDARG for no recipient;
    // a refused message is not recorded. File and folder ids are kept as given.
    HRESULT DeliverMessage(const VaultMessage& message);
    std::vector<VaultMessage> Messages() const;  // in the order they were sent

    // ---- workflows: ids from kFirstWorkflowId, state ids from kFirstStateId, both in order of
    // adding, so that neither finds the other. Names are compared with case ignored. AddWorkflow
    // and AddState answer the new id, 0 for an empty or taken name (a state's name is taken
    // within its workflow) or an unknown workflow. AddTransition answers false unless both
    // states belong to one workflow; a known transition stays as it is.
    static constexpr long kFirstWorkflowId = 1;
    static constexpr long kFirstStateId = 101;
    static constexpr wchar_t kSeededWorkflowName[] = L"Seeded states";
    long AddWorkflow(const std::wstring& name);
    long AddState(long workflowId, const std::wstring& name);
    bool AddTransition(long fromStateId, long toStateId);
    std::vector<VaultWorkflow> Workflows() const;
    std::optional<VaultWorkflow> Workflow(long id) const;
    std::optional<VaultState> State(long id) const;
    long StateIdByName(const std::wstring& name) const;  // the first of that name, 0 when none
    // The states a file in `fromStateId` may change to, in order of adding.
    std::vector<long> Transitions(long fromStateId) const;
    // The state of a version by id (0: none); SetState answers false for an unknown file,
    // version or state.
    long StateId(long fileId, long version) const;
    bool SetState(long fileId, long version, long stateId);
    // Whether the latest version may change to the state: S_OK, kNotFound for an unknown file or
    // state, kVdxTransitionNotAllowed unless a transition leads there from the file's state (a
    // file without a state may enter a workflow at its first state).
    HRESULT CanChangeState(long fileId, long stateId) const;
    // Records the state on the latest version when CanChangeState allows it; answers its answer.
    HRESULT ChangeState(long fileId, long stateId);

    // ---- serial-number generators. `format` holds one number directive "%d" (with an optional
    // zero flag and width, "%04d"); "%%" is a percent sign and everything else is kept as it
    // stands. Each draw formats `next` and counts it up. AddSerialGenerator answers false for an
    // empty or taken name (case ignored); DrawSerialValue null for an unknown one.
    bool AddSerialGenerator(const std::wstring& name, const std::wstring& format, long next);
    std::vector<std::wstring> SerialGeneratorNames() const;  // in order of adding
    std::optional<std::wstring> DrawSerialValue(const std::wstring& name);

  private:
    struct StoredVersion {
        std::string content;
        long userId = kLoggedInUserId;
        DATE date = 0;
        std::wstring comment;
        std::wstring revision;
        long stateId = 0;
        std::map<std::pair<long, std::wstring>, _variant_t> cardValues;  // (variable id, configuration)
        std::vector<VaultReference> references;
    };
    struct StoredFile {
        VaultFile file;
        std::vector<std::wstring> configurations;  // seeded, without "@"
        std::vector<StoredVersion> versions;       // versions[number - 1]
        long localVersion = 0;
        std::wstring checkedOutUser;  // empty when nobody has it
        std::wstring checkedOutComputer;
        long checkedOutFolderId = 0;
        bool removed = false;
        // Added and kept checked out: the first check-in completes version 1 instead of
        // making version 2, as the client's add does.
        bool firstCheckInPending = false;
    };

    // Members below expect the mutex held.
    bool NameTaken(const VaultFolder& folder, const std::wstring& name) const;
    static std::wstring PathKey(const std::wstring& path);
    VaultFolder* FindFolder(long id);
    const VaultFolder* FindFolder(long id) const;
    StoredFile* FindFile(long id);
    const StoredFile* FindFile(long id) const;
    StoredVersion* FindVersion(long fileId, long version);
    const StoredVersion* FindVersion(long fileId, long version) const;
    long AddFolderLocked(long parentId, const std::wstring& name);
    long LocalVersionLocked(const StoredFile& stored) const;
    long VariableIdLocked(const std::wstring& name) const;
    long AddVariableLocked(const std::wstring& name, long type);
    long AddWorkflowLocked(const std::wstring& name);
    long AddStateLocked(long workflowId, const std::wstring& name);
    const VaultState* FindState(long id) const;
    HRESULT CanChangeStateLocked(long fileId, long stateId) const;
    bool UserNameTaken(const std::wstring& name) const;

    mutable std::mutex mutex_;
    std::wstring rootPath_;
    std::wstring name_ = L"StandInVault";
    long major_ = 34;
    long minor_ = 0;
    std::wstring userName_ = L"Admin";
    std::wstring computerName_;
    std::vector<VaultFolder> folders_;       // folders_[id - 1]
    std::vector<StoredFile> files_;          // files_[id - kFirstFileId]
    // PathKey of each folder's and each file's (not removed) local path, to its id.
    std::unordered_map<std::wstring, long> folderIdsByPath_;
    std::unordered_map<std::wstring, long> fileIdsByPath_;
    std::vector<VaultVariable> variables_;   // variables_[id - 1]
    std::map<std::pair<long, long>, _variant_t> folderCardValues_;  // (folder id, variable id)
    std::vector<std::wstring> deniedPaths_;  // canonical
    std::map<std::wstring, std::map<std::wstring, std::wstring>> dictionaries_;
    std::vector<VaultUser> users_;    // users_[id - 1]
    std::vector<VaultGroup> groups_;  // groups_[id - kFirstGroupId]
    std::vector<VaultMessage> messages_;
    std::vector<VaultWorkflow> workflows_;            // workflows_[id - kFirstWorkflowId]
    std::vector<VaultState> states_;                  // states_[id - kFirstStateId]
    std::vector<std::pair<long, long>> transitions_;  // (from, to) state ids
    struct SerialGenerator {
        long id = 0;  // 1-based, in order of adding
        std::wstring name;
        std::wstring format;
        long long next = 0;
    };
    std::vector<SerialGenerator> serialGenerators_;
};

// The full form of a path without trailing backslashes, as the vault compares paths; empty when
// the path cannot be made full.
std::wstring CanonicalPath(const std::wstring& path);
bool SamePath(const std::wstring& a, const std::wstring& b);
// Whether `path` is `folder` or lies below it (both canonical).
bool PathIsInside(const std::wstring& path, const std::wstring& folder);

}  // namespace standin
