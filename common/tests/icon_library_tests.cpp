// The icon library's loaders: where they look for Iconvale, which export each request reaches,
// and a library that comes later.
#include <gtest/gtest.h>

#include <string>

#include "ClientKeys.h"
#include "IconLibrary.h"
#include "IconvaleRecorder.h"
#include "TestHostWindow.h"

namespace {

// The tests steer the loaders through the Location value in the client's keys. The keys are
// cleared before and after each test, so that none sees the folder another one set.
class IconLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override { client_keys::DeleteAll(); }
    void TearDown() override { client_keys::DeleteAll(); }

    // A failed ASSERT leaves only this helper, not the test that called it.
    static void SetInstallFolder(const std::wstring& folder) {
        ASSERT_EQ(ERROR_SUCCESS,
                  client_keys::WriteText(HKEY_LOCAL_MACHINE, 0, nullptr, L"Location", folder.c_str()));
    }
    static std::wstring RecorderFolder() { return TestProgramFolder() + L"recorder"; }
    // Asks the recorder for the last call it received. The module is found by its full path
    // because another Iconvale.dll lies beside the program. GetModuleHandleW adds no reference, so
    // an IconLibrary must still hold the recorder loaded. An export number of -1 means that the
    // query function was not found.
    static IconvaleRecordedCall LastCall() {
        HMODULE recorder = GetModuleHandleW((RecorderFolder() + L"\\Iconvale.dll").c_str());
        auto lastCall = reinterpret_cast<IconvaleLastCallProc>(
            reinterpret_cast<void*>(GetProcAddress(recorder, "IconvaleLastCall")));
        return lastCall ? lastCall() : IconvaleRecordedCall{-1};
    }
};

TEST_F(IconLibraryTest, PathIsTheInstallFolderAndTheLibraryNameWhenItFits) {
    const std::wstring fitting(kMaxIconLibraryPath - 13, L'f');  // + "\" + "Iconvale.dll" = 274
    // The limit counts the characters of the whole path. The backslash and the name take 13, so a
    // folder of kMaxIconLibraryPath - 13 just fits, and one more character gives an empty path
    // rather than a cut one. A trailing backslash in Location is not doubled and costs nothing.
    const struct {
        bool hasValue;
        std::wstring location;
        std::wstring expected;  // empty: nothing to load
    } cases[] = {
        {true, L"C:\\Client", L"C:\\Client\\Iconvale.dll"},
        {true, L"C:\\Client\\", L"C:\\Client\\Iconvale.dll"},
        {false, L"", L""},
        {true, L"", L""},
        {true, fitting, fitting + L"\\Iconvale.dll"},
        {true, fitting + L"\\", fitting + L"\\Iconvale.dll"},
        {true, fitting + L"g", L""},
    };
    for (const auto& c : cases) {
        // Without this the case with no value would still see the folder of the case before it.
        client_keys::DeleteAll();
        if (c.hasValue) SetInstallFolder(c.location);
        EXPECT_EQ(c.expected, GetIconLibraryPath())
            << (c.hasValue ? "Location of " + std::to_string(c.location.size()) + " chars" : "no Location");
    }
}

// Iconvale.dll lies beside the test program, where a load by its bare name would find it.
TEST_F(IconLibraryTest, NoInstallFolderLoadsNothing) {
    // The nulls below prove something only if a library is there to be found by mistake.
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((TestProgramFolder() + L"Iconvale.dll").c_str()));
    const std::wstring tooLong = TestProgramFolder() + std::wstring(kMaxIconLibraryPath, L'x');
    // The null pointer stands for no Location at all. It needs the cast because a braced list must
    // have a single element type, and a bare nullptr has its own.
    for (const wchar_t* location : {static_cast<const wchar_t*>(nullptr), L"", tooLong.c_str()}) {
        client_keys::DeleteAll();
        if (location) SetInstallFolder(location);
        // A new object for each location, so that nothing loaded in one pass can serve the next.
        IconLibrary library;
        EXPECT_EQ(nullptr, library.PngImageIconAsPerDPI(L"PNG_FILE", 3))
            << "Location " << (location ? wcslen(location) : 0) << " chars";
        EXPECT_EQ(nullptr, library.PngImageAsPerDPI(L"PNG_FILE", 3));
        EXPECT_EQ(nullptr, library.Image(122, IMAGE_ICON, LR_SHARED, 0, 0));
    }
}

TEST_F(IconLibraryTest, IdRangesReachTheirExports) {
    SetInstallFolder(RecorderFolder());
    IconLibrary library;
    // Ids 400 to 950 go to the PNG exports, where the image type picks the icon or the bitmap one
    // and neither type nor size is passed on: 400 with IMAGE_BITMAP and 5 x 6 is recorded with 0,
    // 0, 0. Ids on either side, 399 and 951, go to the general export with everything. Width and
    // height differ so that a swap would show.
    const struct {
        int id, imageType;
        IconvaleRecordedCall expected;
    } cases[] = {
        {0, IMAGE_ICON, {kRecordedIcon, 0, IMAGE_ICON, LR_SHARED, 5, 6}},
        {399, IMAGE_ICON, {kRecordedIcon, 399, IMAGE_ICON, LR_SHARED, 5, 6}},
        {399, IMAGE_BITMAP, {kRecordedIcon, 399, IMAGE_BITMAP, LR_SHARED, 5, 6}},
        {400, IMAGE_ICON, {kRecordedPngIconById, 400, 0, LR_SHARED, 0, 0}},
        {400, IMAGE_BITMAP, {kRecordedPngImageById, 400, 0, LR_SHARED, 0, 0}},
        {950, IMAGE_ICON, {kRecordedPngIconById, 950, 0, LR_SHARED, 0, 0}},
        {950, IMAGE_BITMAP, {kRecordedPngImageById, 950, 0, LR_SHARED, 0, 0}},
        {951, IMAGE_ICON, {kRecordedIcon, 951, IMAGE_ICON, LR_SHARED, 5, 6}},
    };
    for (const auto& c : cases) {
        HANDLE image = library.Image(c.id, c.imageType, LR_SHARED, 5, 6);
        IconvaleRecordedCall got = LastCall();
        std::string what = "id " + std::to_string(c.id) + " type " + std::to_string(c.imageType);
        // The recorder returns its base plus the export's number instead of a real image, so the
        // handle shows whose result came back. Such a handle must not be destroyed or drawn.
        EXPECT_EQ(kIconvaleRecorderHandleBase + c.expected.exportNumber, reinterpret_cast<UINT_PTR>(image))
            << what;
        EXPECT_EQ(c.expected.exportNumber, got.exportNumber) << what;
        EXPECT_EQ(c.expected.id, got.id) << what;
        EXPECT_EQ(c.expected.imageType, got.imageType) << what;
        EXPECT_EQ(c.expected.loadFlags, got.loadFlags) << what;
        EXPECT_EQ(c.expected.a, got.a) << what;
        EXPECT_EQ(c.expected.b, got.b) << what;
    }

    EXPECT_EQ(kIconvaleRecorderHandleBase + kRecordedPngImage,
              reinterpret_cast<UINT_PTR>(library.PngImageAsPerDPI(L"PNG_FILE", 4)));
    EXPECT_EQ(kRecordedPngImage, LastCall().exportNumber);
    EXPECT_EQ(4, LastCall().a);
    EXPECT_EQ(kIconvaleRecorderHandleBase + kRecordedPngIcon,
              reinterpret_cast<UINT_PTR>(library.PngImageIconAsPerDPI(L"PNG_FILE", 3)));
    EXPECT_EQ(kRecordedPngIcon, LastCall().exportNumber);
    EXPECT_EQ(3, LastCall().a);
}

// The process-wide loaders answer like an instance of their own.
TEST_F(IconLibraryTest, ProcessLoadersUseTheLibrary) {
    // Set before the first call, since the loaders take the library from this folder.
    SetInstallFolder(RecorderFolder());
    // 442 lies within 400 to 950 and reaches the PNG export; 122 below lies outside and reaches
    // the general one.
    EXPECT_EQ(kIconvaleRecorderHandleBase + kRecordedPngIconById,
              reinterpret_cast<UINT_PTR>(LoadIconLibraryImage(442, IMAGE_ICON, LR_SHARED, 0, 0)));
    EXPECT_EQ(kIconvaleRecorderHandleBase + kRecordedIcon,
              reinterpret_cast<UINT_PTR>(LoadIconLibraryImage(122, IMAGE_ICON, LR_SHARED, 0, 0)));
    EXPECT_EQ(kIconvaleRecorderHandleBase + kRecordedPngIcon,
              reinterpret_cast<UINT_PTR>(LoadPngImageIconAsPerDPI(L"PNG_PRINT", 3)));
    EXPECT_EQ(kIconvaleRecorderHandleBase + kRecordedPngImage,
              reinterpret_cast<UINT_PTR>(LoadPngImageAsPerDPI(L"PNG_PRINT", 3)));
}

// An install folder that starts out empty. The process id in its name keeps test programs running
// at the same time apart.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_path = std::wstring(temp) + L"icon-library-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    // The file goes first, as RemoveDirectoryW takes only an empty folder. Windows does not delete
    // a loaded DLL, so each IconLibrary using it must be gone by now.
    ~TemporaryFolder() {
        DeleteFileW(File().c_str());
        RemoveDirectoryW(m_path.c_str());
    }
    // A copy would delete the same folder a second time.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::wstring& Path() const { return m_path; }
    std::wstring File() const { return m_path + L"\\Iconvale.dll"; }

  private:
    std::wstring m_path;
};

// Tells a real icon from null or another kind of handle, and frees the bitmaps that GetIconInfo
// creates.
bool IsIcon(HANDLE image) {
    ICONINFO info{};
    if (!image || !GetIconInfo(static_cast<HICON>(image), &info)) return false;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return true;
}

TEST_F(IconLibraryTest, MissingLibraryGivesNullUntilItArrives) {
    // Declared outside the inner block so that it outlives the library, whose end unloads the DLL
    // before the folder is deleted.
    TemporaryFolder installFolder;
    SetInstallFolder(installFolder.Path());
    {
        IconLibrary library;
        // The second round shows that a failed load leaves the object usable and still answering
        // null.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(nullptr, library.PngImageIconAsPerDPI(L"PNG_FILE", 3)) << "attempt " << attempt;
            EXPECT_EQ(nullptr, library.PngImageAsPerDPI(L"PNG_FILE", 3)) << "attempt " << attempt;
            EXPECT_EQ(nullptr, library.Image(122, IMAGE_ICON, LR_SHARED, 0, 0)) << "attempt " << attempt;
            EXPECT_EQ(nullptr, library.Image(442, IMAGE_ICON, LR_SHARED, 0, 0)) << "attempt " << attempt;
        }

        ASSERT_TRUE(
            CopyFileW((TestProgramFolder() + L"Iconvale.dll").c_str(), installFolder.File().c_str(), FALSE))
            << "error " << GetLastError();
        // The same object as before the copy: a failure is not remembered, and the next request
        // tries to load again.
        HICON icon = library.PngImageIconAsPerDPI(L"PNG_FILE", 3);
        EXPECT_TRUE(IsIcon(icon)) << icon;
        // This icon and the bitmap below belong to the caller, unlike the shared images further
        // down.
        DestroyIcon(icon);
        HBITMAP bitmap = library.PngImageAsPerDPI(L"PNG_FILE", 3);
        EXPECT_EQ(OBJ_BITMAP, static_cast<int>(GetObjectType(bitmap)));
        DeleteObject(bitmap);
        // Shared images (LR_SHARED) belong to the library.
        EXPECT_TRUE(IsIcon(library.Image(122, IMAGE_ICON, LR_SHARED, 0, 0)));
        EXPECT_TRUE(IsIcon(library.Image(442, IMAGE_ICON, LR_SHARED, 0, 0)));
        EXPECT_EQ(OBJ_BITMAP,
                  static_cast<int>(GetObjectType(library.Image(822, IMAGE_BITMAP, LR_SHARED, 0, 0))));
        // Null with the library loaded: 399 goes to the general export, and this library has no
        // such icon.
        EXPECT_EQ(nullptr, library.Image(399, IMAGE_ICON, LR_SHARED, 0, 0));
    }
    // The library went with its loaders: its file can go too.
    EXPECT_EQ(nullptr, GetModuleHandleW(installFolder.File().c_str()));
}

}  // namespace
