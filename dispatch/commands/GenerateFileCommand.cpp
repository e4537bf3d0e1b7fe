#include "GenerateFileCommand.h"

#include "CommandFields.h"
#include "Texts.h"

CmdGenerateFile::CmdGenerateFile(Action* owner)
    : Cmd(TypeGenerateFile, owner, DispatchText(31, L"Generate parameter file"),
          DispatchText(32, L"Generate file based on template")) {}

bool CmdGenerateFile::Edit(HWND) {
    return false;  // the editor comes with the command editors
}

void CmdGenerateFile::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, outputPath_, templatePath_, resultVariable_, useCounter_, append_);
}

bool CmdGenerateFile::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}

void CmdGenerateFile::Set(const wchar_t* outputPath, const wchar_t* templatePath,
                          const wchar_t* resultVariable, bool useCounter, bool append) {
    outputPath_ = outputPath;
    templatePath_ = templatePath;
    resultVariable_ = resultVariable;
    useCounter_ = useCounter ? 1 : 0;
    append_ = append ? 1 : 0;
    SetText(BuildText());
}
