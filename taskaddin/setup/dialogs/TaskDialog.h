// CTaskDialog: the base of the task add-in's setup pages and dialogs. The class library's
// dialog, with Lexicore's StrWnd as second base: StrWnd localises the dialog from its section of
// the string file "Velmora" and lays out its anchored controls. StrWnd lives in the delay-loaded
// Lexicore: make a dialog only once StringLibraryReady() (MakerLibraries.h) is true.
#pragma once
#include <windows.h>

#include "Dialog.h"
#include "Lexicore.h"

// Pushes "Velmora" as Lexicore's default string file while it lives (nothing without the library).
class VelmoraStringFileScope {
  public:
    VelmoraStringFileScope();
    ~VelmoraStringFileScope();
    VelmoraStringFileScope(const VelmoraStringFileScope&) = delete;
    VelmoraStringFileScope& operator=(const VelmoraStringFileScope&) = delete;

  private:
    bool pushed_;
};

class CTaskDialog : public CDialog, public StrWnd {
  protected:
    CTaskDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

    // Localises the dialog from `section` with the string file "Velmora" pushed.
    void InitStrings(const wchar_t* section, int flag = TRUE);
    // Ends the localisation (StrWnd wants that before a modal dialog ends) and the dialog.
    void EndLocalisedDialog(int result);
    // No exception of a handler may reach the window system: a COM error shows its error text, any
    // other exception a general message, and the message counts as handled.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The caption of the setup's message boxes: "FERNHOLD QDV Administration".
CString SetupMessageCaption();
