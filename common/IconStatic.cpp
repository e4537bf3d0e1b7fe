/*
 * Paints an icon at the bottom left of the control and one run of text beside it, from the
 * WM_PAINT handler that the constructor registers. SetIconAndText stores the text and layout,
 * rebuilds a one-image list from the icon and invalidates. OnPaint works out the positions afresh
 * from those fields and the current client size, then records them in m_lastPaint. The owner's
 * font is held only as a pointer, so it must outlive its use here.
 */
#include "IconStatic.h"

#include <algorithm>

namespace {

// 1 on the Windows 2000 and XP family, whose dialogs use the plain button face; 2 elsewhere.
int SystemGeneration() {
    // The initialiser runs on the first call only. A failed version query counts as 2.
    static const int generation = [] {
        OSVERSIONINFOW version{sizeof(version)};
        if (!GetVersionExW(&version)) return 2;
        return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion == 5 ? 1 : 2;
    }();
    return generation;
}

class PaintDC {
  public:
    explicit PaintDC(HWND window) : m_window(window), m_dc(BeginPaint(window, &m_paint)) {}
    ~PaintDC() { EndPaint(m_window, &m_paint); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    HDC get() const { return m_dc; }

  private:
    HWND m_window;
    // Must stay declared before m_dc: members initialise in this order, so the zeroing happens
    // before BeginPaint fills the structure that EndPaint needs.
    PAINTSTRUCT m_paint{};
    HDC m_dc;
};

// Puts back the text settings and the font the painting changed.
class TextSettings {
  public:
    explicit TextSettings(HDC dc)
        : m_dc(dc),
          m_mode(GetBkMode(dc)),
          m_align(GetTextAlign(dc)),
          m_font(GetCurrentObject(dc, OBJ_FONT)) {}
    ~TextSettings() {
        SetBkMode(m_dc, m_mode);
        SetTextAlign(m_dc, m_align);
        SelectObject(m_dc, m_font);
    }
    TextSettings(const TextSettings&) = delete;
    TextSettings& operator=(const TextSettings&) = delete;

  private:
    HDC m_dc;
    int m_mode;
    UINT m_align;
    HGDIOBJ m_font;
};

}  // namespace

IconStatic::IconStatic() { MapMessage(WM_PAINT, &IconStatic::OnPaint); }

void IconStatic::SetIconAndText(LPCWSTR text, HICON icon, int iconWidth, int iconHeight, int bottomInset,
                                int textX, CFont* font) {
    m_text = text ? text : L"";
    m_font = font;
    m_bottomInset = bottomInset;
    m_textX = textX;
    // Dropping the old list makes the new icon index 0, the index OnPaint draws.
    m_images.DeleteImageList();
    m_images.Create(iconWidth, iconHeight, ILC_COLOR32 | ILC_MASK, 1, 0);
    // With no icon, or one that cannot be added, only the drawing is skipped; the icon's width
    // still counts in the layout.
    m_noIcon = !icon || m_images.Add(icon) < 0;
    m_iconWidth = iconWidth;
    m_iconHeight = iconHeight;
    InvalidateWithParent();
}

// Also repaints the parent's area beneath the control. The rectangle is in screen coordinates and
// is mapped as two points into the parent's client area.
void IconStatic::InvalidateWithParent() {
    if (HWND parent = ::GetParent(m_hWnd)) {
        CRect rect;
        GetWindowRect(rect);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&rect), 2);
        ::InvalidateRect(parent, rect, TRUE);
    }
    Invalidate(TRUE);
}

LRESULT IconStatic::OnPaint(WPARAM, LPARAM) {
    PaintDC dc(m_hWnd);
    CRect client;
    GetClientRect(client);
    // An icon 32 high with an inset of 8 shows 24 rows; in a client area 40 high its top is at 16
    // and its last 8 rows fall below the edge.
    const int visibleHeight = m_iconHeight - std::max(m_bottomInset, 0);
    const int iconTop = client.bottom - visibleHeight;

    CBrush background(SystemGeneration() == 1 ? GetSysColor(COLOR_BTNFACE) : RGB(241, 245, 251));
    FillRect(dc.get(), client, background);

    IconStaticPaint paint;
    paint.iconRect = CRect(0, iconTop, m_iconWidth, client.bottom);
    if (!m_noIcon) paint.iconDrawn = ImageList_Draw(m_images, 0, dc.get(), 0, iconTop, ILD_NORMAL) != FALSE;

    // Declared after dc, so it is destroyed first and restores the settings while the device
    // context is still held.
    TextSettings restore(dc.get());
    if (HFONT own = GetFont()) SelectObject(dc.get(), own);
    SetTextAlign(dc.get(), TA_BOTTOM);
    SetBkMode(dc.get(), TRANSPARENT);
    SIZE extent{};
    GetTextExtentPoint32W(dc.get(), m_text, m_text.GetLength(), &extent);
    // The owner's font draws; the position stays the one measured with the control's font.
    if (m_font && m_font->GetSafeHandle()) SelectObject(dc.get(), m_font->GetSafeHandle());

    const int textX = m_textX < 0 ? m_iconWidth + 2 : m_textX;
    // TA_BOTTOM makes this the text's lower edge. With 24 visible rows and text 16 high, the text
    // is raised by 4 to centre it on the icon; text taller than the icon rests on the client
    // bottom.
    const int textBottom = client.bottom - std::max((visibleHeight - static_cast<int>(extent.cy)) / 2, 0);
    CRect clip(textX, client.top, client.right, client.bottom);
    ExtTextOutW(dc.get(), textX, textBottom, ETO_CLIPPED, clip, m_text, static_cast<UINT>(m_text.GetLength()),
                nullptr);

    paint.textOrigin = CPoint(textX, textBottom);
    paint.textHeight = extent.cy;
    m_lastPaint = paint;
    return 0;
}
