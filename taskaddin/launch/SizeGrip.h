// SizeGrip: the resize grip in the print launch dialog's bottom-right corner, drawn as the status
// bar's themed gripper, as dots without visual styles, or as classic diagonal lines. Every point
// of it reports the bottom-right sizing border, so that dragging it resizes the dialog.
#pragma once
#include <windows.h>

#include "Controls.h"

class SizeGrip : public CStatic {
  public:
    SizeGrip();
    ~SizeGrip() override;
    SizeGrip(const SizeGrip&) = delete;
    SizeGrip& operator=(const SizeGrip&) = delete;

    // Loads the theme library and, when asked, measures the gripper (the grip grows to its size
    // and the parent is laid out again); false without the library or its functions.
    bool InitTheme(bool measure);

    // Classic diagonal lines; the launch dialog decides after creating the grip.
    bool classic = true;

  private:
    // WM_PAINT; a device context in wParam is painted into instead of the window's (as the
    // common controls do), so that the grip can also be drawn off screen.
    LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    void Paint(HDC dc, const RECT& client);
    void PaintClassic(HDC dc, const RECT& client) const;
    bool PaintThemed(HDC dc, const RECT& client);
    void PaintDots(HDC dc, const RECT& client) const;
    // The new size when the grip is smaller than the theme's gripper: moved and laid out again.
    void FitToGripper();

    HMODULE theme_ = nullptr;
    int width_ = 14;
    int height_ = 14;
};
