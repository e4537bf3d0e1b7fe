/*
 * Puts errors of the set-card-variables command in front of the user. Single errors run through
 * ShowError, which adds the action's name when a context is given; ReportVaultError first builds
 * its text from a result code, and ShowErrorOkToAll uses ShowError as its fallback when it cannot
 * offer a second button. Errors collected over a run go to a dialog instead, or into one plain box
 * when the string library is not ready.
 */
#include "CardErrorReport.h"

#include <memory>
#include <type_traits>

#include "Action.h"
#include "ActionData.h"
#include "Alertine.h"
#include "DialogResources.h"
#include "IconLibrary.h"
#include "MakerLibraries.h"
#include "SetCardVarCommand.h"
#include "Texts.h"
#include "VaultErrorText.h"

namespace {

constexpr int kOkButton = 1;
constexpr int kOkToAllButton = 101;
constexpr int kErrorIconSize = 4;

// Lets a unique_ptr release the icon with DestroyIcon. It is not called for a null icon, so a
// failed load needs no special case.
struct IconDestroyer {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

// "Action: <name>", a line break and the text.
CString WithAction(const wchar_t* text, ActionData& context) {
    CString box;
    // A context without an action gives an empty name after the label. The temporary strings live
    // until Format returns.
    box.Format(L"%s %s\r\n%s", DispatchText(172, L"Action:").GetString(),
               (context.action ? context.action->GetName() : CString()).GetString(), text);
    return box;
}

}  // namespace

// A null context shows the text without the action line.
void CmdSetCardVar::ShowError(HWND parent, const wchar_t* text, ActionData* context) {
    ShowMessage(parent, context ? WithAction(text, *context).GetString() : text, kDispatchCaption, MB_ICONERROR);
}

void CmdSetCardVar::ReportVaultError(HWND parent, HRESULT code, const wchar_t* message, ActionData* context) {
    CString text;
    // The code is printed as eight hex digits, so E_FAIL appears as [0x80004005]. Without a
    // context the error text is looked up with a null vault.
    text.Format(L"%s\r\n[%s]\r\n[0x%08X]", message,
                GetVaultErrorText(code, context ? static_cast<IVdxVault5*>(context->vault) : nullptr).GetString(),
                static_cast<unsigned>(code));
    ShowError(parent, text, context);
}

// A non-null okToAll is written on every call, true only when "OK to All" was pressed. Nothing
// here reads its old value, so the caller has to check it before reporting the next error.
void CmdSetCardVar::ShowErrorOkToAll(HWND parent, const wchar_t* text, ActionData* context, bool* okToAll) {
    // The box needs the message-box library; without it there is only the plain box.
    if (!okToAll || !context || !MessageBoxLibraryReady()) {
        if (okToAll) *okToAll = false;
        ShowError(parent, text, context);
        return;
    }
    AlertineButtonList buttons(2);
    buttons[0].moText = DispatchText(153, L"OK").GetString();
    buttons[0].miId = kOkButton;
    buttons[1].moText = DispatchText(178, L"OK to All").GetString();
    buttons[1].miId = kOkToAllButton;
    // Owned by this function, so the icon lasts while the box is open and is destroyed on return.
    const UniqueIcon icon(LoadPngImageIconAsPerDPI(L"PNG_WIN_ERROR", kErrorIconSize));
    const int pressed = giMessageBox(parent, kDispatchCaption, WithAction(text, *context), icon.get(), buttons,
                                     nullptr, nullptr, kOkButton, true, L"Help",
                                     L"\u00a4Help\nDisplay help for this message box.", nullptr, nullptr, nullptr,
                                     nullptr, 6, nullptr, 0, nullptr);
    *okToAll = pressed == kOkToAllButton;
}

// ---- CDisplayErrorsDlg

CDisplayErrorsDlg::CDisplayErrorsDlg(const std::vector<CString>* errors, const wchar_t* actionName,
                                     const wchar_t* variableName, CWnd* parent)
    : CDispatchDialog(IDD_DISPLAY_ERRORS, parent),
      errors_(errors),
      actionName_(actionName),
      commandText_(L"Set Variables"),
      variableName_(variableName) {}

BOOL CDisplayErrorsDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(L"CDisplayErrorsDlg", 0);
    SetDlgItemText(IDC_ERRORS_ACTION, actionName_);
    SetDlgItemText(IDC_ERRORS_COMMAND, commandText_);
    SetDlgItemText(IDC_ERRORS_VARIABLE, variableName_);
    CString text;
    // Null errors leave the field empty. "A" and "B" become "A", a blank line, "B" and a blank
    // line.
    if (errors_)
        for (const CString& error : *errors_) text += error + L"\r\n\r\n";
    SetDlgItemText(IDC_ERRORS_TEXT, text);
    return TRUE;
}

void ShowErrorsDialog(const std::vector<CString>& errors, const wchar_t* actionName, const wchar_t* variableName) {
    if (StringLibraryReady()) {
        // Passing the address of the caller's vector is enough, since DoModal returns before this
        // function does.
        CDisplayErrorsDlg dialog(&errors, actionName, variableName);
        dialog.DoModal();
        return;
    }
    // The fallback box shows the error texts alone, without the action and variable names.
    CString text;
    for (const CString& error : errors) text += error + L"\r\n\r\n";
    ShowMessage(nullptr, text, kDispatchCaption, MB_ICONERROR);
}
