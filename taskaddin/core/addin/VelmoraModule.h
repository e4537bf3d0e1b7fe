// The COM module of Velmora.dll: the object map (one class, CVelmora), the lock count and the
// registration. The class registry script is run twice, as the module's application-identifier
// script and as the class's own; the type library is not registered.
#pragma once

#include "Velmora.h"
#include "atlbase.h"
#include "atlcom.h"
#include "resource.h"

class CVelmoraModule : public CAtlDllModuleT<CVelmoraModule> {
  public:
    DECLARE_LIBID(LIBID_VelmoraLib)
    DECLARE_REGISTRY_APPID_RESOURCEID(IDR_VELMORA, "{A2E5D756-9B65-4668-9BAF-C5DFE36E20FA}")
};

extern CVelmoraModule _AtlModule;
