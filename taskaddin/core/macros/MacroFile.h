// The macro file: the text that the macro generator produced, written where the CAD application
// can run it, owned for as long as the macro runs and deleted afterwards.
#pragma once
#include <windows.h>

#include <string_view>

#include "CString.h"

class MacroFile {
  public:
    // Writes the text, converted to the ANSI code page and without a byte-order mark, to a new file
    // in the user's temporary folder named by the system with the prefix "TFR" and the extension
    // ".fhb". The file is created under that name and never opened over an existing one. Throws
    // _com_error with the HRESULT of the failure.
    explicit MacroFile(std::wstring_view text);
    // The same in `folder`, trying the unique numbers from `firstUnique` (low 16 bits) on.
    MacroFile(std::wstring_view text, const wchar_t* folder, UINT firstUnique);
    ~MacroFile();
    MacroFile(const MacroFile&) = delete;
    MacroFile& operator=(const MacroFile&) = delete;

    const CString& Path() const { return path_; }

    // Leaves a copy of the file at the path of the user setting "ScriptCopyPath" (environment
    // variables expanded), replacing what is there, when the setting exists. The copy is a help
    // for macro authors, so its outcome is not reported.
    void CopyToScriptCopyPath() const;

  private:
    CString path_;
};
