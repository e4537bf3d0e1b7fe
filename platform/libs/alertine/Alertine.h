// Alertine: a modal message box whose buttons the caller lists.
//
// The caller fills a list of AlertineButton records (usually only the text and the id), calls
// giMessageBox and gets the id of the button pressed. The box is a dialog of the standard dialog
// class "#32770" with the given caption, so that drivers watching dialogs can find and answer it.
// Escape and the close box answer like Cancel: IDCANCEL when a listed button has that id, else the
// id of the first listed button. An empty list shows one "OK" button (IDOK).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#ifdef ALERTINE_BUILD
#define ALERTINE_API __declspec(dllexport)
#elif defined(_WIN64)
#define ALERTINE_API __declspec(dllimport)
#else
// The 32-bit delay-import libraries' __imp_ aliases link to nothing: 32-bit callers go through
// the import thunks instead.
#define ALERTINE_API
#endif

struct AlertineButton {
    bool mbReserved1 = false;
    std::wstring moText;
    std::wstring moSecondText;  // not shown
    long long mlReserved2 = 0;
    int miId = IDCANCEL;
    bool mbReserved3 = false;
    long long mlReserved4 = 0;
};

using AlertineButtonList = std::vector<AlertineButton>;

// Shows the box over parent (may be null) with caption, text, icon (null: none; the caller keeps
// it) and one push button per record, left to right in list order; the button whose id is
// defaultId is the default one (else the first). The further arguments of the client's call (help
// button, help text and reserved values) are accepted and not used: there is no help system.
// Returns the id of the button pressed, or -1 when the box cannot be shown.
ALERTINE_API int giMessageBox(HWND parent, const wchar_t* caption, const wchar_t* text, HICON icon,
                              const AlertineButtonList& buttons, const void* reserved1 = nullptr,
                              const void* reserved2 = nullptr, int defaultId = IDOK, bool helpButton = false,
                              const wchar_t* helpText = nullptr, const wchar_t* helpTip = nullptr,
                              const void* reserved3 = nullptr, const void* reserved4 = nullptr,
                              const void* reserved5 = nullptr, const void* reserved6 = nullptr, int reserved7 = 0,
                              const void* reserved8 = nullptr, int reserved9 = 0, const void* reserved10 = nullptr);
