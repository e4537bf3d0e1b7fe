// CDispatchDialog: the base of the add-in's dialogs. The class library's dialog, with Lexicore's
// StrWnd as second base: StrWnd localises the dialog from its section of the string file "Omvar"
// and lays out its anchored controls. StrWnd lives in the delay-loaded Lexicore: make a dialog
// only once StringLibraryReady() (MakerLibraries.h) is true.
#pragma once
#include <windows.h>

#include "Dialog.h"
#include "Lexicore.h"

class CDispatchDialog : public CDialog, public StrWnd {
  protected:
    CDispatchDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

    // Localises the dialog from `section` with the default string file "Omvar" pushed.
    void InitStrings(const wchar_t* section, int flag);
    // Reads the controls back and ends with IDOK; stays open when a check fails.
    void OnOK() override;
    void OnCancel() override;
    // Ends the localisation (StrWnd wants that before a modal dialog ends) and the dialog.
    void EndLocalisedDialog(int result);
    // No exception of a handler may reach the window system: it is reported and the message
    // counts as handled.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
