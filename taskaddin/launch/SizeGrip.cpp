/*
 * Draws a resize grip in one of three ways and fits its size to the theme's gripper. InitTheme
 * loads the theme library into theme_ and, when it measures, stores the gripper's size in width_
 * and height_, by which PaintThemed later places the drawing. A paint message goes through OnPaint
 * to Paint, where classic decides first; otherwise the themed drawing is tried, and the dots stand
 * in when it fails. Measuring needs the window to exist already, because the grip may be moved and
 * its parent laid out again.
 */
#include "SizeGrip.h"

#include <uxtheme.h>

namespace {

// The status bar's gripper in the "STATUS" theme class.
constexpr int kGripperPart = 3;  // SP_GRIPPER
constexpr wchar_t kStatusClass[] = L"STATUS";
// This shadow colour of one system colour scheme makes the dots too dark: a lighter one is used.
constexpr COLORREF kDarkShadow = 0x0099A8AC;
constexpr COLORREF kLighterShadow = 0x00A1B5B8;

using OpenThemeDataFn = HTHEME(WINAPI*)(HWND, LPCWSTR);
using CloseThemeDataFn = HRESULT(WINAPI*)(HTHEME);
using GetThemePartSizeFn = HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCRECT, THEMESIZE, SIZE*);
using DrawThemeBackgroundFn = HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCRECT, LPCRECT);

template <class Fn>
Fn Lookup(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// A solid pen of width 1, deleted with the object.
class Pen {
  public:
    explicit Pen(COLORREF colour) : pen_(CreatePen(PS_SOLID, 1, colour)) {}
    ~Pen() {
        if (pen_) DeleteObject(pen_);
    }
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    HPEN get() const { return pen_; }

  private:
    HPEN pen_;
};

// A larger k gives a shorter line nearer the corner. In a client area of 14 by 14, k = 1 runs from
// (1, 12) towards (13, 0) and k = 11 from (11, 12) towards (13, 10); LineTo leaves out the end
// point itself.
void DiagonalLine(HDC dc, const RECT& client, int k) {
    MoveToEx(dc, client.left + k, client.bottom - 2, nullptr);
    LineTo(dc, client.right - 1, client.top + k - 1);
}

}  // namespace

SizeGrip::SizeGrip() {
    MapMessage(WM_PAINT, &SizeGrip::OnPaint);
    MapMessage(WM_NCHITTEST, &SizeGrip::OnNcHitTest);
}

SizeGrip::~SizeGrip() {
    if (theme_) FreeLibrary(theme_);
}

bool SizeGrip::InitTheme(bool measure) {
    if (!theme_) theme_ = LoadLibraryW(L"UxTheme.dll");
    if (!theme_) return false;
    if (!measure) return true;
    auto open = Lookup<OpenThemeDataFn>(theme_, "OpenThemeData");
    auto close = Lookup<CloseThemeDataFn>(theme_, "CloseThemeData");
    auto partSize = Lookup<GetThemePartSizeFn>(theme_, "GetThemePartSize");
    if (!open || !close || !partSize) {
        // Without these functions the library is dropped at once; theme_ goes back to null so that
        // painting turns to the dots and the destructor does not free it again.
        FreeLibrary(theme_);
        theme_ = nullptr;
        return false;
    }
    HTHEME theme = open(m_hWnd, kStatusClass);
    // No theme data, as when visual styles are off, still counts as success: the library is there
    // and the size stays as it was.
    if (!theme) return true;
    SIZE size{};
    HDC dc = ::GetDC(m_hWnd);
    const HRESULT hr = partSize(theme, dc, kGripperPart, 0, nullptr, TS_TRUE, &size);
    ::ReleaseDC(m_hWnd, dc);
    close(theme);
    if (FAILED(hr)) return true;
    width_ = size.cx + 1;
    height_ = size.cy;
    FitToGripper();
    return true;
}

// Only grows, and keeps the top left corner: a grip 14 wide with width_ at 18 gets right = left +
// 18. The rectangle is mapped to the parent's coordinates, which MoveWindow takes for a child. The
// parent's own size has not changed, so it is sent a size message to make it lay out its controls
// again.
void SizeGrip::FitToGripper() {
    RECT rect{};
    ::GetWindowRect(m_hWnd, &rect);
    bool changed = false;
    if (rect.right - rect.left < width_) {
        rect.right = rect.left + width_;
        changed = true;
    }
    if (rect.bottom - rect.top < height_) {
        rect.bottom = rect.top + height_;
        changed = true;
    }
    if (!changed) return;
    HWND parent = ::GetParent(m_hWnd);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
    RECT parentClient{};
    ::GetClientRect(parent, &parentClient);
    ::SendMessageW(parent, WM_SIZE, SIZE_RESTORED, MAKELPARAM(parentClient.right, parentClient.bottom));
    ::InvalidateRect(parent, &rect, TRUE);
    ::UpdateWindow(parent);
}

LRESULT SizeGrip::OnPaint(WPARAM wParam, LPARAM) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (HDC given = reinterpret_cast<HDC>(wParam)) {
        Paint(given, client);
        return 0;
    }
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (dc) Paint(dc, client);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT SizeGrip::OnNcHitTest(WPARAM, LPARAM) { return HTBOTTOMRIGHT; }

void SizeGrip::Paint(HDC dc, const RECT& client) {
    if (classic) {
        PaintClassic(dc, client);
        return;
    }
    if (PaintThemed(dc, client)) return;
    PaintDots(dc, client);
}

void SizeGrip::PaintClassic(HDC dc, const RECT& client) const {
    // The pens are deleted on leaving the function, after the old pen is back: a pen must not be
    // deleted while it is selected.
    const Pen highlight(::GetSysColor(COLOR_BTNHIGHLIGHT));
    const Pen shadow(::GetSysColor(COLOR_BTNSHADOW));
    // A light line with two dark ones below it, three times.
    const HGDIOBJ old = ::SelectObject(dc, highlight.get());
    for (int k : {1, 2, 3, 5, 6, 7, 9, 10, 11}) {
        ::SelectObject(dc, (k % 4 == 1 ? highlight : shadow).get());
        DiagonalLine(dc, client, k);
    }
    ::SelectObject(dc, old);
}

bool SizeGrip::PaintThemed(HDC dc, const RECT& client) {
    auto open = Lookup<OpenThemeDataFn>(theme_, "OpenThemeData");
    auto close = Lookup<CloseThemeDataFn>(theme_, "CloseThemeData");
    auto draw = Lookup<DrawThemeBackgroundFn>(theme_, "DrawThemeBackground");
    if (!open || !close || !draw) return false;
    HTHEME theme = open(m_hWnd, kStatusClass);
    if (!theme) return false;
    const RECT gripper{client.right - width_, client.bottom - height_, client.right, client.bottom};
    const HRESULT hr = draw(theme, dc, kGripperPart, 0, &gripper, &client);
    close(theme);
    return SUCCEEDED(hr);
}

void SizeGrip::PaintDots(HDC dc, const RECT& client) const {
    COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    if (shadow == kDarkShadow) shadow = kLighterShadow;
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const int r = client.right;
    const int b = client.bottom;
    // A triangle of one dot above two above three, 4 pixels apart, measured from the bottom right
    // corner.
    const POINT dots[] = {{r - 5, b - 13}, {r - 5, b - 9}, {r - 9, b - 9}, {r - 5, b - 5}, {r - 9, b - 5}, {r - 13, b - 5}};
    for (const POINT& dot : dots) {
        const int x = dot.x;
        const int y = dot.y;
        SetPixelV(dc, x, y, shadow);
        SetPixelV(dc, x, y + 1, shadow);
        SetPixelV(dc, x + 1, y, shadow);
        SetPixelV(dc, x + 1, y + 1, shadow);
        SetPixelV(dc, x + 1, y + 2, highlight);
        SetPixelV(dc, x + 2, y + 1, highlight);
        SetPixelV(dc, x + 2, y + 2, highlight);
    }
}
