/*
 * How a test makes the vault stand-in misbehave, and how it reads what the stand-in was asked.
 *
 * The whole sequence:
 *  1. The test builds a StandIn over a vault root folder it owns (VaultStandIn.h), seeds folders
 *     and files through standIn.Model(), and creates the COM objects it hands to the code under
 *     test (vault, command manager, task properties, task instance). All objects of one StandIn
 *     share one CallLog: standIn.Log(). The localised-string component is not logged: the add-ins
 *     create it by class id (LocalizedStrings.h); a test changes what it answers through the
 *     string files.
 *  2. Before the code under test runs, the test arms faults by call name:
 *         log.Fail(L"IVdxVault5::GetFileFromPath", E_ACCESSDENIED);   // every call from now on
 *         log.Fail(L"IVdxTaskInstance::SetStatus", E_FAIL, 2);         // only the 2nd call from now on
 *     A faulted call is logged like any other, sets its out arguments to null, 0 or VT_EMPTY,
 *     changes nothing and returns the armed HRESULT. A null out argument answers E_POINTER
 *     before any fault (the call is logged and counted all the same). Armed with a success
 *     code, the call is a host that reports success without handing back what was asked for:
 *         log.Fail(L"IVdxVault5::GetObjectById", S_OK);   // S_OK and a null object
 *     A host that breaks the COM contract, for the tests that nothing thrown crosses an add-in's
 *     COM boundary:
 *         log.Throw(L"IVdxTaskInstance::SetProgressRange");   // every call, or only the nth
 *     makes the call throw a std::runtime_error whose text names the call, instead of answering;
 *     it is logged with the result E_PENDING and changes nothing. Only code in the test program's
 *     own module can catch it.
 *     A host that answers success without the object it was asked for:
 *         log.Hollow(L"IVdxVault5::GetFileFromPath");   // every call, or only the nth
 *     makes the call set its out arguments to null and answer S_OK, changing nothing.
 *  3. The code under test runs. Every call of every stand-in interface is appended to the log, in
 *     the order the calls arrive: its name, its main arguments as text and the HRESULT it returned.
 *  4. The test reads log.Calls() or log.CallsTo(name), and the state the objects recorded
 *     (values, progress and status of a task, the registrations of the command manager).
 *     log.Clear() empties the log; log.ClearFaults() disarms every fault.
 *     What only shows while a call runs (the calling thread's cursor, say) a test reads with
 *     log.Observe(observer): the observer sees each call as it arrives, on the calling thread,
 *     before the call does anything; log.Observe(nullptr) ends it.
 *
 * Call names are "<interface>::<method>" with the interface of the object that was called:
 * "IVdxVault5::GetRootFolderPath", "IVdxVault::GetRootFolderPath" (the second vault interface,
 * also for GetRootFolder, GetFileFromPath, GetFolderFromPath and CreateUtility),
 * "IVdxVariableMgr::GetNextVariable" (the vault object's variable manager),
 * "IVdxVariable::GetValue", "IVdxVariableReader::ReadVersion", "IVdxFolder::GetId", "IVdxFile::GetId",
 * "IVdxTaskProperties::GetValue", "IVdxTaskInstance::GetValue", "IVdxCmdMgr::AddHook",
 * and the batch utilities' "IVdxBatchAdd::Commit",
 * "IVdxBatchCheckIn::CheckIn", "IVdxBatchGet::Get", "IVdxBatchListing::GetRows",
 * "IVdxBatchUpdate::Commit", "IVdxBatchReferences::Commit" and the rest of their methods.
 * One name is no method: "IVdxBatchGet::GetFile" is the get writing one file (args: file id,
 * version), so that a test can fail a single file of a get; the get tells the failure to its
 * callback's ReportFailure (BatchObjects.h).
 * Arguments are joined by ", ": texts as they came ("(null)" for a null BSTR), numbers in decimal,
 * HRESULTs as 0x%08X, VARIANTs as their text ("(empty)" for VT_EMPTY, "(vt N)" when not
 * convertible). Out arguments are not logged. Object methods log their object's id first (folder,
 * file, variable; a reader its file, a bound variable also its file and version). What the
 * batches were given shows in their logged arguments:
 *     IVdxBatchAdd::AddFile               path, folder path, flags
 *     IVdxBatchAdd::Commit                the number of files collected
 *     IVdxBatchCheckIn::SetComment        comment
 *     IVdxBatchCheckIn::AddSelection      the file ids, space-separated ("1001 1002")
 *     IVdxBatchCheckIn::Prepare           flags, reserved (flags 0x10001 log as 65537)
 *     IVdxBatchCheckIn::CheckIn           the number of files selected
 *     IVdxBatchGet::AddFile               file id, folder id, version
 *     IVdxBatchGet::Prepare               referencedVersions
 *     IVdxBatchGet::Get                   the number of files requested
 *     IVdxBatchListing::AddFile           file (path or id), configuration, text, flags
 *     IVdxBatchListing::CreateList        columns, flags
 *     IVdxBatchUpdate::SetFileValue       file id, variable id, value, configuration, flags
 *     IVdxBatchUpdate::SetFolderValue     folder id, variable id, value, flags
 *     IVdxBatchUpdate::Commit             the number of values collected, flags
 *     IVdxBatchReferences::AddReferences  file id, the referenced file ids, space-separated
 * The dictionaries, the user manager (the vault object's) and its users and groups log:
 *     IVdxVault5::GetDictionary           name, create (0 or -1)
 *     IVdxDictionary::GetText             dictionary name, key
 *     IVdxDictionary::SetText             dictionary name, key, text
 *     IVdxDictionary::RemoveText          dictionary name, key
 *     IVdxDictionary::TestAndSetText      dictionary name, key, text
 *     IVdxUserMgr::GetLoggedInUser        (no arguments; nor GetUserNames, GetGroupNames)
 *     IVdxUserMgr::GetUserByName          name (GetGroupByName likewise)
 *     IVdxUserMgr::SendUserMessage        the user ids space-separated, subject, text, file id,
 *                                         folder id
 *     IVdxUser::GetId, IVdxUser::GetName, IVdxGroup::GetId, IVdxGroup::GetName,
 *     IVdxGroup::GetMemberIds             the user's or group's id
 * A faulted dictionary call stores and removes nothing; a faulted SendUserMessage records no
 * message (VaultModel::Messages).
 * A file's version history, card enumerator and configuration list (FileDetailObjects.h), the
 * workflow manager (the vault object's) with its workflows and states, the serial-number service
 * (the utility of kind 11 and the vault object's, both under one name) and administrative rights:
 *     IVdxFile::GetConfigurationList      file id, version
 *     IVdxFile::GetCardEnumerator         file id, reserved
 *     IVdxVersionHistory::GetNextVersion  file id, position (GetVersion: file id, number)
 *     IVdxVersion::GetUser                file id, version (GetNumber, GetDate, GetComment likewise)
 *     IVdxCardEnumerator::GetVar          file id, name, configuration
 *     IVdxStringList::GetNext             file id, position (IsEnd likewise)
 *     IVdxWorkflowMgr::GetNextWorkflow    position (GetState: state id)
 *     IVdxWorkflow::GetNextState          workflow id, position (GetTransitions: workflow id,
 *                                         from-state id)
 *     IVdxState::GetId, IVdxState::GetName  the state's id
 *     IVdxSerialNumbers::GetNextValue     the generator's name
 *     IVdxSerialValue::GetText            the value's text
 *     IVdxUser::IsAdministrator           the user's id
 * A faulted or refused GetNextValue draws no value.
 * A faulted batch call collects or changes nothing: a faulted Commit or CheckIn keeps what was
 * collected and writes nothing.
 * A single file's check-out state, get, check-in, undo, rename and move, the add of a local file or
 * a file's copy, and the sub-folder lookup and add:
 *     IVdxFile::GetLockedByUserId         file id (GetLockedInFolderId likewise)
 *     IVdxFile::GetLocalVersion           file id, version, destination, flags, new name
 *     IVdxFile::CheckIn                   file id, comment, flags (faulted: no version, the
 *                                         check-out as it was)
 *     IVdxFile::UndoCheckOut              file id, flags
 *     IVdxFile::RenameInVault             file id, new name, flags
 *     IVdxFile2::MoveToFolder             file id, from folder id, to folder id, flags
 *     IVdxFolder::AddLocalFile            folder id, source, new name, flags
 *     IVdxFolder::GetSubFolder            folder id, name
 *     IVdxFolder::AddSubFolder            folder id, name, flags
 *     IVdxFolder::AddFileCopy             folder id, source path, name, flags
 *     IVdxFolder::RemoveFile              folder id, file id, flags
 * A faulted one of them changes nothing in the vault or on the disk.
 * The folder browser (FolderBrowser.h) logs its prompt; a faulted one shows no dialog:
 *     IVdxVault5::BrowseForFolder         prompt
 * and so does the file browser (FileBrowser.h) its options and title; its path list logs as a
 * string list of file id 0:
 *     IVdxVault5::BrowseForFiles          options, title
 * The task setup dialog (TaskSetupDialog.h) has no knobs of its own: its hook calls reach the
 * add-in as they are, and the add-in's calls on the task properties are logged and faulted as
 * "IVdxTaskProperties::..." (a faulted SetSetupPages registers no pages).
 *
 * The file-reference tree-list control (controls/XRefTreeList.h) has no knobs and logs nothing:
 * what it does is call its user's callbacks, which a test observes on the user's side.
 *
 * The log is safe to use from several threads; the n-th call of a fault counts calls in the order
 * the log received them.
 *
 * The client's installation (ClientInstallation.h) has one knob: ClientOptions::tempotrace puts
 * the change recorder Tempotrace.dll into the install folder, where the dispatch add-in finds it;
 * without it the add-in finds no recorder. The recorder writes every call it gets to the file
 * that the environment variable TEMPOTRACE_LOG names, and TEMPOTRACE_ENABLED=0 or
 * TEMPOTRACE_WATCHED=0 make it answer false to IsEnabled or IsVaultWatched (Tempotrace.h;
 * TempotraceLog.h of the libraries' test support sets them for a test).
 */
#pragma once
#include <windows.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

// One call that a stand-in object received.
struct Call {
    std::wstring name;           // "<interface>::<method>"
    std::wstring args;           // main arguments as text, joined by ", "
    HRESULT result = E_PENDING;  // what the call returned (E_PENDING while it runs)
};

class CallLog {
  public:
    // Makes calls named `name` fail with `result`: every call from now on when `nth` is 0,
    // otherwise only the nth call (1-based) from now on.
    void Fail(const std::wstring& name, HRESULT result, int nth = 0);
    // Makes calls named `name` throw std::runtime_error, as Fail counts them.
    void Throw(const std::wstring& name, int nth = 0);
    // Makes calls named `name` answer S_OK without their out objects: Fail with S_OK.
    void Hollow(const std::wstring& name, int nth = 0);
    void ClearFaults();
    // Runs `observer` for each call as it arrives (see above); null for none.
    void Observe(std::function<void(const Call&)> observer);

    std::vector<Call> Calls() const;
    std::vector<Call> CallsTo(const std::wstring& name) const;
    void Clear();

    // Used by the stand-in objects: appends the call and answers the armed fault, S_OK when none;
    // throws when the fault is a Throw.
    // *faulted tells whether a fault was armed for the call (its result may be a success code).
    std::size_t Begin(const std::wstring& name, const std::wstring& args, HRESULT* fault, bool* faulted);
    void End(std::size_t index, HRESULT result);

  private:
    struct Fault {
        std::wstring name;
        HRESULT result;
        int nth;
        bool throws = false;
        int seen = 0;
    };
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::size_t firstIndex_ = 0;  // index of calls_[0] since the log was made; Clear moves it
    std::vector<Fault> faults_;
    std::function<void(const Call&)> observer_;
};

// The stand-in objects' view of one call: logs it on construction, records the result on Return.
class LoggedCall {
  public:
    LoggedCall(CallLog& log, const wchar_t* name, const std::wstring& args);
    LoggedCall(const LoggedCall&) = delete;
    LoggedCall& operator=(const LoggedCall&) = delete;

    bool Faulted() const { return armed_; }
    HRESULT Fault() const { return fault_; }
    HRESULT Return(HRESULT result);

  private:
    CallLog& log_;
    HRESULT fault_ = S_OK;  // before index_: Begin writes both
    bool armed_ = false;
    std::size_t index_;
};

// Argument texts for the log.
std::wstring ArgText(const wchar_t* text);
std::wstring ArgNumber(long number);
std::wstring ArgHresult(HRESULT code);
std::wstring ArgVariant(const VARIANT& value);  // VARIANT is taken by value in the interfaces
std::wstring JoinArgs(std::initializer_list<std::wstring> args);

}  // namespace standin
