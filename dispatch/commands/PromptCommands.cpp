/*
 * Puts questions to the user and turns the answers into variables. For the three prompt commands,
 * Edit hands the dialog's fields to Set on OK, and Set rebuilds the list text; Run expands the
 * stored prompt through a VarHandler, shows the question and writes the answer back through that
 * same VarHandler. The cancel command has no fields: Edit toggles its list text and Run compares
 * it. Run returns true in all four, so no answer is reported as a failure.
 */
#include "PromptCommands.h"

#include <utility>

#include "Action.h"
#include "ActionData.h"
#include "CommandFields.h"
#include "MakerLibraries.h"
#include "PromptBoxDlg.h"
#include "RunDialogs.h"
#include "Texts.h"
#include "VarHandler.h"

namespace {

// The run-time prompts appear over the vault client's window.
CWnd* PromptParent(const ActionData* context) {
    // FromHandle may return a temporary wrapper, so the result is for immediate use and must not
    // be kept.
    return context && context->parentWindow ? CWnd::FromHandle(context->parentWindow) : nullptr;
}

}  // namespace

// --- CmdEditBox

CmdEditBox::CmdEditBox(Action* owner)
    : Cmd(TypeEditBox, owner, DispatchText(26, L"Edit box"), DispatchText(27, L"User defined editbox")) {}

bool CmdEditBox::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CEditBoxDlg dialog(variableName_, prompt_, GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    // Reached only after OK, so Cancel leaves the fields and the list text as they were.
    Set(dialog.variableName, dialog.prompt);
    return true;
}

void CmdEditBox::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    // The prompt is stored before the variable name, the reverse of the argument order of Set.
    // Swapping them would exchange the two texts in actions already stored.
    SerializeFields(archive, prompt_, variableName_);
}

// Cancel stores the empty answer as well; the action goes on either way.
bool CmdEditBox::Run(ActionData* context) {
    VarHandler variables(context);
    // Doubled, an ampersand of a value shows as itself in the prompt, not as a mnemonic.
    CRunEditBoxDlg dialog(variables.ExpandString(prompt_, true), PromptParent(context));
    dialog.DoModal();
    variables.SetVariable(variableName_, dialog.answer);
    return true;
}

void CmdEditBox::Set(const wchar_t* variableName, const wchar_t* prompt) {
    variableName_ = variableName;
    prompt_ = prompt;
    SetText(BuildText());
}

// --- CmdComboBox

CmdComboBox::CmdComboBox(Action* owner)
    : Cmd(TypeComboBox, owner, DispatchText(21, L"Combo Box"),
          DispatchText(22, L"Multiple choice selection")) {}

bool CmdComboBox::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    // The editor changes the choices in place, so Cancel works on a copy.
    std::vector<CString> choices = choices_;
    CComboBoxDlg dialog(variableName_, prompt_, choices, GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    // The edited copy replaces the stored choices here, together with the other fields.
    Set(dialog.variableName, dialog.prompt, std::move(choices));
    return true;
}

void CmdComboBox::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, prompt_, variableName_);
    // Reading a text list appends to it, so without this a second load into the same command would
    // keep the old choices in front of the new ones.
    if (archive.IsLoading()) choices_.clear();
    SerializeTextList(archive, choices_);
}

bool CmdComboBox::Run(ActionData* context) {
    VarHandler variables(context);
    std::vector<CString> choices;
    // Choices are expanded without doubled ampersands, unlike the prompt below. The stored choices
    // stay unexpanded for the next run.
    for (const CString& choice : choices_) choices.push_back(variables.ExpandString(choice, false));
    const CString prompt = variables.ExpandString(prompt_, true);
    CString chosen;
    // The dialog is built on the string-file library; without it the question cannot be asked.
    if (StringLibraryReady()) {
        CRunComboBoxDlg dialog(prompt, choices, PromptParent(context));
        dialog.DoModal();
        chosen = dialog.chosen;
    } else {
        ShowMessage(context ? context->parentWindow : nullptr, DispatchText(owntext::kChoicesMissing),
                    kDispatchCaption, MB_OK | MB_ICONERROR);
    }
    // Also runs when the question could not be asked: chosen is then still empty and replaces the
    // variable's earlier value.
    variables.SetVariable(variableName_, chosen);
    return true;
}

void CmdComboBox::Set(const wchar_t* variableName, const wchar_t* prompt, std::vector<CString> choices) {
    variableName_ = variableName;
    prompt_ = prompt;
    choices_ = std::move(choices);
    SetText(BuildText());
}

// The variable "Size" with the choices "A" and "B" gives "Size = A | B | "; without choices it
// gives "Size = ".
CString CmdComboBox::BuildText() const {
    CString text = variableName_ + L" = ";
    for (const CString& choice : choices_) text += choice + L" | ";
    return text;
}

// --- CmdYesNoBox

CmdYesNoBox::CmdYesNoBox(Action* owner)
    : Cmd(TypeYesNoBox, owner, DispatchText(77, L"Yes-No MessageBox"), DispatchText(78, L"Yes-No options")) {}

bool CmdYesNoBox::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CYesNoBoxDlg dialog(variableName_, prompt_, yesValue_, noValue_, GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.variableName, dialog.prompt, dialog.yesValue, dialog.noValue);
    return true;
}

void CmdYesNoBox::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, prompt_, variableName_, yesValue_, noValue_);
}

bool CmdYesNoBox::Run(ActionData* context) {
    VarHandler variables(context);
    // No doubling of ampersands here: a message box shows them in its text as they are.
    const CString prompt = variables.ExpandString(prompt_, false);
    const HWND parent = context ? context->parentWindow : nullptr;
    // Without a window to own it, the box must not hide behind the client.
    const int answer = parent && IsWindow(parent)
                           ? ShowMessage(parent, prompt, kDispatchCaption, MB_YESNO)
                           : ShowMessage(nullptr, prompt, kDispatchCaption, MB_YESNO | MB_SYSTEMMODAL);
    // Any result other than IDYES stores the no value. Both values are passed on as stored, not
    // expanded here.
    variables.SetVariable(variableName_, answer == IDYES ? yesValue_ : noValue_);
    return true;
}

void CmdYesNoBox::Set(const wchar_t* variableName, const wchar_t* prompt, const wchar_t* yesValue,
                      const wchar_t* noValue) {
    variableName_ = variableName;
    prompt_ = prompt;
    yesValue_ = yesValue;
    noValue_ = noValue;
    SetText(BuildText());
}

// The variable "Ok" with the values "1" and "0" gives "Ok = 1 || 0".
CString CmdYesNoBox::BuildText() const { return variableName_ + L" = " + yesValue_ + L" || " + noValue_; }

// --- CmdCancel

namespace {
// These words are the command's state as well as its display. Edit and Run compare the list text
// with them exactly, so they must not go through DispatchText like the other texts.
constexpr wchar_t kCancelOn[] = L"TRUE";
constexpr wchar_t kCancelOff[] = L"FALSE";
}  // namespace

CmdCancel::CmdCancel(Action* owner)
    : Cmd(TypeCancel, owner, DispatchText(139, L"Cancel Tavorin Command"), CString()) {}

bool CmdCancel::Edit(HWND) {
    SetText(GetText() == kCancelOn ? kCancelOff : kCancelOn);
    return true;
}

bool CmdCancel::Run(ActionData* context) {
    // The flag is assigned, not accumulated: a later cancel command with "FALSE" clears what an
    // earlier one with "TRUE" set. Without a running action nothing changes.
    if (context && context->action) context->action->cancel = GetText() == kCancelOn;
    return true;
}
