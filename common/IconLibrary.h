// The vault client's icon library, Iconvale, found in the client's install folder and called
// through its exports by name. Every loader answers null when the library, its export or the
// image is missing; a later call tries the library again.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

// The full path of Iconvale in the client's install folder (machine key "Location"). Empty when
// there is no install folder or the path would be longer than kMaxIconLibraryPath: nothing is
// then loaded, rather than a library of that name found by the system's search.
inline constexpr std::size_t kMaxIconLibraryPath = 274;
std::wstring GetIconLibraryPath();

// The named PNG image ("PNG_FILE", ...) at the size class, scaled for the display.
HBITMAP LoadPngImageAsPerDPI(const wchar_t* name, int sizeClass);
HICON LoadPngImageIconAsPerDPI(const wchar_t* name, int sizeClass);
// An image by number: ids 400 to 950 are PNG images (image type 1 an icon, else a bitmap), all
// others icons of the icon export. Callers pass IMAGE_ICON, LR_SHARED and 0, 0.
HANDLE LoadIconLibraryImage(int id, int imageType, UINT loadFlags, int a, int b);

// The cached entry points behind the loaders. The loaders above use one instance that lives as
// long as the process; an instance of its own (a test's) frees the library when it goes.
class IconLibrary {
  public:
    IconLibrary() = default;
    IconLibrary(const IconLibrary&) = delete;
    IconLibrary& operator=(const IconLibrary&) = delete;

    HBITMAP PngImageAsPerDPI(const wchar_t* name, int sizeClass);
    HICON PngImageIconAsPerDPI(const wchar_t* name, int sizeClass);
    HANDLE Image(int id, int imageType, UINT loadFlags, int a, int b);

    static IconLibrary& Process();

  private:
    // One export: its address once found, and the library reference taken to find it, kept as
    // long as the address is.
    struct ModuleFreer {
        void operator()(HMODULE module) const { FreeLibrary(module); }
    };
    using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;
    struct Entry {
        const char* name;
        FARPROC proc = nullptr;
        UniqueModule module;
    };
    enum EntryIndex { kPngImage, kPngIcon, kIcon, kPngIconById, kPngImageById, kEntryCount };

    template <class Proc>
    Proc Find(EntryIndex index) {
        return reinterpret_cast<Proc>(reinterpret_cast<void*>(Resolve(m_entries[index])));
    }
    static FARPROC Resolve(Entry& entry);

    Entry m_entries[kEntryCount] = {
        {"ghLoadQVPNGImageAsPerDPI"}, {"ghLoadQVPngImageIconAsPerDPI"}, {"ghLoadQvIconImpl"},
        {"ghLoadQvPNGImageIconImpl"}, {"ghLoadQvPNGImageImpl"},
    };
};
