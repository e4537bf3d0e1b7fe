/*
 * Creates GDI fonts, brushes and bitmaps and hands each new handle to CGdiObject::Attach, which
 * makes the object its owner. A failed creation arrives there as null and comes back as FALSE.
 * Detach ends ownership without deleting, and DeleteObject is built on it.
 */
#include "Gdi.h"

#include "WinApp.h"

namespace {

class ScreenDC {
  public:
    ScreenDC() : dc_(::GetDC(nullptr)) {}
    ~ScreenDC() { ::ReleaseDC(nullptr, dc_); }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    int PixelsPerInchY() const { return ::GetDeviceCaps(dc_, LOGPIXELSY); }

  private:
    HDC dc_;
};

}  // namespace

BOOL CGdiObject::Attach(HGDIOBJ handle) {
    if (m_hObject || !handle) return FALSE;
    m_hObject = handle;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ handle = m_hObject;
    m_hObject = nullptr;
    return handle;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    // Detach clears m_hObject first, so a later call, such as the destructor's, finds null and
    // does not delete twice.
    return ::DeleteObject(Detach());
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }

// At 96 pixels per inch, a pointSize of 100 (10 points) gives 100 * 96 / 720, rounded to 13, so
// lfHeight is -13. The temporary ScreenDC releases its DC at the end of that statement.
BOOL CFont::CreatePointFont(int pointSize, LPCWSTR faceName) {
    LOGFONTW font = {};
    font.lfCharSet = DEFAULT_CHARSET;
    // Cuts a longer name to LF_FACESIZE - 1 characters and ends it with a NUL.
    lstrcpynW(font.lfFaceName, faceName, LF_FACESIZE);
    // Tenths of a point to pixels, negative for the character height.
    font.lfHeight = -MulDiv(pointSize, ScreenDC().PixelsPerInchY(), 720);
    return CreateFontIndirect(&font);
}

int CFont::GetLogFont(LOGFONTW* font) const { return ::GetObjectW(m_hObject, sizeof(LOGFONTW), font); }

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }

BOOL CBitmap::LoadBitmap(UINT id) {
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

int CBitmap::GetBitmap(BITMAP* info) const { return ::GetObjectW(m_hObject, sizeof(BITMAP), info); }
