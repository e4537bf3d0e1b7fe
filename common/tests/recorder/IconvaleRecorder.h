// The recording stand-in for Iconvale: the same five exports, and IconvaleLastCall. Each export
// answers kIconvaleRecorderHandleBase + its number (not a real handle: never draw or free it).
#pragma once
#include "Iconvale.h"

enum IconvaleRecordedExport {
    kRecordedNone,
    kRecordedPngImage,
    kRecordedPngIcon,
    kRecordedIcon,
    kRecordedPngIconById,
    kRecordedPngImageById,
};

inline constexpr UINT_PTR kIconvaleRecorderHandleBase = 0x7100;

struct IconvaleRecordedCall {
    int exportNumber = kRecordedNone;
    int id = 0;
    int imageType = 0;  // the icon export only
    UINT loadFlags = 0;
    int a = 0;  // the size class for the exports by name
    int b = 0;
};

typedef IconvaleRecordedCall (*IconvaleLastCallProc)();
ICONVALE_API IconvaleRecordedCall IconvaleLastCall();
