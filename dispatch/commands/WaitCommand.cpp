#include "WaitCommand.h"

#include "CommandFields.h"
#include "Texts.h"

CmdWait::CmdWait(Action* owner)
    : Cmd(TypeWait, owner, DispatchText(67, L"Wait"), DispatchText(68, L"Wait until condition is true")),
      conditionTexts_{{ConditionFileCreated, DispatchText(69, L"File is created")},
                      {ConditionFileDeleted, DispatchText(70, L"File is deleted")},
                      {ConditionRegistryValueSet, DispatchText(71, L"Registry value is set")}} {}

bool CmdWait::Edit(HWND) {
    return false;  // the editor comes with the command editors
}

void CmdWait::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, target_, condition_);
}

bool CmdWait::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}

void CmdWait::Set(const wchar_t* target, unsigned condition) {
    target_ = target;
    condition_ = condition;
    SetText(BuildText());
}

CString CmdWait::BuildText() const {
    CString text = DispatchText(72, L"WAIT until ");
    const auto found = conditionTexts_.find(condition_);
    if (found != conditionTexts_.end()) text += found->second;
    return text;
}
