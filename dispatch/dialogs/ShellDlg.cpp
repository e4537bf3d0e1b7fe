/*
 * Edits a stored shell command in one of two forms, chosen by a pair of radio buttons. The
 * constructor takes the settings, OnInitDialog fills the controls of the stored mode, a click on
 * either radio button switches which fields are enabled, and OnOK turns the chosen form back into
 * verb, file, parameters and mode. CommandLineOf undoes the prefix that OnOK puts before a command
 * line, so the two must change together.
 */
#include "ShellDlg.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "DataExchange.h"
#include "DialogResources.h"
#include "RunEditorIds.h"
#include "ShellCommand.h"

namespace {

constexpr wchar_t kSection[] = L"CShellDlg";
constexpr const wchar_t* kVerbs[] = {L"open", L"edit", L"print", L"explore"};
constexpr wchar_t kInterpreter[] = L"Cmd.exe";
constexpr wchar_t kCommandLineVerb[] = L"Open";
constexpr wchar_t kCommandLinePrefix[] = L"/c ";

}  // namespace

CShellDlg::CShellDlg(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, bool wait, unsigned mode,
                     Action* action, IVdxVault5* vault, CWnd* parent)
    : CDispatchDialog(IDD_SHELL, parent),
      verb(verb),
      file(file),
      parameters(parameters),
      wait(wait ? 1 : 0),
      mode(mode),
      commandLineMenu_(action, vault, IDC_SHELL_COMMAND_LINE),
      fileMenu_(action, vault, IDC_SHELL_FILE),
      parametersMenu_(action, vault, IDC_SHELL_PARAMETERS) {
    MapCommand(IDC_SHELL_COMMAND_LINE_MODE, BN_CLICKED, &CShellDlg::OnModeClicked);
    MapCommand(IDC_SHELL_COMMAND_MODE, BN_CLICKED, &CShellDlg::OnModeClicked);
}

// Takes the typed text back out of what OnOK stored: in "/c dir" the slash is at 0 and the c at 1,
// so Mid(3) gives "dir". The 2 covers the c and the blank of kCommandLinePrefix.
CString CShellDlg::CommandLineOf(const CString& parameters) {
    const int slash = parameters.Find(L'/');
    const int c = slash < 0 ? -1 : parameters.Find(L'c', slash);
    return c < 0 ? parameters : parameters.Mid(c + 2);
}

CString CShellDlg::CommandInterpreter() {
    // Both calls below need room for MAX_PATH characters, as neither is told the buffer's size.
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_SYSTEM, nullptr, SHGFP_TYPE_CURRENT, path)) ||
        !PathAppendW(path, kInterpreter))
        return kInterpreter;
    return path;
}

// Of the settings only the wait flag goes through the exchange; the texts depend on the mode, so
// OnInitDialog and OnOK move them.
void CShellDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SHELL_VERB, verbs_);
    DDX_Control(dx, IDC_SHELL_COMMAND_LINE_MENU, commandLineMenu_);
    DDX_Control(dx, IDC_SHELL_FILE_MENU, fileMenu_);
    DDX_Control(dx, IDC_SHELL_PARAMETERS_MENU, parametersMenu_);
    DDX_Check(dx, IDC_SHELL_WAIT, wait);
}

BOOL CShellDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(kSection, 1);
    for (const wchar_t* entry : kVerbs) verbs_.AddString(entry);
    const bool commandLine = mode == CmdShell::ModeCommandLine;
    CheckRadioButton(IDC_SHELL_COMMAND_LINE_MODE, IDC_SHELL_COMMAND_MODE,
                     commandLine ? IDC_SHELL_COMMAND_LINE_MODE : IDC_SHELL_COMMAND_MODE);
    // Checking a radio button from code sends no BN_CLICKED, so OnModeClicked does not run here
    // and the fields must be enabled explicitly.
    EnableModeControls(commandLine);
    if (commandLine) {
        SetDlgItemText(IDC_SHELL_COMMAND_LINE, CommandLineOf(parameters));
    } else {
        SetDlgItemText(IDC_SHELL_VERB, verb);
        SetDlgItemText(IDC_SHELL_FILE, file);
        SetDlgItemText(IDC_SHELL_PARAMETERS, parameters);
    }
    return TRUE;
}

void CShellDlg::OnModeClicked() { EnableModeControls(IsDlgButtonChecked(IDC_SHELL_COMMAND_LINE_MODE) == BST_CHECKED); }

void CShellDlg::EnableModeControls(bool commandLine) {
    for (int id : {IDC_SHELL_VERB, IDC_SHELL_FILE, IDC_SHELL_PARAMETERS}) GetDlgItem(id)->EnableWindow(!commandLine);
    GetDlgItem(IDC_SHELL_COMMAND_LINE)->EnableWindow(commandLine);
}

// Rewrites verb, file and parameters from the chosen mode's fields only; what was typed for the
// other mode is dropped.
void CShellDlg::OnOK() {
    const bool commandLine = IsDlgButtonChecked(IDC_SHELL_COMMAND_LINE_MODE) == BST_CHECKED;
    mode = commandLine ? CmdShell::ModeCommandLine : CmdShell::ModeShellCommand;
    if (commandLine) {
        CString line;
        GetDlgItemText(IDC_SHELL_COMMAND_LINE, line);
        verb = kCommandLineVerb;
        file = CommandInterpreter();
        parameters = CString(kCommandLinePrefix) + line;
    } else {
        GetDlgItemText(IDC_SHELL_VERB, verb);
        GetDlgItemText(IDC_SHELL_FILE, file);
        GetDlgItemText(IDC_SHELL_PARAMETERS, parameters);
    }
    CDispatchDialog::OnOK();
}
