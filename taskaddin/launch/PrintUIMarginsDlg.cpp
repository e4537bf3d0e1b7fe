// (to be written)
#include "PrintUIMarginsDlg.h"

#include "SetupResources.h"
#include "VelmoraApp.h"

PrintUIMarginsDlg::PrintUIMarginsDlg() : CDllDlg(GetAddInInstance(), IDD_PRINT_LAUNCH_MARGINS, nullptr) {}
