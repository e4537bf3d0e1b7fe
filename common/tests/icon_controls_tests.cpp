// The classes that hold or show icons: IconsManager, ImageListXP and IconStatic.
#include <gtest/gtest.h>

#include <memory>

#include "IconStatic.h"
#include "IconsManager.h"
#include "ImageListXP.h"
#include "TestHostWindow.h"

namespace {

// The masks leave the screen as it is: an AND mask of all ones with an XOR mask of zeros draws
// nothing, which will do since the tests look at handles and places, not pixels. The arrays hold
// 64 x 64 one-bit pixels, so size may be at most 64. The caller owns the icon.
HICON MakeIcon(int size) {
    BYTE andBits[64 * 64 / 8];
    BYTE xorBits[64 * 64 / 8] = {};
    memset(andBits, 0xFF, sizeof(andBits));
    return CreateIcon(GetModuleHandleW(nullptr), size, size, 1, 1, andBits, xorBits);
}

// GetIconInfo fails on a destroyed handle, which makes it the probe. On success it hands out new
// bitmaps that the caller must delete, or each probe would leak them.
bool IconAlive(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return false;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return true;
}

TEST(IconsManagerTest, HoldsIconsByIdAndDestroysThemWithItself) {
    HICON first = MakeIcon(16), second = MakeIcon(16), replaced = MakeIcon(16);
    {
        RefPtr<IconsManager> icons(new IconsManager);
        EXPECT_EQ(nullptr, icons->Find(7));
        icons->Insert(7, replaced);
        icons->Insert(7, first);  // the icon it replaces goes at once
        // Replacing destroys the old icon, so inserting the handle already held must not count as
        // a replacement; otherwise the entry would keep a dead handle.
        icons->Insert(7, first);  // the same icon again stays
        icons->Insert(0xFFFFFFFFu, second);
        EXPECT_FALSE(IconAlive(replaced));
        EXPECT_EQ(first, icons->Find(7));
        EXPECT_EQ(second, icons->Find(0xFFFFFFFFu));
        EXPECT_EQ(nullptr, icons->Find(8));
        // Four inserts under two ids leave two entries.
        EXPECT_EQ(2u, icons->Count());
        EXPECT_TRUE(IconAlive(first));
        EXPECT_TRUE(IconAlive(second));
    }
    // The block's end dropped the only reference, and the manager took its icons with it. That is
    // why this test destroys none itself.
    EXPECT_FALSE(IconAlive(first));
    EXPECT_FALSE(IconAlive(second));
}

// The list's COM reference: another holder, as a control would be.
IUnknown* HoldImageList(HIMAGELIST list) {
    using QueryProc = HRESULT(WINAPI*)(HIMAGELIST, REFIID, void**);
    // The export is looked up at run time; without it the function returns null and the caller
    // reports -1.
    auto query = reinterpret_cast<QueryProc>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "HIMAGELIST_QueryInterface")));
    IUnknown* holder = nullptr;
    if (!query || FAILED(query(list, IID_IUnknown, reinterpret_cast<void**>(&holder)))) return nullptr;
    return holder;
}

// Another holder of the list (here a COM reference, as a control's would be) outlives the object
// and sees what it left behind.
TEST(ImageListXPTest, EmptiesTheListBeforeDestroyingIt) {
    HICON icon = MakeIcon(16);
    // Returns the number of images left once the wrapper is gone, or -1 without a second holder, a
    // value neither expectation accepts. The wrapper comes in by value so that reset() here really
    // destroys it.
    auto countLeftFor = [icon](auto images) {
        images->Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
        for (int i = 0; i < 3; ++i) images->Add(icon);
        HIMAGELIST handle = images->GetSafeHandle();
        IUnknown* holder = HoldImageList(handle);
        if (!holder) return -1;
        images.reset();
        // The handle is still valid here only because holder keeps the list alive; it must be
        // counted before the Release.
        int left = ImageList_GetImageCount(handle);
        holder->Release();
        return left;
    };
    EXPECT_EQ(3, countLeftFor(std::make_unique<CImageList>())) << "a plain image list keeps its images";
    EXPECT_EQ(0, countLeftFor(std::make_unique<ImageListXP>()));
    // An image list stores copies of the pictures, so the icon is still the test's to destroy.
    DestroyIcon(icon);
}

class IconStaticTest : public ::testing::Test {
  protected:
    // The expected rectangles end at this height: the control has no border, so its client area is
    // as high as its window.
    static constexpr int kClientHeight = 30;

    void SetUp() override {
        ASSERT_TRUE(host.Open()) << "error " << GetLastError();
        ASSERT_TRUE(control.Create(L"", WS_CHILD | WS_VISIBLE | SS_LEFT,
                                   CRect(10, 10, 210, 10 + kClientHeight), &host));
        LOGFONTW font{};
        font.lfHeight = 13;  // cell height: the text measures 13 pixels high
        lstrcpyW(font.lfFaceName, L"Tahoma");
        ASSERT_TRUE(controlFont.CreateFontIndirect(&font));
        // Far from 13, so that measuring with the owner's font by mistake would show in
        // textHeight.
        font.lfHeight = 40;
        ASSERT_TRUE(ownerFont.CreateFontIndirect(&font));
        control.SetFont(&controlFont);
    }

    // UpdateWindow paints at once if the control has an invalid area, without a message loop, so
    // LastPaint tells of the latest SetIconAndText.
    const IconStaticPaint& Painted() {
        control.UpdateWindow();
        return control.LastPaint();
    }

    TestHostWindow host;
    IconStatic control;
    CFont controlFont;
    CFont ownerFont;
};

TEST_F(IconStaticTest, PlacesIconAtTheBottomAndCentresTheTextOnIt) {
    HICON icon = MakeIcon(32);
    // The icon stands on the bottom edge, 30, and a positive inset shortens its visible part: 16
    // high with inset 4 gives top 30 - 12 = 18. The expected text y is the text's bottom: 30 less
    // half of what the visible icon has over the 13-pixel text, in whole numbers. So 16 gives 30 -
    // 1 = 29, 24 gives 30 - 5 = 25, and 12 gives 30 - 0 = 30. A textX of -1 puts the text 2 pixels
    // after the icon's width.
    const struct {
        const char* what;
        bool withIcon;
        int width, height, bottomInset, textX;
        bool ownerFont;
        CRect iconRect;
        CPoint textOrigin;
    } cases[] = {
        {"16 high, 13-pixel text", true, 16, 16, -1, -1, false, {0, 14, 16, 30}, {18, 29}},
        {"inset cuts the visible part below the text", true, 16, 16, 4, -1, false, {0, 18, 16, 30}, {18, 30}},
        {"taller icon, text position given", true, 24, 24, 0, 40, false, {0, 6, 24, 30}, {40, 25}},
        {"no icon: text after the icon's width", false, 16, 16, -1, -1, false, {0, 14, 16, 30}, {18, 29}},
        {"the owner's font only draws", true, 16, 16, -1, -1, true, {0, 14, 16, 30}, {18, 29}},
    };
    for (const auto& c : cases) {
        control.SetIconAndText(L"Print", c.withIcon ? icon : nullptr, c.width, c.height, c.bottomInset,
                               c.textX, c.ownerFont ? &ownerFont : nullptr);
        const IconStaticPaint& paint = Painted();
        // The expected y values all rest on this height, so another one ends the test here.
        ASSERT_EQ(13, paint.textHeight) << c.what;
        EXPECT_EQ(c.iconRect, paint.iconRect)
            << c.what << ": got " << paint.iconRect.left << "," << paint.iconRect.top << ","
            << paint.iconRect.right << "," << paint.iconRect.bottom;
        EXPECT_EQ(c.withIcon, paint.iconDrawn) << c.what;
        EXPECT_EQ(c.textOrigin.x, paint.textOrigin.x) << c.what;
        EXPECT_EQ(c.textOrigin.y, paint.textOrigin.y) << c.what;
        // One control serves all the cases, so this also shows that a new icon replaces the last
        // one instead of adding to it, and that a null icon empties the list.
        EXPECT_EQ(c.withIcon ? 1 : 0, control.ImageCount()) << c.what;
    }
    DestroyIcon(icon);
}

TEST_F(IconStaticTest, KeepsACopyOfTheCallersIcon) {
    HICON icon = MakeIcon(16);
    control.SetIconAndText(L"Files", icon, 16, 16);
    // Destroyed before the first paint, so the drawing below can only come from the control's own
    // copy.
    DestroyIcon(icon);
    EXPECT_EQ(1, control.ImageCount());
    EXPECT_TRUE(Painted().iconDrawn);
}

}  // namespace
