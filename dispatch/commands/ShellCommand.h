// The shell command hands a verb, a file and parameters, with variable references expanded, to
// the Windows shell, and can hold the action until the started process ends. In command-line
// mode the editor stores "Open", the system folder's Cmd.exe and "/c " + the command line, and
// the run makes the same shell call for it; only the values it puts into that command line are
// quoted for Cmd.exe (CommandLineQuoting.h), so that each stays one argument.
#pragma once
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <map>

#include "Action.h"
#include "Cmd.h"

// One call of the shell as a run makes it: the texts of the record and its mask. Record() points
// into the request, which must outlive the call.
struct ShellRequest {
    CString verb;
    CString file;
    CString directory;  // "explore" only
    CString parameters;
    CString className;  // "explore" only
    ULONG mask = 0;

    SHELLEXECUTEINFOW Record() const;
};

class CmdShell : public Cmd {
  public:
    enum Mode : unsigned {
        ModeShellCommand = 0,
        ModeCommandLine = 1,
    };
    // Records of version 5 and older lack the mode.
    static constexpr unsigned kFirstVersionWithMode = 6;

    // The masks of the verbs that need no more of the shell, compared without regard to case;
    // any other verb asks for the shell's item list (0xD).
    struct VerbLess {
        bool operator()(const CString& a, const CString& b) const { return lstrcmpiW(a, b) < 0; }
    };
    using VerbMaskTable = std::map<CString, ULONG, VerbLess>;
    static const VerbMaskTable& VerbMasks();

    // The shell call for expanded texts: blanks around the verb are dropped and no verb is
    // "open"; "explore" opens the folder of the file, of any length, and never waits.
    static ShellRequest PrepareRequest(const CString& verb, const CString& file, const CString& parameters,
                                       bool wait);

    explicit CmdShell(Action* owner);
    bool Edit(HWND parent) override;
    // Writes all five fields; reads the mode only when the loaded version is 6 or later, else it
    // stays as it is (0 for a new command).
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    // Sets the fields (the editor's OK) and rebuilds the list text.
    void Set(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, bool wait, unsigned mode);
    CString GetVerb() const { return verb_; }
    CString GetFile() const { return file_; }
    CString GetParameters() const { return parameters_; }
    // Whether the run waits for the started process; any stored value but 0 means wait.
    bool GetWait() const { return wait_ != 0; }
    unsigned GetMode() const { return mode_; }
    // verb + " " + file + " " + parameters, single blanks also around empty parts.
    CString BuildText() const { return verb_ + L" " + file_ + L" " + parameters_; }

    unsigned GetLoadedVersion() const { return loadedVersion_; }
    void SetLoadedVersion(unsigned version) { loadedVersion_ = version; }

  private:
    CString verb_;
    CString file_;
    CString parameters_;
    unsigned wait_ = 0;  // kept as stored, so that a record reads and writes back unchanged
    unsigned mode_ = ModeShellCommand;
    unsigned loadedVersion_ = Action::kRecordVersion;
};
