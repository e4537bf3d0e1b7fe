// The label and jump commands.
#include "JumpCommands.h"

#include <comdef.h>

#include <cwchar>
#include <exception>
#include <iterator>

#include "Action.h"
#include "ActionData.h"
#include "Exceptions.h"
#include "MakerLibraries.h"
#include "LabelDlg.h"
#include "JumpDlg.h"
#include "PathSearch.h"
#include "Texts.h"
#include "VarHandler.h"

CmdLabel::CmdLabel(Action* owner)
    : Cmd(TypeLabel, owner, DispatchText(38, L"Label"), DispatchText(39, L"Label defined by user")) {}

bool CmdLabel::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CLabelDlg dialog(GetText(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    // A label's text is its name, the very string that CmdJump::Run compares with its target.
    SetText(dialog.name);
    return true;
}

CmdJump::CmdJump(Action* owner)
    : Cmd(TypeJump, owner, DispatchText(33, L"Jump"), DispatchText(34, L"Conditional jump")) {}

bool CmdJump::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CJumpDlg dialog(first_, second_, label_, operator_, noCase_, GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.op, dialog.first, dialog.second, dialog.label, dialog.noCase);
    return true;
}

void CmdJump::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    if (archive.IsStoring()) {
        // Stored with the label ahead of the two operands, unlike the parameter order of Set. Both
        // branches must keep the same order, with the case flag last.
        archive << operator_ << label_ << first_ << second_;
    } else {
        archive >> operator_ >> label_ >> first_ >> second_;
    }
    SerializeFlag(archive, noCase_);
}

void CmdJump::Set(unsigned op, const wchar_t* first, const wchar_t* second, const wchar_t* label,
                  bool noCase) {
    operator_ = op;
    first_ = first;
    second_ = second;
    label_ = label;
    noCase_ = noCase;
    SetText(BuildText());
}

namespace {

// The pieces bring their own spaces. OperatorAlways is handled by BuildText before it gets here,
// and an unknown operator adds nothing.
CString OperatorPiece(unsigned op) {
    switch (op) {
        case CmdJump::OperatorEqual:
            return L" = ";
        case CmdJump::OperatorGreater:
            return L" > ";
        case CmdJump::OperatorGreaterOrEqual:
            return L" >= ";
        case CmdJump::OperatorNotEqual:
            return L" != ";
        case CmdJump::OperatorExistsAsFile:
            return DispatchText(93, L" EXISTS AS FILE ");
        case CmdJump::OperatorExistsInVault:
            return DispatchText(112, L" EXISTS IN VAULT ");
        default:
            return CString();
    }
}

// Exactly S_OK: S_FALSE means the path lies outside the vault.
bool ExistsInVault(IVdxVault5* vault, const CString& path) {
    // Run does not require a vault, so without one the test simply fails.
    if (!vault) return false;
    _bstr_t text(path.GetString());
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> parent;
    if (vault->GetFileFromPath(text, &file, &parent) == S_OK) return true;
    // The path was not found as a file, so it is tried as a folder; a failed lookup counts as not
    // existing.
    ComPtr<IVdxFolder> folder;
    return vault->GetFolderFromPath(text, &folder) == S_OK;
}

}  // namespace

CString CmdJump::BuildText() const {
    CString text = DispatchText(35, L"IF ");
    if (operator_ == OperatorAlways) {
        text += DispatchText(36, L" ALWAYS ");
    } else {
        // The operands appear unexpanded: "5", OperatorGreater, "3" and the label "End" give "IF 5
        // > 3 THEN GOTO End" with the texts given here.
        text += first_;
        text += OperatorPiece(operator_);
        text += second_;
        if (noCase_) text += DispatchText(111, L" NO_CASE");
    }
    text += DispatchText(37, L" THEN GOTO ");
    text += label_;
    return text;
}

bool CmdJump::TestHolds(ActionData* context) const {
    VarHandler variables(context);
    CString first = variables.ExpandString(first_, false);
    CString second = variables.ExpandString(second_, false);
    // Applies to the expanded values only; the label's name is still matched by exact case.
    if (noCase_) {
        first.MakeUpper();
        second.MakeUpper();
    }
    switch (operator_) {
        case OperatorAlways:
            return true;
        case OperatorEqual:
            // Equality compares text while the order operators compare numbers: "1.0" and "1" are
            // not equal, yet >= holds for them.
            return first == second;
        case OperatorNotEqual:
            return !(first == second);
        // A comparison with NaN is false, so NaN never jumps.
        case OperatorGreater:
            // As numbers "10" is greater than "9", which a text comparison would deny. Text that
            // does not start with a number counts as 0.
            return std::wcstod(first, nullptr) > std::wcstod(second, nullptr);
        case OperatorGreaterOrEqual:
            return std::wcstod(first, nullptr) >= std::wcstod(second, nullptr);
        case OperatorExistsAsFile:
            return ExistsAsFile(first);
        case OperatorExistsInVault:
            return ExistsInVault(context->vault, first);
        default:
            return false;
    }
}

bool CmdJump::Run(ActionData* context) {
    if (!context || !context->action) return true;
    try {
        // A test that fails, or throws one of the exceptions below, leaves nextCommand untouched,
        // so the run goes on behind the jump.
        if (!TestHolds(context)) return true;
    } catch (const CException&) {
        return true;
    } catch (const _com_error&) {
        return true;
    } catch (const std::exception&) {
        return true;
    }

    // The commands after the jump first, then from the top of the list back to the jump.
    CommandList& list = context->action->Commands();
    // Relies on nextCommand standing just behind this jump; reaching that position again means the
    // whole list was searched.
    const CommandPosition start = context->nextCommand;
    while (true) {
        CommandPosition taken = context->nextCommand == list.end() ? list.begin() : context->nextCommand;
        if (taken == list.end()) return false;  // an empty list: nothing to search
        // Advanced before the comparison, so a match leaves nextCommand behind the label. In A, L,
        // J, B with the jump at J, the search visits B, A, L and continues at J.
        context->nextCommand = std::next(taken);
        // With duplicate names the first label behind the jump wins, even if another stands nearer
        // above it.
        if ((*taken)->GetType() == TypeLabel && (*taken)->GetText() == label_) return true;
        // No label matched; nextCommand is back where it was before the search.
        if (context->nextCommand == start) return false;
    }
}
