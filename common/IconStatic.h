// IconStatic: a static control that paints an icon at its left edge and a text beside it, on a
// fixed background. Attach it to a dialog's static control, then call SetIconAndText.
#pragma once
#include "Controls.h"
#include "Gdi.h"
#include "ImageList.h"

// Where the last WM_PAINT put things, in client coordinates.
struct IconStaticPaint {
    CRect iconRect;  // (0, icon top, icon width, client bottom), drawn or not
    bool iconDrawn = false;
    CPoint textOrigin;   // the text's left edge and bottom
    int textHeight = 0;  // as measured with the control's own font
};

class IconStatic : public CStatic {
  public:
    IconStatic();

    // bottomInset: pixels of the icon below the client area (negative counts as 0); textX: where
    // the text starts (negative: icon width + 2); font: the owner's, for drawing only (null: the
    // control's font). The control keeps a copy of the icon; the caller keeps its own.
    void SetIconAndText(LPCWSTR text, HICON icon, int iconWidth, int iconHeight, int bottomInset = -1,
                        int textX = -1, CFont* font = nullptr);

    const IconStaticPaint& LastPaint() const { return m_lastPaint; }
    int ImageCount() const { return m_images.GetSafeHandle() ? m_images.GetImageCount() : 0; }

  private:
    LRESULT OnPaint(WPARAM, LPARAM);
    void InvalidateWithParent();

    CImageList m_images;
    CString m_text;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
    CFont* m_font = nullptr;
    int m_bottomInset = -1;
    int m_textX = -1;
    bool m_noIcon = false;
    IconStaticPaint m_lastPaint;
};
