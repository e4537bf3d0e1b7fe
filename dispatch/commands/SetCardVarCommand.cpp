/*
 * Sets one data-card variable on files and folders of the vault, in three stages whose order
 * matters. PrepareValue checks the variable and converts the value, CollectTargets turns the
 * configured target into file and folder ids, and Write puts them into one batch and commits it. A
 * stage that answers false ends the run before anything is committed. The variable's flags pass
 * between stages through a member, and the two message switches outlive a single run until Reset.
 * Editing and serialization touch only the stored fields; every lookup in the vault waits for Run.
 */
#include "SetCardVarCommand.h"

#include <comdef.h>
#include <oleauto.h>

#include <cstdint>
#include <exception>
#include <utility>

#include "Action.h"
#include "ActionData.h"
#include "CardErrorReport.h"
#include "CommandFields.h"
#include "ConfinedPath.h"
#include "Exceptions.h"
#include "MakerLibraries.h"
#include "SafeArray.h"
#include "SetCardVariablesDlg.h"
#include "Str.h"
#include "Texts.h"
#include "VarHandler.h"
#include "VaultErrorText.h"

CmdSetCardVar::CmdSetCardVar(Action* owner)
    : Cmd(TypeSetCardVar, owner, DispatchText(158, L"Set card variables"),
          DispatchText(159, L"Sets file and folder variables")) {}

bool CmdSetCardVar::Edit(HWND parent) {
    // The editor is built on the string-file library.
    if (!StringLibraryReady()) return false;
    // The editor changes the configuration names in place; Cancel must leave them as they are.
    std::vector<CString> configurations = configurations_;
    CSetCardVariablesDlg dialog(target_, folderPath_, filePath_, variableName_, variableType_, value_, configurations,
                                GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    // Set takes the file path before the folder path, while the dialog's constructor takes them
    // the other way round. Both are strings, so swapping them here would compile without a
    // warning.
    Set(static_cast<unsigned>(dialog.target), dialog.filePath, dialog.folderPath, dialog.value, dialog.variableName,
        dialog.variableType, std::move(configurations));
    return true;
}

// The order of the calls and of the fields is the stored layout. Reading and writing share this
// one path, so changing the order makes existing archives unreadable.
void CmdSetCardVar::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, target_, filePath_, folderPath_, value_, variableName_, variableType_);
    // Cleared only when reading: when storing, the names must survive for the next line to write
    // them.
    if (archive.IsLoading()) configurations_.clear();
    SerializeTextList(archive, configurations_);
}

namespace {

// Asked of CreateUtility in Write, which then expects the utility to offer IVdxBatchUpdate.
constexpr long kUtilityCardUpdate = 2;
// The object kinds serve both ways: FindObject passes them to the vault, and Commit compares them
// with the kind in each error record.
constexpr long kObjectFile = 1;
constexpr long kObjectFolder = 2;
// SetFileValue's flags without a configuration name (every configuration) and with one;
// SetFolderValue's flags.
constexpr long kAllConfigurations = 3;
constexpr long kOneConfiguration = 0;
constexpr long kFolderValue = 2;
// Variable flags under which a file that nobody has checked out may be written.
constexpr unsigned kNeedsNoCheckOut = 0x4 | 0x8;

// The pointer lives only as long as the string behind it. With a temporary that means until the
// end of the full expression, so such a result is passed straight into a call and never kept in a
// variable.
const wchar_t* Text(const CString& text) { return text.GetString(); }

// A host call that answers success without the object asked for failed all the same.
HRESULT Required(HRESULT hr, const void* object) { return SUCCEEDED(hr) && !object ? E_POINTER : hr; }

// The text found under the id is itself the format string, so every translation must hold exactly
// one %s for the name.
CString WithName(int stringId, const wchar_t* englishDefault, const CString& name) {
    CString text;
    text.Format(Text(DispatchText(stringId, englishDefault)), Text(name));
    return text;
}

// The cast makes the id unsigned before it is formatted: -1 would be passed on as 4294967295.
CString Number(long number) { return StrComp(static_cast<uint32_t>(number), 0, false).c_str(); }

// These texts mark their places with %1 and %2, not with the %s that WithName needs, so a text
// written for one helper does not work with the other.
CString WithArgs(int stringId, const wchar_t* englishDefault, const CString& first, const CString& second) {
    Str text;
    text.SetArgs(Text(DispatchText(stringId, englishDefault)), Text(first), Text(second));
    return text.c_str();
}

CString WithArgs(int stringId, const wchar_t* englishDefault, const CString& first, const CString& second,
                 const CString& third) {
    Str text;
    text.SetArgs(Text(DispatchText(stringId, englishDefault)), Text(first), Text(second), Text(third));
    return text.c_str();
}

CString Unexpected() { return DispatchText(176, L"Unexpected error."); }

// An empty _bstr_t may hold a null pointer, so the length is tested first and an empty literal
// stands in for it.
CString BstrText(const _bstr_t& text) { return CString(text.length() ? static_cast<const wchar_t*>(text) : L""); }

// The VARIANT type that the value text becomes, by the vault's variable type; VT_EMPTY for an
// unknown type. Floating-point values keep double precision: a single-precision float would
// change every value of more than seven digits.
VARTYPE ValueType(unsigned variableType) {
    switch (variableType) {
        case 1:
            return VT_BSTR;
        case 2:
            return VT_INT;
        case 3:
            return VT_R8;
        case 4:
            return VT_BOOL;
        case 5:
            return VT_DATE;
        default:
            return VT_EMPTY;
    }
}

// A target path as the run expands it. The path only names a vault object to look up, yet a
// value put into it must not lead the lookup out of the place the administrator's path names:
// such a path is refused with the file commands' message and false.
bool ExpandTargetPath(ActionData& context, const CString& pattern, CString* path) {
    VarHandler variables(&context);
    return ExpandConfinedPath(variables, pattern, context.parentWindow, path);
}

// Declared ahead because FindObject calls it before its body appears.
template <class Interface>
HRESULT Query(IUnknown* object, ComPtr<Interface>& out);

// The vault object of the kind (1 file, 2 folder) and id.
template <class Interface>
HRESULT FindObject(IVdxVault5* vault, long kind, long id, ComPtr<Interface>& out) {
    ComPtr<IUnknown> object;
    HRESULT hr = vault->GetObjectById(kind, id, &object);
    // A success without an object becomes E_POINTER here, before Query would call through the null
    // pointer.
    if (FAILED(hr = Required(hr, object))) return hr;
    return Query(object, out);
}

// The object must not be null; callers pass the vault, which Run has tested, or a pointer that
// went through Required. The reference that QueryInterface adds is owned by out.
template <class Interface>
HRESULT Query(IUnknown* object, ComPtr<Interface>& out) {
    HRESULT hr = object->QueryInterface(__uuidof(Interface), reinterpret_cast<void**>(&out));
    return Required(hr, out);
}

}  // namespace

void CmdSetCardVar::ReportUnexpected(ActionData& context, HRESULT code) {
    ReportVaultError(context.parentWindow, code, Text(Unexpected()), &context);
}

// Nothing is written unless the variable, the value and every target are good; the batch is
// committed only when every value went into it.
bool CmdSetCardVar::Run(ActionData* context) {
    // The stages below use the context and its vault without testing them again.
    if (!context || !context->vault) return false;
    try {
        long variableId = 0;
        _variant_t value;
        // The value comes first, so a missing variable or an unfit value stops the run before any
        // target is looked up.
        if (!PrepareValue(*context, &variableId, &value)) return false;
        std::vector<long> fileIds;
        std::vector<long> folderIds;
        if (!CollectTargets(*context, &fileIds, &folderIds)) return false;
        return Write(*context, fileIds, folderIds, variableId, value);
    } catch (const _com_error& error) {
        // A _com_error, such as _bstr_t throws when memory runs out, brings its own HRESULT. The
        // handlers below have no code to pass on and report E_FAIL.
        ReportUnexpected(*context, error.Error());
    } catch (const CException&) {
        ReportUnexpected(*context, E_FAIL);
    } catch (const std::exception&) {
        ReportUnexpected(*context, E_FAIL);
    }
    return false;
}

// The outputs count only when the answer is true: the id is fetched last, after the value has been
// converted.
bool CmdSetCardVar::PrepareValue(ActionData& context, long* variableId, _variant_t* value) {
    const HWND parent = context.parentWindow;
    ComPtr<IVdxVariableMgr> manager;
    HRESULT hr = Query(context.vault, manager);
    if (FAILED(hr)) {
        // Query's E_POINTER means that the vault claimed success without handing out the manager;
        // it is reported as a missing interface instead.
        ReportUnexpected(context, hr == E_POINTER ? E_NOINTERFACE : hr);
        return false;
    }
    ComPtr<IVdxVariable> variable;
    hr = manager->GetVariableByName(_bstr_t(Text(variableName_)), &variable);
    // S_FALSE is a success code, so it must be caught before Required, which would turn the
    // missing object into E_POINTER and lose the message that names the variable.
    if (hr == S_FALSE) {
        ShowError(parent, Text(WithName(160, L"Error, variable %s was not found in vault.", variableName_)),
                  &context);
        return false;
    }
    if (FAILED(hr = Required(hr, variable))) {
        ReportUnexpected(context, hr);
        return false;
    }
    long type = 0;
    if (FAILED(hr = variable->GetType(&type))) {
        ReportUnexpected(context, hr);
        return false;
    }
    // The value was entered for the type known at editing time. If a text variable (1) has since
    // become an integer (2), the run stops rather than convert the old value to the new type.
    if (static_cast<unsigned>(type) != variableType_) {
        ShowError(parent,
                  Text(WithName(161, L"Error, variable %s's type has changed since this command was configured.",
                                variableName_)),
                  &context);
        return false;
    }
    long flags = 0;
    if (FAILED(hr = variable->GetFlags(&flags))) {
        ReportUnexpected(context, hr);
        return false;
    }
    // Kept in a member because MayWrite needs it later, when Write goes through the files.
    variableFlags = static_cast<unsigned>(flags);
    const VARTYPE valueType = ValueType(variableType_);
    if (valueType == VT_EMPTY) return false;

    // Expanded only after the variable has passed its checks: a reference may draw a serial
    // number, and a run that stops above draws none for the value.
    VarHandler variables(&context);
    *value = _variant_t(Text(variables.ExpandString(value_, false)));
    // Flags 0: the user's locale decides how numbers and dates are written.
    hr = VariantChangeType(value, value, 0, valueType);
    // Text that does not read as the type at all ends here, such as "abc" for an integer. Other
    // failures, such as DISP_E_OVERFLOW for 99999999999, go to the general report below.
    if (hr == DISP_E_TYPEMISMATCH) {
        ReportVaultError(parent, hr,
                         Text(WithName(162, L"Error, could not set variable %s, type mismatch.", variableName_)),
                         &context);
        return false;
    }
    if (FAILED(hr)) {
        ReportUnexpected(context, hr);
        return false;
    }
    // The vault keeps yes/no values as the numbers 1 and 0.
    if (valueType == VT_BOOL) *value = _variant_t(static_cast<long>(value->boolVal != VARIANT_FALSE ? 1 : 0));
    if (FAILED(hr = variable->GetId(variableId))) {
        ReportUnexpected(context, hr);
        return false;
    }
    return true;
}

// Appends to the lists and never clears them, so they must arrive empty. A path target gives at
// most one id; the current document may give one file id together with several folder ids.
bool CmdSetCardVar::CollectTargets(ActionData& context, std::vector<long>* fileIds, std::vector<long>* folderIds) {
    switch (target_) {
        case TargetFolderByPath: {
            CString path;
            if (!ExpandTargetPath(context, folderPath_, &path)) return false;
            ComPtr<IVdxFolder> folder;
            HRESULT hr = context.vault->GetFolderFromPath(_bstr_t(Text(path)), &folder);
            if (FAILED(hr)) {
                ReportUnexpected(context, hr);
                return false;
            }
            // A path without a folder may come back as S_FALSE, which FAILED lets through, so it
            // is tested here along with a null object.
            if (hr == S_FALSE || !folder) {
                ShowError(context.parentWindow, Text(WithName(164, L"Error, folder %s doesn't exist.", path)),
                          &context);
                return false;
            }
            long folderId = 0;
            if (FAILED(hr = folder->GetId(&folderId))) {
                ReportUnexpected(context, hr);
                return false;
            }
            folderIds->push_back(folderId);
            return true;
        }
        case TargetFileByPath:
            return CollectFileByPath(context, fileIds);
        case TargetCurrentDocument:
            if (!CollectCurrentDocument(context, fileIds)) return false;
            // Every run also writes the folders that the command's items named.
            if (context.selectedFolders) *folderIds = *context.selectedFolders;
            // Both lists may still be empty, when there is no current document and no folder was
            // named. Write then commits an empty batch.
            return true;
        default:
            return false;
    }
}

bool CmdSetCardVar::CollectFileByPath(ActionData& context, std::vector<long>* fileIds) {
    CString path;
    if (!ExpandTargetPath(context, filePath_, &path)) return false;
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> folder;
    // The call also hands back the parent folder, which is not used here.
    HRESULT hr = context.vault->GetFileFromPath(_bstr_t(Text(path)), &file, &folder);
    if (FAILED(hr)) {
        ReportUnexpected(context, hr);
        return false;
    }
    if (hr == S_FALSE || !file) {
        ShowError(context.parentWindow, Text(WithName(163, L"Error, file %s doesn't exist.", path)), &context);
        return false;
    }
    long fileId = 0;
    _bstr_t name;
    // The name is fetched along with the id because AddFileId needs it for its message when the id
    // is 0.
    if (FAILED(hr = file->GetId(&fileId)) || FAILED(hr = file->GetName(name.GetAddress()))) {
        ReportUnexpected(context, hr);
        return false;
    }
    // An id of 0 adds nothing, yet the answer stays true: a file outside the vault is no reason to
    // stop the command.
    AddFileId(context, fileId, BstrText(name), fileIds);
    return true;
}

bool CmdSetCardVar::CollectCurrentDocument(ActionData& context, std::vector<long>* fileIds) {
    const CString* name = context.CurrentName();
    // Without a current document there is no file to add, which is no error: the folders named by
    // the run's items may still be written.
    if (!context.files || context.files->fileIds.empty() || context.fileIdPosition >= context.files->fileIds.size() ||
        !name)
        return true;
    // A reference on purpose: clearing a flag changes the context's own list, not a copy.
    std::vector<bool>& flags = context.files->flags;
    // Without flags the vault is not asked, and the document goes straight to the id check in
    // AddFileId.
    if (!flags.empty()) {
        bool inVault = true;
        if (!CheckDocumentInVault(context, *name, &inVault)) return false;
        // With flags {true, true} and flagPosition 1, a document missing from the vault leaves
        // {true, false}, and the test below then returns without adding an id.
        if (!inVault && context.flagPosition < flags.size()) flags[context.flagPosition] = false;
    }
    // A document found by walking a selected folder, or missing from the vault, is no target.
    if (context.flagPosition < flags.size() && !flags[context.flagPosition]) return true;
    AddFileId(context, context.CurrentFileId(), *name, fileIds);
    return true;
}

// Looks the document up by its full path: the local path of its folder, a backslash and its name.
// Each step runs only if the one before succeeded, so the first failing code reaches the single
// report below. A missing file is an answer through inVault, not a failure.
bool CmdSetCardVar::CheckDocumentInVault(ActionData& context, const CString& name, bool* inVault) {
    ComPtr<IVdxFolder> folder;
    HRESULT hr = FindObject(context.vault, kObjectFolder, context.CurrentFolderEntry(), folder);
    _bstr_t folderPath;
    if (SUCCEEDED(hr)) hr = folder->GetLocalPath(folderPath.GetAddress());
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> parent;
    if (SUCCEEDED(hr))
        hr = context.vault->GetFileFromPath(_bstr_t(Text(BstrText(folderPath) + L"\\" + name)), &file, &parent);
    if (FAILED(hr)) {
        ReportUnexpected(context, hr);
        return false;
    }
    *inVault = hr != S_FALSE && file;
    return true;
}

void CmdSetCardVar::AddFileId(ActionData& context, long fileId, const CString& name, std::vector<long>* fileIds) {
    if (fileId != 0) {
        fileIds->push_back(fileId);
        return;
    }
    // After "OK to All" such files are still left out, only without a message.
    if (!addToVaultMessages) return;
    bool okToAll = false;
    ShowErrorOkToAll(context.parentWindow,
                     Text(WithName(177,
                                   L"Cannot set file card variable for file %s. The file must be added to the vault "
                                   L"before this command will run.",
                                   name)),
                     &context, &okToAll);
    if (okToAll) addToVaultMessages = false;
}

bool CmdSetCardVar::Write(ActionData& context, const std::vector<long>& fileIds, const std::vector<long>& folderIds,
                          long variableId, const _variant_t& value) {
    ComPtr<IUnknown> utility;
    HRESULT hr = context.vault->CreateUtility(kUtilityCardUpdate, &utility);
    // Checked before Query, which calls through the pointer.
    hr = Required(hr, utility);
    ComPtr<IVdxBatchUpdate> batch;
    if (SUCCEEDED(hr)) hr = Query(utility, batch);
    if (FAILED(hr)) {
        ReportUnexpected(context, hr);
        return false;
    }
    std::vector<CString> errors;
    // Set together with a check-out line in errors, so that ShowErrors can tell such a line from
    // an error of the commit.
    bool checkOutLine = false;
    long loggedInUserId = -1;  // asked for once, when a checked-out file needs it
    // Leaving either loop early skips Commit, so the values already put into the batch are not
    // written.
    for (long fileId : fileIds)
        if (!AddFileValues(context, batch, fileId, variableId, value, &loggedInUserId, &errors, &checkOutLine))
            return false;
    // Folders go in without the check-out test that AddFileValues makes for files.
    for (long folderId : folderIds) {
        hr = batch->SetFolderValue(folderId, variableId, value, kFolderValue);
        if (FAILED(hr)) {
            ReportVaultError(context.parentWindow, hr,
                             Text(WithArgs(168, L"Error setting folder variable - %1 %2.", Number(folderId),
                                           Number(variableId))),
                             &context);
            return false;
        }
    }
    // Commit appends to the same list, which may already hold check-out lines, so both sorts are
    // shown together.
    if (!Commit(context, batch, &errors)) return false;
    // Any line makes the command answer false, even though the other values have been committed by
    // now.
    if (errors.empty()) return true;
    ShowErrors(context, errors, checkOutLine);
    return false;
}

bool CmdSetCardVar::AddFileValues(ActionData& context, IVdxBatchUpdate* batch, long fileId, long variableId,
                                  const _variant_t& value, long* loggedInUserId, std::vector<CString>* errors,
                                  bool* checkOutLine) {
    ComPtr<IVdxFile> file;
    HRESULT hr = FindObject(context.vault, kObjectFile, fileId, file);
    if (FAILED(hr)) {
        ReportUnexpected(context, hr);
        return false;
    }
    bool mayWrite = false;
    if (!MayWrite(context, file, loggedInUserId, &mayWrite)) return false;
    if (!mayWrite) {
        // With the messages off the file is passed over and leaves no error line, so the run can
        // still answer true.
        if (!checkOutMessages) return true;
        _bstr_t name;
        if (FAILED(hr = file->GetName(name.GetAddress()))) {
            ReportUnexpected(context, hr);
            return false;
        }
        errors->push_back(WithName(165,
                                   L"Cannot set card variables for file %s, you must check out the file before "
                                   L"this command will run.",
                                   BstrText(name)));
        *checkOutLine = true;
        // True, because one file that may not be written does not keep the others out of the
        // batch.
        return true;
    }
    // No names means one entry with a null name and the flag for all configurations. Otherwise
    // each name gets an entry of its own, so two names on three files make six.
    if (configurations_.empty()) {
        hr = batch->SetFileValue(fileId, variableId, value, nullptr, kAllConfigurations);
        if (FAILED(hr)) {
            ReportVaultError(context.parentWindow, hr,
                             Text(WithArgs(166, L"Error setting variable %1 on file %2 across all configurations.",
                                           Number(variableId), Number(fileId))),
                             &context);
            return false;
        }
        return true;
    }
    for (const CString& configuration : configurations_) {
        hr = batch->SetFileValue(fileId, variableId, value, _bstr_t(Text(configuration)), kOneConfiguration);
        if (FAILED(hr)) {
            ReportVaultError(context.parentWindow, hr,
                             Text(WithArgs(167, L"Error setting variable %1 on file %2 on configuration %3.",
                                           Number(variableId), Number(fileId), configuration)),
                             &context);
            return false;
        }
    }
    return true;
}

// A file checked out by the logged-in user may be written; one that nobody has checked out
// only when the variable needs no check-out.
bool CmdSetCardVar::MayWrite(ActionData& context, IVdxFile* file, long* loggedInUserId, bool* mayWrite) {
    long lockedBy = 0;
    HRESULT hr = file->GetLockedByUserId(&lockedBy);
    if (FAILED(hr)) {
        ReportUnexpected(context, hr);
        return false;
    }
    // No user holds the file, so the variable's flags decide. Flags of 0x4 share a bit with the
    // mask 0xC and allow the write; flags of 0x1 share none and refuse it.
    if (lockedBy <= 0) {
        *mayWrite = (variableFlags & kNeedsNoCheckOut) != 0;
        return true;
    }
    // The id lives in Write and starts at -1, so only the first checked-out file asks for it. It
    // is stored only after every step has succeeded. A file locked by user 9 is refused to user 7
    // whatever the variable's flags say.
    if (*loggedInUserId < 0) {
        ComPtr<IVdxUserMgr> users;
        hr = Query(context.vault, users);
        ComPtr<IVdxUser> user;
        if (SUCCEEDED(hr)) hr = users->GetLoggedInUser(&user);
        hr = Required(hr, user);
        long id = 0;
        if (SUCCEEDED(hr)) hr = user->GetId(&id);
        if (FAILED(hr)) {
            ReportUnexpected(context, hr);
            return false;
        }
        *loggedInUserId = id;
    }
    *mayWrite = lockedBy == *loggedInUserId;
    return true;
}

// The values the vault could not write do not undo the others: each becomes an error line.
bool CmdSetCardVar::Commit(ActionData& context, IVdxBatchUpdate* batch, std::vector<CString>* errors) {
    // Receives one record for each value that was refused; no records means that everything was
    // written.
    SafeArray<VdxUpdateError> records;
    HRESULT hr = batch->Commit(SafeArray<VdxUpdateError>::OutParam(records), 0);
    // Also an array that came back but cannot be read: the holder is empty then.
    if (FAILED(hr = Required(hr, records.Get()))) {
        ReportUnexpected(context, hr);
        return false;
    }
    const LONG count = records.Count();
    // A positive count without data would make the loop read through a null pointer; a count of 0
    // needs no data.
    if (count > 0 && !records.Data()) {
        ReportUnexpected(context, E_POINTER);
        return false;
    }
    for (LONG i = 0; i < count; ++i) {
        const VdxUpdateError& record = records[i];
        // Fetched before the lookup because every branch below uses it, including those that
        // cannot name the object.
        const CString reason = GetVaultErrorText(record.result, context.vault);
        // Only files and folders can be looked up by id; for any other kind the reason stands
        // alone.
        if (record.objectKind != kObjectFile && record.objectKind != kObjectFolder) {
            errors->push_back(reason);
            continue;
        }
        ComPtr<IVdxObject> named;
        // The common interface is enough, since only the name is needed and both kinds are handled
        // alike. If the lookup fails, the line shows the id instead and the loop goes on, so no
        // refused value is lost.
        hr = FindObject(context.vault, record.objectKind, record.objectId, named);
        _bstr_t name;
        if (SUCCEEDED(hr)) hr = named->GetName(name.GetAddress());
        if (FAILED(hr))
            errors->push_back(
                WithArgs(169, L"Error getting file object for file %1. %2", Number(record.objectId), reason));
        else if (record.objectKind == kObjectFolder)
            errors->push_back(WithArgs(171, L"Error setting variable for folder %1. %2", BstrText(name), reason));
        else
            errors->push_back(WithArgs(170, L"Error setting variable for file %1. %2", BstrText(name), reason));
    }
    return true;
}

// Needs at least one line, because front() is undefined on an empty list; Write calls it only
// then.
void CmdSetCardVar::ShowErrors(ActionData& context, const std::vector<CString>& errors, bool checkOutLine) {
    if (errors.size() > 1) {
        // Several lines share one dialog, and this way leaves checkOutMessages as it is, even if
        // some of them are check-out lines.
        ShowErrorsDialog(errors, Text(context.action ? context.action->GetName() : CString()), Text(variableName_));
        return;
    }
    if (!checkOutLine) {
        ShowError(context.parentWindow, Text(errors.front()), &context);
        return;
    }
    // With a single line and the mark set, that line must be the check-out line, so only this
    // message can be switched off by "OK to All".
    bool okToAll = false;
    ShowErrorOkToAll(context.parentWindow, Text(errors.front()), &context, &okToAll);
    if (okToAll) checkOutMessages = false;
}

// Without this call an "OK to All" would go on hiding messages in later runs.
void CmdSetCardVar::Reset() {
    checkOutMessages = true;
    addToVaultMessages = true;
}

// Nothing is checked here; a wrong name or type shows up only when PrepareValue asks the vault.
// The names are taken by value so that the caller can move its list in.
void CmdSetCardVar::Set(unsigned target, const wchar_t* filePath, const wchar_t* folderPath,
                        const wchar_t* value, const wchar_t* variableName, unsigned variableType,
                        std::vector<CString> configurations) {
    target_ = target;
    filePath_ = filePath;
    folderPath_ = folderPath;
    value_ = value;
    variableName_ = variableName;
    variableType_ = variableType;
    configurations_ = std::move(configurations);
    SetText(BuildText());
}

// Text 64 also serves CmdSetVar, so changing it alters both commands in the list.
CString CmdSetCardVar::BuildText() const { return DispatchText(64, L"Variables ..."); }
