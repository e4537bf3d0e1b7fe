// COmvarAddIn, the dispatch add-in object that the vault client creates. DescribeAndRegister
// registers the administration command, one menu command per menu action and the event hooks
// the actions need; HandleCommand turns each command or hook call into a run context and runs
// the matching actions (or opens the administration for command 100).
#pragma once
#include <windows.h>

#include <vector>

#include "Action.h"
#include "ActionData.h"
#include "ActionStore.h"
#include "CString.h"
#include "ComBoundary.h"
#include "Dispatch.h"
#include "DispatchModule.h"
#include "vdx.h"

// The command types that reach HandleCommand.
enum HookType : long {
    HookMenuCommand = 1,
    HookBeforeCheckOut = 3,
    HookAfterCheckOut = 4,
    HookBeforeCheckIn = 5,
    HookAfterCheckIn = 6,
    HookBeforeUndoCheckOut = 7,
    HookAfterUndoCheckOut = 8,
    HookBeforeStateChange = 9,
    HookAfterStateChange = 10,
    HookBeforeAdd = 11,
    HookAfterAdd = 12,
    HookBeforeAddByPath = 19,
    HookAfterAddByPath = 20,
};

inline constexpr long kAdministrationCommandId = 100;

// The machine setting that names the vault user who administers the actions.
inline constexpr wchar_t kDispatchSettingsKey[] = L"Software\\Fernhold\\Dispatch";
inline constexpr wchar_t kAdministratorValue[] = L"Administrator";
inline constexpr wchar_t kDefaultAdministrator[] = L"Chief";

class COmvarAddIn : public CComObjectRootEx<CComMultiThreadModel>,
                    public CComCoClass<COmvarAddIn, &CLSID_OmvarAddIn>,
                    public IOmvarAddIn,
                    public IVdxAddIn5 {
  public:
    COmvarAddIn() : m_store(m_actions) {}

    DECLARE_REGISTRY_RESOURCEID(IDR_OMVARADDIN)
    // The class factory builds the object behind the COM boundary.
    using _CreatorClass = ComBoundaryCreator<CComCoClass<COmvarAddIn, &CLSID_OmvarAddIn>::_CreatorClass>;

    BEGIN_COM_MAP(COmvarAddIn)
    COM_INTERFACE_ENTRY(IOmvarAddIn)
    COM_INTERFACE_ENTRY(IVdxAddIn5)
    END_COM_MAP()

    void FinalRelease() { m_actions.clear(); }

    // IVdxAddIn5
    HRESULT STDMETHODCALLTYPE DescribeAndRegister(VdxAddInInfo* info, IVdxVault5* vault,
                                                  IVdxCmdMgr* cmdMgr) override;
    HRESULT STDMETHODCALLTYPE HandleCommand(VdxCmd* cmd, SAFEARRAY** items) override;

    bool LoadActions(IVdxVault5* vault) { return m_store.LoadActions(vault); }
    bool SaveActions(IVdxVault5* vault, HWND owner) { return m_store.SaveActions(vault, owner); }

    static CString GetLoggedInUserName(IVdxVault5* vault);
    // The configured administrator's user name, kDefaultAdministrator when none is set.
    static CString GetAdministratorUserName();
    // Whether the logged-in user may open the administration: the configured administrator,
    // or a user to whom the vault gives administrative rights.
    static bool MayAdminister(IVdxVault5* vault);
    static long GetFolderIdOfPath(IVdxVault5* vault, const CString& path);
    static void CollectFolderFiles(IVdxVault5* vault, long folderId, FileSelection& files);
    static void SortMenu(ActionList& actions);
    static bool CompareMenuText(const Action* a, const Action* b);

    // The hook runners (run engine). Each answers whether any action ran; `cancel` tells
    // whether a before-event action asked to cancel the event.
    static bool RunLockHook(ActionList& actions, const std::vector<CString>& paths, ActionData& context,
                            bool after, int lockKind, bool* cancel);
    static bool RunAddHook(ActionList& actions, const std::vector<CString>& paths, ActionData& context,
                           bool after, bool* cancel);
    static bool RunStateHook(ActionList& actions, std::vector<StateActionData*>& elements, bool after,
                             bool* cancel);
    static bool MatchPathCondition(CString condition, CString path, ActionData& context);

    ActionList m_actions;  // shown, registered, run and stored in this order
    ActionStore m_store;   // next id, id high-water, lock, revision and loaded state
    bool m_busy = false;   // set while a HandleCommand call is in progress

  private:
    void RegisterActions(IVdxCmdMgr* cmdMgr);
    HRESULT HandleItems(VdxCmd* cmd, IVdxVault5* vault, SAFEARRAY* items);
    void RunMenuCommand(VdxCmd* cmd, IVdxVault5* vault, ActionData& context, bool loadedNow);
    void OpenAdministration(VdxCmd* cmd, IVdxVault5* vault, bool loadedNow);
};
