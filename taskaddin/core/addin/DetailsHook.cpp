// Hook 42: the details page of a task instance in a window of the host.
// (to be written: until then it reports that this build lacks it)
#include "VelmoraAddIn.h"

HRESULT CVelmora::OnTaskDetails(IVdxVault5*, VdxCmd*) {
    return Error(L"Task details are not available in this build.", __uuidof(IVdxAddIn5), E_NOTIMPL);
}
