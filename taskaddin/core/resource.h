// Resource identifiers of Velmora.dll.
#pragma once

#define IDR_VELMORA 101
