// PrintUIMarginsDlg: the "Margins" tab of the print launch dialog: the margins, header and footer
// that the print task's setup leaves to the user. On the exchange that saves, it writes the
// user's choices into the task instance; a failed write fails the exchange.
// (to be written)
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
    ComPtr<IVdxTaskInstance> task_;
    long marginType_ = 1;
    long headerType_ = 1;
    long footerType_ = 1;
};
