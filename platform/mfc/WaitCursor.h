// CWaitCursor: the hourglass for the life of the object; the cursor before it comes back after.
#pragma once
#include <windows.h>

class CWaitCursor {
  public:
    CWaitCursor() : m_previous(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
    ~CWaitCursor() { ::SetCursor(m_previous); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // Shows the hourglass again, after something (a message box) changed the cursor.
    void Restore() { ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT)); }

  private:
    HCURSOR m_previous;
};
