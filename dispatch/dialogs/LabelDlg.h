// CLabelDlg: the name of a label command. OK adds a new name to LabelNameList, so that the jump
// editor offers it at once. Make it only once StringLibraryReady().
#pragma once
#include "CString.h"
#include "DispatchDialog.h"

class CLabelDlg : public CDispatchDialog {
  public:
    CLabelDlg(const wchar_t* name, CWnd* parent = nullptr);

    CString name;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};
