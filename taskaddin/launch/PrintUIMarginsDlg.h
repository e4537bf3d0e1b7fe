// PrintUIMarginsDlg: the "Margins" tab of the print launch dialog: the margins, header and footer
// that the print task's setup leaves to the user (type 1); the other sections are hidden and the
// shown ones close up. On the exchange that saves, it writes the user's choices into the task
// instance; a failed write is told to the user and fails the exchange.
#pragma once
#include <windows.h>

#include "ComPtr.h"
#include "DllDlg.h"
#include "vdx.h"

class PrintUIMarginsDlg : public CDllDlg {
  public:
    PrintUIMarginsDlg();

    // Before the page's window is created.
    void SetTaskInstance(IVdxTaskInstance* task) { task_ = task; }

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    ComPtr<IVdxTaskInstance> task_;
    long marginType_ = 1;
    long headerType_ = 1;
    long footerType_ = 1;

  private:
    void AddGroups();
    void Anchor();
    void LoadFromTaskInstance();
    void LoadMargins();
    void LoadHeader();
    void LoadFooter();
    void SaveToTaskInstance(CDataExchange* dx);
    // Writes the edit's whole number (0 when it holds none) as VT_I4.
    void WriteMargin(const wchar_t* name, int editId, CDataExchange* dx);
    // Writes the edit's whole text as VT_BSTR.
    void WriteSectionText(const wchar_t* name, int editId, CDataExchange* dx);
    // A section's type as VT_I4; a failure fails the exchange at `controlId`.
    void WriteType(const wchar_t* name, long type, int controlId, CDataExchange* dx);
    // A failed write is told to the user and fails the exchange at the control prepared last.
    void Write(const wchar_t* name, const VARIANT& value, CDataExchange* dx);
    void OnHeaderCheck();
    void OnFooterCheck();
    void OnMarginChoice();
    LRESULT OnSize(WPARAM wParam, LPARAM lParam);
};
