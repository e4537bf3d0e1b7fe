// The vault-client stand-in: the client's COM objects over an in-memory vault whose folders and
// files are real ones under a vault root folder. One StandIn is one client session: its objects
// share the vault model and one call log (Knobs.h tells how a test makes them misbehave).
//
//     standin::StandIn client(rootFolder);
//     long folder = client.Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
//     client.Model().AddFile(folder, L"Bracket.prt", 2);
//     ComPtr<IVdxVault5> vault;
//     client.CreateVault(&vault);
//
// Objects created by the vault (folders, files, variables, variable readers, the batch utilities
// of BatchObjects.h) join the same log. Task objects and the command manager record into a state
// the test keeps (TaskState.h, CmdMgrState.h). The record arrays of task properties (GetMenuCmds)
// and of the batch utilities need the client installed (ClientInstallation.h): their record info
// comes from the registered type library.
//
// The client's operations that call an add-in's hooks (check-out, check-in, adds, state changes,
// menu commands) are HostEvents.h.
//
// The client's local process, the listener on its notification pipe that the add-ins tell about
// local copies, is LocalProcess.h (its knobs: a held mutex, no reply).
//
// The client's own dialogs are real modal dialogs that the dialog test driver
// (platform/mfc/testing ModalScript) answers by their captions: the folder browser behind
// IVdxVault5::BrowseForFolder (FolderBrowser.h), the task setup dialog that calls an
// add-in's hooks 40 and 41 and shows its pages (TaskSetupDialog.h), and the details view of a
// task instance that calls hook 42 and shows its page (TaskDetailsView.h).
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "ClientObjects.h"
#include "CmdMgrState.h"
#include "ComPtr.h"
#include "Knobs.h"
#include "LocalizedStrings.h"
#include "TaskObjects.h"
#include "TaskState.h"
#include "VaultModel.h"
#include "VaultObjects.h"
#include "vdx.h"

namespace standin {

class StandIn {
  public:
    // vaultRoot: an existing folder that becomes the vault's root folder.
    explicit StandIn(const std::wstring& vaultRoot)
        : model_(std::make_shared<VaultModel>(vaultRoot)), log_(std::make_shared<CallLog>()) {}

    VaultModel& Model() const { return *model_; }
    CallLog& Log() const { return *log_; }

    // The vault object; it answers IVdxVault5, IVdxVault, IVdxVariableMgr, IVdxUserMgr,
    // IVdxWorkflowMgr and IVdxSerialNumbers.
    HRESULT CreateVault(IVdxVault5** vault) const { return CreateVaultObject(model_, log_, vault); }
    HRESULT CreateCmdMgr(std::shared_ptr<CmdMgrState> state, IVdxCmdMgr** cmdMgr) const {
        return CreateCmdMgrObject(std::move(state), log_, cmdMgr);
    }
    HRESULT CreateTaskProperties(std::shared_ptr<TaskPropertiesState> state,
                                 IVdxTaskProperties** task) const {
        return CreateTaskPropertiesObject(std::move(state), log_, task);
    }
    HRESULT CreateTaskInstance(std::shared_ptr<TaskInstanceState> state, IVdxTaskInstance** task) const {
        return CreateTaskInstanceObject(std::move(state), log_, task);
    }
    // Texts of the string files in `folder` (platform/libs/stringfile/StringFile.h), in `language`.
    // Not logged: the add-ins create the component by class id, apart from any vault session
    // (LocalizedStrings.h).
    HRESULT CreateLocalizedStrings(const std::wstring& folder, const std::wstring& language,
                                   IVdxLocalizedStrings** strings) const {
        return CreateLocalizedStringsObject(folder, language, strings);
    }

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
};

}  // namespace standin
