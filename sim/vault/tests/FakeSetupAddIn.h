// A small add-in with setup pages, for the tests of the client's task setup dialog and of
// vaultsim's scenario setup: hook 40 creates one child dialog per title under the record's
// window and registers them with SetSetupPages; hook 41 records the button and refuses or fails
// where the test says, else for "OK" saves what each page was told through its controls'
// notifications (as real pages learn it) into task values "<title>: edit", "<title>: pick" and
// "<title>: tick".
//
// Each page holds an edit kFakeEditId, a drop-down list kFakeComboId with kFakeComboItems, a check
// box kFakeCheckId and a button kFakeButtonId, whose click puts "clicked" into the edit (after a
// message box when the test says).
#pragma once
#include <comdef.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "DialogTemplate.h"
#include "MakeObject.h"
#include "RecordArrays.h"
#include "VdxRecords.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace fakesetup {

inline constexpr int kFakeEditId = 234;
inline constexpr int kFakeComboId = 211;
inline constexpr int kFakeCheckId = 236;
inline constexpr int kFakeButtonId = 238;
inline const std::vector<std::wstring> kFakeComboItems = {L"Adobe PDF (*.pdf)", L"STEP (*.step)"};

// What a page heard of its controls, and what hook 41 saves of it.
struct PageState {
    std::wstring title;
    HWND window = nullptr;
    std::wstring edit;  // the edit's text at its last EN_CHANGE
    std::wstring pick;  // the list's item at its last CBN_SELCHANGE
    bool tick = false;  // the check box at its last BN_CLICKED
    std::wstring clickMessage;
};

// One HandleCommand call as the add-in saw it.
struct SeenCall {
    long type = 0;
    HWND window = nullptr;
    bool vault = false;       // the record's vault answered IVdxVault5
    bool properties = false;  // the record's task object answered IVdxTaskProperties
    bool textNull = true;
    std::wstring text;
    long items = -1;           // records in the item array (-1: no array of CmdDataItem)
    std::wstring visiblePage;  // the title of the page visible during the call
};

class FakeSetupAddIn : public CComObjectRootEx<CComMultiThreadModel>, public IVdxAddIn5 {
  public:
    BEGIN_COM_MAP(FakeSetupAddIn)
    COM_INTERFACE_ENTRY(IVdxAddIn5)
    END_COM_MAP()
    void Init() {}

    // Told by the test.
    std::vector<std::wstring> titles = {L"First", L"Second", L"Third"};
    HRESULT setupResult = S_OK;   // hook 40 fails with it (creating nothing) when negative
    int refusals = 0;             // this many button presses are refused ...
    std::wstring refusedPage;     // ... naming this page
    HRESULT buttonResult = S_OK;  // hook 41 fails with it, saving nothing, when negative
    int disabledControl = 0;      // a control disabled on every page
    int hiddenControl = 0;        // a control hidden on every page
    std::wstring clickMessage;    // the button asks this in a message box (OK, Cancel) first
    std::wstring setupMessage;    // hook 40 tells this in a message box before it makes pages
    // Seen.
    std::vector<SeenCall> seen;
    std::vector<PageState> pages;

    STDMETHODIMP DescribeAndRegister(VdxAddInInfo*, IVdxVault5*, IVdxCmdMgr* cmdMgr) override {
        HRESULT hr = cmdMgr->AddHook(40, 0);
        return SUCCEEDED(hr) ? cmdMgr->AddHook(41, 0) : hr;
    }

    STDMETHODIMP HandleCommand(VdxCmd* cmd, SAFEARRAY** items) override {
        if (!cmd || !items) return E_POINTER;
        seen.push_back(See(*cmd, *items));
        if (cmd->type == 40) return Setup(*cmd);
        if (cmd->type == 41) return Button(*cmd);
        return S_OK;
    }

  private:
    static INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(page, DWLP_USER, lParam);
            for (const std::wstring& item : kFakeComboItems)
                SendDlgItemMessageW(page, kFakeComboId, CB_ADDSTRING, 0,
                                    reinterpret_cast<LPARAM>(item.c_str()));
            return TRUE;
        }
        auto* state = reinterpret_cast<PageState*>(GetWindowLongPtrW(page, DWLP_USER));
        if (message != WM_COMMAND || !state) return FALSE;
        const int id = LOWORD(wParam);
        const UINT code = HIWORD(wParam);
        HWND control = reinterpret_cast<HWND>(lParam);
        if (id == kFakeEditId && code == EN_CHANGE) {
            wchar_t text[512] = L"";
            GetWindowTextW(control, text, 512);
            state->edit = text;
        } else if (id == kFakeComboId && code == CBN_SELCHANGE) {
            const LRESULT index = SendMessageW(control, CB_GETCURSEL, 0, 0);
            state->pick = index >= 0 ? kFakeComboItems[static_cast<std::size_t>(index)] : L"";
        } else if (id == kFakeCheckId && code == BN_CLICKED) {
            state->tick = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
        } else if (id == kFakeButtonId && code == BN_CLICKED) {
            std::wstring text = L"clicked";
            if (!state->clickMessage.empty())
                text += MessageBoxW(page, state->clickMessage.c_str(), L"Fake pages", MB_OKCANCEL) == IDOK
                            ? L" OK"
                            : L" Cancel";
            SetDlgItemTextW(page, kFakeEditId, text.c_str());
        }
        return TRUE;
    }

    SeenCall See(const VdxCmd& cmd, SAFEARRAY* items) const {
        SeenCall call;
        call.type = cmd.type;
        call.window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(cmd.window));
        call.vault = static_cast<bool>(ComPtr<IVdxVault5>(cmd.vault));
        call.properties = static_cast<bool>(ComPtr<IVdxTaskProperties>(cmd.taskObject));
        call.textNull = cmd.text == nullptr;
        if (cmd.text) call.text = cmd.text;
        ULONG count = 0;
        if (SUCCEEDED(standin::RecordVectorLength(items, sizeof(CmdDataItem), &count))) call.items = count;
        for (const PageState& page : pages)
            if (IsWindowVisible(page.window)) call.visiblePage = page.title;
        return call;
    }

    HRESULT Setup(const VdxCmd& cmd) {
        if (FAILED(setupResult)) return setupResult;
        HWND parent = reinterpret_cast<HWND>(static_cast<LONG_PTR>(cmd.window));
        if (!setupMessage.empty()) MessageBoxW(parent, setupMessage.c_str(), L"Fake pages", MB_OK);
        pages.clear();
        pages.reserve(titles.size());  // the pages' procedures keep pointers into it
        for (const std::wstring& title : titles) {
            pages.push_back(PageState{title});
            pages.back().clickMessage = clickMessage;
            standin::DialogTemplate page(L"", WS_CHILD | DS_CONTROL, 0, 180, 90);
            page.Add(standin::DialogTemplate::Class::Edit, L"", kFakeEditId, 7, 7, 120, 12,
                     WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
            page.Add(standin::DialogTemplate::Class::Button, L"...", kFakeButtonId, 130, 7, 40, 12,
                     WS_TABSTOP | BS_PUSHBUTTON);
            page.Add(L"COMBOBOX", L"", kFakeComboId, 7, 25, 120, 60, WS_TABSTOP | CBS_DROPDOWNLIST);
            page.Add(standin::DialogTemplate::Class::Button, L"Tick", kFakeCheckId, 7, 45, 120, 12,
                     WS_TABSTOP | BS_AUTOCHECKBOX);
            pages.back().window =
                CreateDialogIndirectParamW(GetModuleHandleW(nullptr), page.Get(), parent, PageProc,
                                           reinterpret_cast<LPARAM>(&pages.back()));
            if (!pages.back().window) return HRESULT_FROM_WIN32(GetLastError());
            if (disabledControl) EnableWindow(GetDlgItem(pages.back().window, disabledControl), FALSE);
            if (hiddenControl) ShowWindow(GetDlgItem(pages.back().window, hiddenControl), SW_HIDE);
        }
        return Register(cmd);
    }

    HRESULT Register(const VdxCmd& cmd) {
        ComPtr<IVdxTaskProperties> properties(cmd.taskObject);
        if (!properties) return E_NOINTERFACE;
        standin::SafeArrayOwner array;
        HRESULT hr =
            standin::CreateRecordVector(vdx::kRecordPageRecord, static_cast<ULONG>(pages.size()), &array);
        if (FAILED(hr)) return hr;
        {
            standin::SafeArrayData data(array.get());
            if (FAILED(data.Result())) return data.Result();
            for (std::size_t i = 0; i < pages.size(); ++i) {
                PageRecord& record = data.As<PageRecord>()[i];
                record.title = SysAllocString(pages[i].title.c_str());
                record.window = static_cast<long>(reinterpret_cast<LONG_PTR>(pages[i].window));
                record.addIn = static_cast<IVdxAddIn5*>(this);
                record.addIn->AddRef();
            }
        }
        SAFEARRAY* given = array.Detach();
        return properties->SetSetupPages(&given);
    }

    HRESULT Button(VdxCmd& cmd) {
        if (refusals > 0) {
            --refusals;
            cmd.cancel = -1;
            cmd.text = SysAllocString(refusedPage.c_str());  // the one handed in stays the client's
            return S_OK;
        }
        if (FAILED(buttonResult)) return buttonResult;
        if (!cmd.text || std::wstring(cmd.text) != L"OK") return S_OK;
        ComPtr<IVdxTaskProperties> properties(cmd.taskObject);
        if (!properties) return E_NOINTERFACE;
        for (const PageState& page : pages) {
            properties->SetValue(_bstr_t((page.title + L": edit").c_str()), _variant_t(page.edit.c_str()));
            properties->SetValue(_bstr_t((page.title + L": pick").c_str()), _variant_t(page.pick.c_str()));
            properties->SetValue(_bstr_t((page.title + L": tick").c_str()), _variant_t(page.tick));
        }
        return S_OK;
    }
};

// A new fake add-in, held by `object`; the pointer lets the test tell and read it.
inline FakeSetupAddIn* MakeFakeSetupAddIn(ComPtr<IVdxAddIn5>& object) {
    IVdxAddIn5* made = nullptr;
    if (FAILED(standin::MakeObject<FakeSetupAddIn>(&made))) return nullptr;
    object.Attach(made);
    return static_cast<FakeSetupAddIn*>(made);
}

}  // namespace fakesetup
