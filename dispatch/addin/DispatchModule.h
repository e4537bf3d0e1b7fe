// The COM module of Dispatch.dll: the object map (one class, COmvarAddIn), the lock count and
// the registration from the class's registry script; the type library is not registered.
#pragma once

#include "Dispatch.h"
#include "atlbase.h"
#include "atlcom.h"
#include "resource.h"

class CDispatchModule : public CAtlDllModuleT<CDispatchModule> {
  public:
    DECLARE_LIBID(LIBID_OMVARLib)
};

extern CDispatchModule _AtlModule;
