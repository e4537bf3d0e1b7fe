// Resource identifiers of Dispatch.dll.
#pragma once

#define IDR_OMVARADDIN 101
