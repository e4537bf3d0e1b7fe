// Resource identifiers of Velmora.dll.
#pragma once

#define IDR_VELMORA 101

// The built-in macro templates, resources of the type "SCRIPT".
#define IDR_SCRIPT_CONVERT 209
#define IDR_SCRIPT_PRINT 210
#define IDR_SCRIPT_EMPTY 211
