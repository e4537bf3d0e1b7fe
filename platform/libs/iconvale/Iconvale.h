// Iconvale: the client's icon library. Callers find it in the client's install folder and call its
// five exports by name (GetProcAddress), each with the C calling convention and these arguments.
//
// Images are drawn, not stored: each known name or id gives a simple image of its own colour and
// mark at the size of its size class, scaled from 96 dots per inch to the display. Size classes:
// 1, 2 and 3 are 16 pixels, 4 is 32 and 5 is 48; any other class, unknown names and unknown ids
// give null. Images by numeric id are 16 pixels, scaled likewise. Load flags with LR_SHARED (0x8000) answer the same handle for the same image on every
// call, owned by the library (callers must not destroy it); otherwise the caller owns the image.
#pragma once
#include <windows.h>

#ifdef ICONVALE_BUILD
#define ICONVALE_API extern "C" __declspec(dllexport)
#else
#define ICONVALE_API extern "C" __declspec(dllimport)
#endif

// By resource name ("PNG_FILE", ...) and size class.
typedef HBITMAP (*IconvalePngImageProc)(const wchar_t* name, int sizeClass);
typedef HICON (*IconvalePngIconProc)(const wchar_t* name, int sizeClass);
// By numeric id: icons below 400 and above 950 (image type 1 an icon, else a bitmap; load flags;
// a and b reserved) ...
typedef HANDLE (*IconvaleIconProc)(int id, int imageType, UINT loadFlags, int a, int b);
// ... and PNG images from 400 to 950, as an icon or a bitmap (load flags; a and b reserved).
typedef HICON (*IconvalePngIconByIdProc)(int id, UINT loadFlags, int a, int b);
typedef HBITMAP (*IconvalePngImageByIdProc)(int id, UINT loadFlags, int a, int b);

ICONVALE_API HBITMAP ghLoadQVPNGImageAsPerDPI(const wchar_t* name, int sizeClass);
ICONVALE_API HICON ghLoadQVPngImageIconAsPerDPI(const wchar_t* name, int sizeClass);
ICONVALE_API HANDLE ghLoadQvIconImpl(int id, int imageType, UINT loadFlags, int a, int b);
ICONVALE_API HICON ghLoadQvPNGImageIconImpl(int id, UINT loadFlags, int a, int b);
ICONVALE_API HBITMAP ghLoadQvPNGImageImpl(int id, UINT loadFlags, int a, int b);
