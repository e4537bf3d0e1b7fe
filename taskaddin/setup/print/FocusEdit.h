// FocusEdit: a small edit control laid over a list cell to edit the cell's text in place. It
// edits a FocusEditValue: the editor fills itself from the value, hands each change back 500 ms
// after the last keystroke, and commits its text when the edit ends on Enter or when it loses
// the focus. Escape is the value's to handle (CancelEdit ends without committing).
//
// Other windows of the page that need to know whether a window is the cell editor ask
// FocusEdit::FromWindow; there is no message for it.
#pragma once
#include <windows.h>

#include "CString.h"
#include "Controls.h"

class FocusEdit;

// What a FocusEdit edits.
class FocusEditValue {
  public:
    virtual void SetValue(FocusEdit& editor, const CString& text) = 0;
    virtual CString GetValue(FocusEdit& editor) = 0;
    virtual bool IsReadOnly(FocusEdit& editor) = 0;
    // true: handled, the edit control does not see the character or key.
    virtual bool OnChar(wchar_t character);
    virtual bool OnKeyDown(UINT virtualKey);
    virtual bool HasBorder();
    virtual bool IsMultiLine();
    // After the edit control pasted.
    virtual void OnPaste();

  protected:
    ~FocusEditValue() = default;
};

class FocusEdit : public CEdit {
  public:
    static constexpr UINT_PTR kChangeTimer = 100;
    static constexpr UINT kChangeDelay = 500;  // ms after the last keystroke
    static constexpr const wchar_t* kClassName = L"FocusEdit";

    FocusEdit();

    // The editor over cell (in parent's client coordinates) with the value's text, all of it
    // selected; it takes the focus once the message that started it has been handled.
    bool BeginEdit(FocusEditValue* value, CRect cell, CWnd* parent, UINT id);
    // Commits the text to the value and closes the editor; nothing once the edit has ended.
    void EndEdit();
    // Closes the editor without committing its text.
    void CancelEdit();
    bool IsEditing() const { return !ended_; }

    // The editor bound to the window, or null for any other window.
    static FocusEdit* FromWindow(HWND window);
    static const wchar_t* ClassName() { return kClassName; }

    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    void Close(bool commit);
    void StopTimer();
    LRESULT OnTimer(WPARAM id, LPARAM);
    LRESULT OnKeyDown(WPARAM key, LPARAM);
    LRESULT OnChar(WPARAM character, LPARAM);
    LRESULT OnKillFocus(WPARAM, LPARAM);
    LRESULT OnGetDlgCode(WPARAM, LPARAM) { return Default() | DLGC_WANTALLKEYS; }
    LRESULT OnPaste(WPARAM, LPARAM);
    LRESULT OnActivate(WPARAM, LPARAM) { return Default(); }
    void OnChange();

    FocusEditValue* value_ = nullptr;  // not owned
    bool settingText_ = false;
    bool ended_ = true;
    UINT_PTR timer_ = 0;
};
