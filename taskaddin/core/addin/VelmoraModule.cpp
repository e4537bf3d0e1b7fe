/*
 * Defines the one global module object that ATL's COM support uses.
 */
#include "VelmoraModule.h"

CVelmoraModule _AtlModule;
