// SizeGrip: the resize grip in the print launch dialog's bottom-right corner, drawn as the status
// bar's themed gripper, as dots without visual styles, or as classic diagonal lines.
// (to be written)
#pragma once
#include <windows.h>

#include "Controls.h"

class SizeGrip : public CStatic {
  public:
    SizeGrip() = default;
    ~SizeGrip() override;
    SizeGrip(const SizeGrip&) = delete;
    SizeGrip& operator=(const SizeGrip&) = delete;

    // Loads the theme library and, when asked, measures the gripper; false without the library.
    bool InitTheme(bool measure);

    bool classic = true;

  private:
    HMODULE theme_ = nullptr;
    int width_ = 14;
    int height_ = 14;
};
