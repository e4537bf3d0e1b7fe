/*
 * Reads the client's install folder from the machine registry, loads the icon DLL from there by
 * full path and forwards image requests to its exports. The free loaders all go through one
 * process-wide IconLibrary, whose methods ask Find for a typed entry point; Resolve fills the
 * matching cache entry on first use. Only successes are cached.
 */
#include "IconLibrary.h"

#include <utility>

#include "Iconvale.h"
#include "Registry.h"

namespace {

constexpr wchar_t kClientKey[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise";
constexpr wchar_t kLibraryName[] = L"Iconvale.dll";
constexpr int kFirstPngId = 400;
constexpr int kLastPngId = 950;

}  // namespace

std::wstring GetIconLibraryPath() {
    Registry key;
    CString folder;
    if (!key.Open(HKEY_LOCAL_MACHINE, kClientKey, KEY_QUERY_VALUE, false) ||
        !key.GetString(L"Location", folder) || folder.IsEmpty())
        return {};
    std::wstring path = folder.GetString();
    // The folder is known to be non-empty here, so back() is valid. With or without a trailing
    // backslash, the stored folder gives the same path.
    if (path.back() != L'\\') path += L'\\';
    path += kLibraryName;
    // size() leaves out the terminating zero: a path of 274 characters passes, one of 275 gives an
    // empty result.
    if (path.size() > kMaxIconLibraryPath) return {};
    return path;
}

IconLibrary& IconLibrary::Process() {
    // Never destroyed: the entry points stay valid until the process ends.
    static IconLibrary* const library = new IconLibrary;
    return *library;
}

FARPROC IconLibrary::Resolve(Entry& entry) {
    if (entry.proc) return entry.proc;
    std::wstring path = GetIconLibraryPath();
    if (path.empty()) return nullptr;
    UniqueModule module(LoadLibraryW(path.c_str()));
    if (!module) return nullptr;
    FARPROC proc = GetProcAddress(module.get(), entry.name);
    // Returning here lets the local module free the library again, and the entry stays empty for
    // the next try.
    if (!proc) return nullptr;
    entry.proc = proc;
    // The address is valid only while the library is loaded, so the entry keeps the reference.
    // Each entry holds its own, as LoadLibraryW counts its loads.
    entry.module = std::move(module);
    return proc;
}

HBITMAP IconLibrary::PngImageAsPerDPI(const wchar_t* name, int sizeClass) {
    auto load = Find<IconvalePngImageProc>(kPngImage);
    return load ? load(name, sizeClass) : nullptr;
}

HICON IconLibrary::PngImageIconAsPerDPI(const wchar_t* name, int sizeClass) {
    auto load = Find<IconvalePngIconProc>(kPngIcon);
    return load ? load(name, sizeClass) : nullptr;
}

HANDLE IconLibrary::Image(int id, int imageType, UINT loadFlags, int a, int b) {
    // Both limits are inclusive: 400 and 950 go to the PNG exports, 399 and 951 to the icon
    // export.
    if (id < kFirstPngId || id > kLastPngId) {
        auto load = Find<IconvaleIconProc>(kIcon);
        return load ? load(id, imageType, loadFlags, a, b) : nullptr;
    }
    // The PNG exports get zeros in place of a and b, so those two matter only for the icon export.
    if (imageType == IMAGE_ICON) {
        auto load = Find<IconvalePngIconByIdProc>(kPngIconById);
        return load ? load(id, loadFlags, 0, 0) : nullptr;
    }
    auto load = Find<IconvalePngImageByIdProc>(kPngImageById);
    return load ? load(id, loadFlags, 0, 0) : nullptr;
}

HBITMAP LoadPngImageAsPerDPI(const wchar_t* name, int sizeClass) {
    return IconLibrary::Process().PngImageAsPerDPI(name, sizeClass);
}

HICON LoadPngImageIconAsPerDPI(const wchar_t* name, int sizeClass) {
    return IconLibrary::Process().PngImageIconAsPerDPI(name, sizeClass);
}

HANDLE LoadIconLibraryImage(int id, int imageType, UINT loadFlags, int a, int b) {
    return IconLibrary::Process().Image(id, imageType, loadFlags, a, b);
}
