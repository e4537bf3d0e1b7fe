/*
 * Moves the file, the comment and the overwrite flag between members and controls through
 * DoDataExchange alone, so the class needs no OnOK of its own.
 */
#include "UnlockFileDlg.h"

#include "DataExchange.h"
#include "DialogResources.h"
#include "RunEditorIds.h"

CUnlockFileDlg::CUnlockFileDlg(const wchar_t* file, const wchar_t* comment, Action* action, IVdxVault5* vault,
                               bool overwrite, CWnd* parent)
    : CDispatchDialog(IDD_UNLOCK_FILE, parent),
      file(file),
      comment(comment),
      overwrite(overwrite ? 1 : 0),
      fileMenu_(action, vault, IDC_UNLOCK_FILE),
      commentMenu_(action, vault, IDC_UNLOCK_COMMENT) {}

void CUnlockFileDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_UNLOCK_FILE_MENU, fileMenu_);
    DDX_Control(dx, IDC_UNLOCK_COMMENT_MENU, commentMenu_);
    DDX_Text(dx, IDC_UNLOCK_FILE, file);
    DDX_Text(dx, IDC_UNLOCK_COMMENT, comment);
    // The check state is exchanged as an int, which is why overwrite is no bool; the constructor
    // turns its bool into 1 or 0.
    DDX_Check(dx, IDC_UNLOCK_OVERWRITE, overwrite);
}

BOOL CUnlockFileDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(L"CUnlockFileDlg", 0);
    return TRUE;
}
