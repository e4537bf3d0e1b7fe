// (to be written: until then a launch goes on with the command's items as they came)
#include "PrintUIDlg.h"

bool ShowPrintDialog(IVdxVault5*, VdxCmd* cmd, SAFEARRAY**, bool) { return cmd != nullptr; }
