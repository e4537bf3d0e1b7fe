/*
 * Draws simple coloured squares on request and hands them out as icons or 32-bit bitmaps. The
 * exports check the name or id against a fixed list and answer null for anything else; what passes
 * goes through MakeImage with a text key and a pixel size. The key alone decides the colour, so an
 * image keeps its colour at every size and in both forms. With LR_SHARED the handle comes from a
 * process-wide cache that owns it, otherwise a new image is made for the caller to destroy.
 */
#include "Iconvale.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "LibOwners.h"

namespace {

// The images the add-ins ask for. Each is drawn as a square of its own colour.
constexpr const wchar_t* kPngNames[] = {
    L"PNG_ALL_CARD", L"PNG_ASSEMBLY", L"PNG_CHECK_MARK", L"PNG_CONFIG_SELECTED", L"PNG_DATE_TIME", L"PNG_FILE",
    L"PNG_FILE_MODIFIED", L"PNG_FOLDER_VAULT", L"PNG_LATEST_REVISION", L"PNG_PART", L"PNG_PRINT",
    L"PNG_REF_AS_BUILT", L"PNG_REF_LATEST", L"PNG_SHEET", L"PNG_TREE_COLLAPSED", L"PNG_TREE_EXPANDED",
    L"PNG_VERSION_NUMBER", L"PNG_VIEW_BACK", L"PNG_VIEW_BOTTOM", L"PNG_VIEW_DIMETRIC", L"PNG_VIEW_FRONT",
    L"PNG_VIEW_ISOMETRIC", L"PNG_VIEW_LEFT", L"PNG_VIEW_ORIENT_BACK", L"PNG_VIEW_ORIENT_BOTTOM",
    L"PNG_VIEW_ORIENT_DIMETRIC", L"PNG_VIEW_ORIENT_FRONT", L"PNG_VIEW_ORIENT_ISOMETRIC", L"PNG_VIEW_ORIENT_LEFT",
    L"PNG_VIEW_ORIENT_RIGHT", L"PNG_VIEW_ORIENT_TOP", L"PNG_VIEW_ORIENT_TRIMETRIC", L"PNG_VIEW_RIGHT",
    L"PNG_VIEW_TOP", L"PNG_VIEW_TRIMETRIC", L"PNG_WIN_ERROR", L"PNG_WORKFLOW",
};
// Only the ids listed exist: 123 lies in the icon range too, yet gets null.
constexpr int kIconIds[] = {122, 257};     // the icon range: below 400 and above 950
constexpr int kPngIds[] = {442, 822};      // the PNG range: 400 to 950
constexpr int kIdImageSize = 16;

// 0 marks an unknown size class; ImageByName turns it into a null handle.
int ClassSize(int sizeClass) {
    switch (sizeClass) {
        case 1: case 2: case 3: return 16;
        case 4: return 32;
        case 5: return 48;
        default: return 0;
    }
}

// MulDiv rounds to the nearest pixel: 16 becomes 20 at 120 dpi and 24 at 144. Without a screen DC
// or a usable dpi the size stays as given.
int ScaledForDisplay(int size) {
    libs::WindowDC screen(nullptr);
    int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 96;
    return MulDiv(size, dpi > 0 ? dpi : 96, 96);
}

// An FNV-1a hash over the key, its product wrapping as unsigned arithmetic does. Each channel
// lands in 64 to 223, so every fill is lighter than the frame's 32.
COLORREF ColourOf(const std::wstring& key) {
    unsigned hash = 2166136261u;
    for (wchar_t c : key) hash = (hash ^ c) * 16777619u;
    return RGB(64 + hash % 160, 64 + (hash >> 8) % 160, 64 + (hash >> 16) % 160);
}

// A 32-bit picture: a filled square with a dark frame.
HBITMAP DrawPicture(int size, COLORREF colour) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    // A negative height makes the rows run from the top down.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    libs::MemoryDC dc(nullptr);
    {
        // The selection ends with this block, so the bitmap is no longer held by the DC when the
        // function returns it.
        libs::SelectedObject selected(dc.get(), bitmap);
        libs::UniqueBrush fill(CreateSolidBrush(colour));
        libs::UniqueBrush frame(CreateSolidBrush(RGB(32, 32, 32)));
        RECT rect{0, 0, size, size};
        FillRect(dc.get(), &rect, fill.get());
        FrameRect(dc.get(), &rect, frame.get());
    }
    // GDI may batch its drawing; without the flush the loop below could touch the bits before the
    // fill has reached them.
    GdiFlush();
    // Opaque everywhere: the icon's alpha channel comes from these bytes.
    auto* pixels = static_cast<DWORD*>(bits);
    // GDI fills leave the top byte 0, which would read as fully transparent. Rows of 32-bit pixels
    // have no padding, so size * size values cover the whole picture, 256 at size 16.
    for (int i = 0; i < size * size; ++i) pixels[i] |= 0xFF000000u;
    return bitmap;
}

// CreateIconIndirect copies both bitmaps, so picture and mask are still freed here on every path.
HICON DrawIcon(int size, COLORREF colour) {
    libs::UniqueBitmap picture(DrawPicture(size, colour));
    libs::UniqueBitmap mask(CreateBitmap(size, size, 1, 1, nullptr));
    if (!picture || !mask) return nullptr;
    ICONINFO info{TRUE, 0, 0, mask.get(), picture.get()};
    return CreateIconIndirect(&info);
}

// Shared images live as long as the library.
class SharedImages {
  public:
    // Looks the key up and calls make only on a miss. The lock is held while make draws, so two
    // threads asking for one key get one image; make must therefore not call Get itself. A failed
    // make is not stored, and the next call tries again.
    template <class Make>
    HANDLE Get(const std::wstring& key, bool icon, Make make) {
        std::lock_guard<std::mutex> guard(lock_);
        if (icon) {
            auto found = icons_.find(key);
            if (found != icons_.end()) return found->second.get();
            HICON made = static_cast<HICON>(make());
            if (made) icons_.emplace(key, libs::UniqueIcon(made));
            return made;
        }
        auto found = bitmaps_.find(key);
        if (found != bitmaps_.end()) return found->second.get();
        HBITMAP made = static_cast<HBITMAP>(make());
        if (made) bitmaps_.emplace(key, libs::UniqueBitmap(made));
        return made;
    }

  private:
    std::mutex lock_;
    std::map<std::wstring, libs::UniqueIcon> icons_;
    std::map<std::wstring, libs::UniqueBitmap> bitmaps_;
};

SharedImages& Shared() {
    static SharedImages images;
    return images;
}

HANDLE MakeImage(const std::wstring& key, int size, bool icon, UINT loadFlags) {
    auto make = [&]() -> HANDLE {
        COLORREF colour = ColourOf(key);
        return icon ? static_cast<HANDLE>(DrawIcon(size, colour)) : static_cast<HANDLE>(DrawPicture(size, colour));
    };
    // The size is part of the cache key, as in "#442@16", so an id asked for at another scale gets
    // its own entry.
    if (loadFlags & LR_SHARED) return Shared().Get(key + L"@" + std::to_wstring(size), icon, make);
    return make();
}

bool IsKnownName(const wchar_t* name) {
    // A pointer value below 65536 is a numeric resource id, not text, and must not be read as a
    // string.
    if (!name || IS_INTRESOURCE(name)) return false;
    return std::any_of(std::begin(kPngNames), std::end(kPngNames),
                       [name](const wchar_t* known) { return lstrcmpiW(known, name) == 0; });
}

template <std::size_t N>
bool IsListed(const int (&ids)[N], int id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

HANDLE ImageByName(const wchar_t* name, int sizeClass, bool icon) {
    int size = ClassSize(sizeClass);
    if (!size || !IsKnownName(name)) return nullptr;
    std::wstring key = name;
    // Names match without regard to case, so the key is upper-cased: "png_file" gets the same
    // colour as "PNG_FILE".
    std::transform(key.begin(), key.end(), key.begin(), towupper);
    // Load flags of 0 mean a named image is never shared; each call makes one that the caller must
    // destroy.
    return MakeImage(key, ScaledForDisplay(size), icon, 0);
}

HANDLE ImageById(int id, bool icon, UINT loadFlags) {
    return MakeImage(L"#" + std::to_wstring(id), ScaledForDisplay(kIdImageSize), icon, loadFlags);
}

}  // namespace

HBITMAP ghLoadQVPNGImageAsPerDPI(const wchar_t* name, int sizeClass) {
    return static_cast<HBITMAP>(ImageByName(name, sizeClass, false));
}

HICON ghLoadQVPngImageIconAsPerDPI(const wchar_t* name, int sizeClass) {
    return static_cast<HICON>(ImageByName(name, sizeClass, true));
}

HANDLE ghLoadQvIconImpl(int id, int imageType, UINT loadFlags, int, int) {
    if (!IsListed(kIconIds, id)) return nullptr;
    // Any image type but IMAGE_ICON gives a bitmap.
    return ImageById(id, imageType == IMAGE_ICON, loadFlags);
}

HICON ghLoadQvPNGImageIconImpl(int id, UINT loadFlags, int, int) {
    if (!IsListed(kPngIds, id)) return nullptr;
    return static_cast<HICON>(ImageById(id, true, loadFlags));
}

// Takes the same ids as the icon export above and builds the same key, so 442 has one colour in
// both forms.
HBITMAP ghLoadQvPNGImageImpl(int id, UINT loadFlags, int, int) {
    if (!IsListed(kPngIds, id)) return nullptr;
    return static_cast<HBITMAP>(ImageById(id, false, loadFlags));
}
