#include "SetCardVarCommand.h"

#include <utility>

#include "CommandFields.h"
#include "Texts.h"

CmdSetCardVar::CmdSetCardVar(Action* owner)
    : Cmd(TypeSetCardVar, owner, DispatchText(158, L"Set card variables"),
          DispatchText(159, L"Sets file and folder variables")) {}

bool CmdSetCardVar::Edit(HWND) {
    return false;  // the editor comes with the command editors
}

void CmdSetCardVar::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, target_, filePath_, folderPath_, value_, variableName_, variableType_);
    if (archive.IsLoading()) configurations_.clear();
    SerializeTextList(archive, configurations_);
}

bool CmdSetCardVar::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}

void CmdSetCardVar::Reset() {
    checkOutMessages = true;
    addToVaultMessages = true;
}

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

CString CmdSetCardVar::BuildText() const { return DispatchText(64, L"Variables ..."); }
