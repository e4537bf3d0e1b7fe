/*
 * Exercises the built DLL through its exports rather than by linking to it. The fixture loads the
 * library and fetches the five functions anew for each test; the tests then check image sizes by
 * name, which ids each export accepts, and when two calls share a handle. Images asked for without
 * LR_SHARED go into owners that destroy them before the library is unloaded.
 */
#include <gtest/gtest.h>

#include <string>

#include "Iconvale.h"
#include "LibOwners.h"

namespace {

// The library as the add-ins use it: loaded by name, its exports looked up by name.
class IconvaleLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryW(L"Iconvale.dll");
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks module_.
        ASSERT_NE(nullptr, module_) << "error " << GetLastError();
        pngImage_ = Export<IconvalePngImageProc>("ghLoadQVPNGImageAsPerDPI");
        pngIcon_ = Export<IconvalePngIconProc>("ghLoadQVPngImageIconAsPerDPI");
        icon_ = Export<IconvaleIconProc>("ghLoadQvIconImpl");
        pngIconById_ = Export<IconvalePngIconByIdProc>("ghLoadQvPNGImageIconImpl");
        pngImageById_ = Export<IconvalePngImageByIdProc>("ghLoadQvPNGImageImpl");
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }
    // A missing export is a non-fatal failure, so SetUp goes on to report the others as well. The
    // pointer then stays null, and each test asserts the ones it calls before using them.
    template <class Proc>
    Proc Export(const char* name) {
        FARPROC found = GetProcAddress(module_, name);
        EXPECT_NE(nullptr, found) << name << " is not exported";
        return reinterpret_cast<Proc>(reinterpret_cast<void*>(found));
    }

    HMODULE module_ = nullptr;
    IconvalePngImageProc pngImage_ = nullptr;
    IconvalePngIconProc pngIcon_ = nullptr;
    IconvaleIconProc icon_ = nullptr;
    IconvalePngIconByIdProc pngIconById_ = nullptr;
    IconvalePngImageByIdProc pngImageById_ = nullptr;
};

// GetIconInfo creates new copies of both bitmaps, which the caller must delete; the two owners do
// that. A failure gives 0 by 0, which matches no expected size.
SIZE IconSize(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {0, 0};
    libs::UniqueBitmap mask(info.hbmMask), colour(info.hbmColor);
    BITMAP bitmap{};
    GetObjectW(colour.get(), sizeof(bitmap), &bitmap);
    return {bitmap.bmWidth, bitmap.bmHeight};
}

// The structure starts zeroed, so a handle that cannot be queried measures 0 by 0.
SIZE BitmapSize(HBITMAP image) {
    BITMAP bitmap{};
    GetObjectW(image, sizeof(bitmap), &bitmap);
    return {bitmap.bmWidth, bitmap.bmHeight};
}

// The expected sizes are those at 96 dpi, where scaling changes nothing; at 144 dpi class 3 would
// give 24 rather than 16. The table also covers a lower-case name, an unknown name, an unknown
// class, an empty name and a null one.
TEST_F(IconvaleLibrary, NamedImagesComeAtTheSizeOfTheirClass) {
    ASSERT_TRUE(pngIcon_ && pngImage_);
    const struct {
        const wchar_t* name;
        int sizeClass;
        int size;  // 0: null expected
    } cases[] = {
        {L"PNG_FOLDER_VAULT", 3, 16}, {L"PNG_FILE", 3, 16},           {L"PNG_PRINT", 3, 16},
        {L"PNG_TREE_COLLAPSED", 3, 16}, {L"PNG_TREE_EXPANDED", 3, 16}, {L"PNG_CHECK_MARK", 3, 16},
        {L"PNG_LATEST_REVISION", 3, 16}, {L"PNG_WORKFLOW", 3, 16},    {L"PNG_WIN_ERROR", 4, 32},
        {L"PNG_ALL_CARD", 2, 16},     {L"png_file", 5, 48},           {L"PNG_NO_SUCH_IMAGE", 3, 0},
        {L"PNG_FILE", 9, 0},          {L"", 3, 0},                    {nullptr, 3, 0},
    };
    for (const auto& c : cases) {
        std::wstring name = c.name ? c.name : L"(null)";
        libs::UniqueIcon icon(pngIcon_(c.name, c.sizeClass));
        libs::UniqueBitmap bitmap(pngImage_(c.name, c.sizeClass));
        if (!c.size) {
            EXPECT_EQ(nullptr, icon.get()) << name << " class " << c.sizeClass;
            EXPECT_EQ(nullptr, bitmap.get()) << name << " class " << c.sizeClass;
            // There is no image to measure when null is expected.
            continue;
        }
        ASSERT_NE(nullptr, icon.get()) << name << " class " << c.sizeClass;
        ASSERT_NE(nullptr, bitmap.get()) << name << " class " << c.sizeClass;
        SIZE iconSize = IconSize(icon.get()), bitmapSize = BitmapSize(bitmap.get());
        EXPECT_EQ(c.size, iconSize.cx) << name;
        EXPECT_EQ(c.size, iconSize.cy) << name;
        EXPECT_EQ(c.size, bitmapSize.cx) << name;
        EXPECT_EQ(c.size, bitmapSize.cy) << name;
    }
}

// The calls run while the table is being built. All of them pass LR_SHARED, so the library owns
// the results and the test has nothing to release. The rows give each kind of export an id of the
// other kind as well as an unlisted one.
TEST_F(IconvaleLibrary, NumberedImagesAnswerInTheirRange) {
    ASSERT_TRUE(icon_ && pngIconById_ && pngImageById_);
    const struct {
        const char* name;
        HANDLE got;
        bool expected;
    } cases[] = {
        {"icon 122", icon_(122, IMAGE_ICON, LR_SHARED, 0, 0), true},
        {"icon 257", icon_(257, IMAGE_ICON, LR_SHARED, 0, 0), true},
        {"unknown icon 123", icon_(123, IMAGE_ICON, LR_SHARED, 0, 0), false},
        {"png id through the icon export", icon_(442, IMAGE_ICON, LR_SHARED, 0, 0), false},
        {"png icon 442", pngIconById_(442, LR_SHARED, 0, 0), true},
        {"png icon 822", pngIconById_(822, LR_SHARED, 0, 0), true},
        {"png bitmap 822", pngImageById_(822, LR_SHARED, 0, 0), true},
        {"unknown png 500", pngIconById_(500, LR_SHARED, 0, 0), false},
        {"icon id through the png export", pngIconById_(122, LR_SHARED, 0, 0), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.got != nullptr) << c.name;
}

TEST_F(IconvaleLibrary, SharedImagesAreTheSameHandleOthersNew) {
    ASSERT_TRUE(icon_ && pngIconById_);
    EXPECT_EQ(pngIconById_(442, LR_SHARED, 0, 0), pngIconById_(442, LR_SHARED, 0, 0));
    EXPECT_EQ(icon_(122, IMAGE_ICON, LR_SHARED, 0, 0), icon_(122, IMAGE_ICON, LR_SHARED, 0, 0));
    // Both icons must be alive at once: if the first were destroyed before the second was made,
    // Windows could hand out the same handle value again and the comparison would mean nothing.
    libs::UniqueIcon first(pngIconById_(442, 0, 0, 0)), second(pngIconById_(442, 0, 0, 0));
    ASSERT_NE(nullptr, first.get());
    EXPECT_NE(first.get(), second.get()) << "without LR_SHARED every call makes the caller's own icon";
    EXPECT_EQ(16, IconSize(first.get()).cx);
}

}  // namespace
