// What the add-in tests share: Dispatch.dll created through COM as the vault client creates it,
// the vault stand-in as its vault and command manager, actions stored in the vault dictionary,
// item arrays built as the client builds them, and probes that show what an action run saw.
//
// A probe is a jump "exists in vault" on the text "probe:" + what the test wants to see: the
// jump looks the expanded text up with IVdxVault5::GetFileFromPath, which the stand-in logs, and
// never finds it, so the run goes on as if the probe were not there.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Action.h"
#include "ActionStore.h"
#include "ComPtr.h"
#include "Dispatch.h"
#include "HexStringFile.h"
#include "JumpCommands.h"
#include "LoopCommands.h"
#include "OmvarAddIn.h"
#include "PromptCommands.h"
#include "SafeArray.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "vdx.h"

namespace addintest {

inline std::string Narrow(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(length > 0 ? length - 1 : 0, '\0');
    if (length > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), length, nullptr, nullptr);
    return result;
}

inline std::string Joined(const std::vector<std::wstring>& texts) {
    std::wstring joined;
    for (const std::wstring& text : texts) joined += (joined.empty() ? L"" : L" | ") + text;
    return Narrow(joined);
}

// The folder of the test program, with a trailing backslash; Dispatch.dll is built beside it.
inline std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

inline std::wstring DispatchPath() { return ProgramFolder() + L"Dispatch.dll"; }

// regsvr32's exit code for Dispatch.dll, or a large number when it could not be run.
DWORD RunRegsvr32(const std::wstring& switches);

// The administrator setting of the machine for the life of the object: a name, or none.
class AdministratorSetting {
  public:
    explicit AdministratorSetting(std::optional<std::wstring> name);
    ~AdministratorSetting();
    AdministratorSetting(const AdministratorSetting&) = delete;
    AdministratorSetting& operator=(const AdministratorSetting&) = delete;
};

// ---- actions

// What a hook action's probe shows: its tag, the selected file's name and the current folder's
// path.
inline CString ProbeText(const wchar_t* tag) {
    return CString(tag) + L":%NameOfSelectedFile%:%CurrentFolderPath%";
}

inline void AddProbe(Action& action, const CString& text) {
    auto jump = std::make_unique<CmdJump>(&action);
    jump->Set(CmdJump::OperatorExistsInVault, L"probe:" + text, L"", L"never", false);
    action.Commands().push_back(std::move(jump));
}

// Cancels the event unless the selected file is Keep.prt.
inline void AddCancelUnlessKeep(Action& action) {
    auto jump = std::make_unique<CmdJump>(&action);
    jump->Set(CmdJump::OperatorEqual, L"%NameOfSelectedFile%", L"Keep.prt", L"end", true);
    action.Commands().push_back(std::move(jump));
    auto cancel = std::make_unique<CmdCancel>(&action);
    cancel->SetText(L"TRUE");
    action.Commands().push_back(std::move(cancel));
    auto label = std::make_unique<CmdLabel>(&action);
    label->SetText(L"end");
    action.Commands().push_back(std::move(label));
}

inline std::unique_ptr<Action> NewAction(int id, unsigned activation, const wchar_t* menuText = L"") {
    auto action = std::make_unique<Action>();
    action->SetId(id);
    action->SetName(L"Action " + CString(std::to_wstring(id).c_str()));
    action->SetMenuText(menuText);
    action->SetActivation(activation);
    return action;
}

// A menu action that probes every selected file: "probe:tag:path of the file".
inline std::unique_ptr<Action> MenuAction(int id, const wchar_t* tag) {
    auto action = NewAction(id, Action::ActivationMenuCommand, L"Tools\\Probe");
    action->Commands().push_back(std::make_unique<CmdAllDocuments>(action.get()));
    AddProbe(*action, CString(tag) + L":%PathToSelectedFile%");
    action->Commands().push_back(std::make_unique<CmdEndAllDocuments>(action.get()));
    return action;
}

// The hex text of the action list as the dictionary keeps it.
inline CString StoredTextOf(ActionList& actions) {
    HexStringFile file;
    CArchive archive(&file, CArchive::store);
    ActionStore store(actions);
    store.SerializeActions(archive);
    archive.Close();
    return file.ToHexString();
}

// ---- items as the client hands them over

struct Item {
    long firstId = 0;
    long secondId = 0;
    long thirdId = 0;
    std::wstring firstText;
    std::wstring secondText;
    long stateId = 0;
};

// A description record whose texts are freed as the client frees them.
struct Description {
    VdxAddInInfo info{};
    Description() = default;
    Description(const Description&) = delete;
    Description& operator=(const Description&) = delete;
    ~Description() {
        SysFreeString(info.name);
        SysFreeString(info.company);
        SysFreeString(info.description);
    }
};

// ---- the fixture

class AddInTest : public testing::Test {
  protected:
    void SetUp() override;
    // A new add-in object, as a client that starts again creates it.
    HRESULT CreateAddIn();

    standin::VaultModel& Model() { return client_->Model(); }
    standin::CallLog& Log() { return client_->Log(); }

    // Stores the actions in the vault dictionary as a client that saved them would.
    void SeedActions(ActionList& actions);
    template <class... Actions>
    void Seed(Actions... actions) {
        ActionList list;
        (list.push_back(std::move(actions)), ...);
        SeedActions(list);
    }

    // HandleCommand as the client calls it; the record the add-in wrote comes back in *record.
    // cancel and refresh start at -1 so that a test sees whether they were written.
    HRESULT Handle(long type, const std::vector<Item>& items, long cmdId = 0, long folderId = 0,
                   VdxCmd* record = nullptr);
    VdxCmd NewRecord(long type, long cmdId = 0, long folderId = 0);

    // What the probes of the runs saw, in order (without the "probe:" prefix).
    std::vector<std::wstring> Probes();
    // How often the stored action list was read.
    size_t ListReads();
    HRESULT Describe(VdxAddInInfo* info);

    std::wstring FolderPath(long folderId) { return Model().Folder(folderId)->localPath; }
    std::wstring FilePath(long fileId) { return Model().File(fileId)->localPath; }

    standin::TempFolder root_;
    std::unique_ptr<standin::StandIn> client_;
    std::shared_ptr<standin::CmdMgrState> registrations_ = std::make_shared<standin::CmdMgrState>();
    ComPtr<IVdxVault5> vault_;
    ComPtr<IVdxCmdMgr> cmdMgr_;
    ComPtr<IVdxAddIn5> addIn_;
};

// An add-in test over a small vault: the folders Parts (Bracket.prt, Keep.prt) and Other
// (Plate.prt) under the root.
class AddInTestWithFiles : public AddInTest {
  protected:
    void SetUp() override;

    long parts_ = 0, other_ = 0, bracket_ = 0, keep_ = 0, plate_ = 0;
};

}  // namespace addintest
