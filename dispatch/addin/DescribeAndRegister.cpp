// COmvarAddIn::DescribeAndRegister: the add-in's description, the administration command, one
// menu command per menu action and the vault event hooks that the actions need.
#include <comdef.h>

#include "ComBoundary.h"
#include "OmvarAddIn.h"
#include "Texts.h"

namespace {

// These three numbers feed both the description text and the packed version number in Describe.
constexpr long kVersionMajor = 34;
constexpr long kServicePack = 2;
constexpr long kBuild = 2;

constexpr long kAdministratorCommandFlags = 0x20040;
constexpr long kEveryoneCommandFlags = 0x200;
constexpr long kActionCommandFlags = 0x4000;
constexpr wchar_t kAdministrationMenuText[] = L"\u00a7(8,TS,Omvar)Administrate Actions...";
constexpr wchar_t kAdministrationStatusText[] = L"\u00a7(9,TS,Omvar)Administrate Actions";

// Fills all three texts or none: the record is written only once every text is allocated.
void Describe(VdxAddInInfo& info) {
    CString version;
    version.Format(L"Version %d, SP%d, Build %d", static_cast<int>(kVersionMajor),
                   static_cast<int>(kServicePack), static_cast<int>(kBuild));
    _bstr_t name(L"Dispatch");
    _bstr_t company(L"Fernhold Corporation");
    _bstr_t description(version.GetString());
    // Detach passes ownership of each string to the record. Without it the _bstr_t destructors
    // would free texts that the record still points to.
    info.name = name.Detach();
    info.company = company.Detach();
    info.description = description.Detach();
    // Packs the version into one number: 34, 2 and 2 give 34020002. The parts stay apart only
    // while the service pack is below 100 and the build below 10000.
    info.version = kVersionMajor * 1000000 + kServicePack * 10000 + kBuild;
    info.requiredHostMajor = kVersionMajor;
    info.requiredHostMinor = 0;
}

// Both callers register the same command id and texts and differ only in the flags.
void AddAdministrationCommand(IVdxCmdMgr* cmdMgr, long flags) {
    cmdMgr->AddCmd(kAdministrationCommandId, _bstr_t(kAdministrationMenuText), flags,
                   _bstr_t(kAdministrationStatusText), _bstr_t(L""), 0, 0);
}

// Vaults from 6.4 on show the administration command to every user.
bool OffersAdministrationToEveryone(IVdxVault5* vault) {
    // A null vault or a failed version query counts as an old vault. The minor number matters only
    // for major 6: 6.3 gives false, 6.4 and 7.0 give true.
    long major = 0, minor = 0;
    if (!vault || FAILED(vault->GetVersion(&major, &minor))) return false;
    return major > 6 || (major == 6 && minor >= 4);
}

// The hooks that the actions need, in the order they are registered.
struct NotedHooks {
    bool afterStateChange = false;
    bool afterCheckOut = false;
    bool afterCheckIn = false;
    bool afterUndoCheckOut = false;
    bool beforeStateChange = false;
    bool beforeCheckOut = false;
    bool beforeCheckIn = false;
    bool beforeUndoCheckOut = false;
    bool beforeAdd = false;
    bool afterAdd = false;

    // Flags are only ever set, never cleared, so many actions that need the same hook lead to one
    // registration. The tests are separate because one action can have several activations.
    void Note(const Action& action) {
        if (action.Has(Action::ActivationStateChange))
            (action.stateAfter ? afterStateChange : beforeStateChange) = true;
        // This one activation stands for all three lock kinds; NoteLock uses lockKind to tell them
        // apart. A check-in action with lockAfter false sets beforeCheckIn.
        if (action.Has(Action::ActivationCheckOut)) NoteLock(action);
        if (action.Has(Action::ActivationAdd)) (action.addAfter ? afterAdd : beforeAdd) = true;
    }

    void NoteLock(const Action& action) {
        switch (action.lockKind) {
            case Action::LockKindCheckOut:
                (action.lockAfter ? afterCheckOut : beforeCheckOut) = true;
                break;
            case Action::LockKindCheckIn:
                (action.lockAfter ? afterCheckIn : beforeCheckIn) = true;
                break;
            case Action::LockKindUndoCheckOut:
                (action.lockAfter ? afterUndoCheckOut : beforeUndoCheckOut) = true;
                break;
            default:
                break;
        }
    }

    // Ten flags become up to twelve hooks, since each of the two add flags registers a plain hook
    // and a by-path hook.
    void Register(IVdxCmdMgr* cmdMgr) const {
        const std::pair<bool, long> hooks[] = {
            {afterStateChange, HookAfterStateChange},
            {afterCheckOut, HookAfterCheckOut},
            {afterCheckIn, HookAfterCheckIn},
            {afterUndoCheckOut, HookAfterUndoCheckOut},
            {beforeStateChange, HookBeforeStateChange},
            {beforeCheckOut, HookBeforeCheckOut},
            {beforeCheckIn, HookBeforeCheckIn},
            {beforeUndoCheckOut, HookBeforeUndoCheckOut},
            {beforeAdd, HookBeforeAdd},
            {beforeAdd, HookBeforeAddByPath},
            {afterAdd, HookAfterAdd},
            {afterAdd, HookAfterAddByPath},
        };
        for (const auto& [noted, hook] : hooks)
            if (noted) cmdMgr->AddHook(hook, 0);
    }
};

}  // namespace

// The record is filled before the command manager is checked, so a null cmdMgr returns E_POINTER
// with the description already written. A missing vault or actions that do not load end in S_OK,
// and administration commands added by then stay registered.
HRESULT STDMETHODCALLTYPE COmvarAddIn::DescribeAndRegister(VdxAddInInfo* info, IVdxVault5* vault,
                                                           IVdxCmdMgr* cmdMgr) {
    // Makes this DLL's MFC module state current until the method returns, so that MFC looks for
    // resources here and not in the host program.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AtComBoundary([&]() -> HRESULT {
        if (!info) return E_POINTER;
        DefaultFileScope omvarTexts(L"Omvar");
        Describe(*info);
        if (!cmdMgr) return E_POINTER;
        if (GetLoggedInUserName(vault) == GetAdministratorUserName())
            AddAdministrationCommand(cmdMgr, kAdministratorCommandFlags);
        if (OffersAdministrationToEveryone(vault)) AddAdministrationCommand(cmdMgr, kEveryoneCommandFlags);
        if (!vault || !LoadActions(vault)) return S_OK;
        // Sorting has to come before registration, because RegisterActions adds the commands in
        // the order of m_actions.
        SortMenu(m_actions);
        RegisterActions(cmdMgr);
        return S_OK;
    });
}

// Notes the hooks of every action, with or without a menu command, and registers them after the
// loop, when all needs are known. The action's id serves as its command id.
void COmvarAddIn::RegisterActions(IVdxCmdMgr* cmdMgr) {
    NotedHooks hooks;
    for (const std::unique_ptr<Action>& action : m_actions) {
        if (action->Has(Action::ActivationMenuCommand))
            cmdMgr->AddCmd(action->GetId(), _bstr_t(action->GetMenuText().GetString()), kActionCommandFlags,
                           _bstr_t(L""), _bstr_t(L""), 0, 0);
        hooks.Note(*action);
    }
    hooks.Register(cmdMgr);
}
