/*
 * Exercises copying a list of actions to the Windows clipboard and pasting it back, using the
 * system's real clipboard. CopyActionsToClipboard and PasteActionsFromClipboard are checked from
 * both sides: ClipboardText reads the raw text that a copy left, and PutText plants damaged or
 * foreign text for a paste. The clipboard is state that outlives a test, so PutText empties it
 * before storing anything, and both helpers close it again once they have opened it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ActionClipboard.h"
#include "storage_fixtures.h"

namespace {

using namespace storage_test;

struct WindowDestroyer {
    void operator()(HWND window) const { DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

// The HWND_MESSAGE parent makes this a message-only window, which is not shown. Clipboard writes
// need such an owner: after OpenClipboard with a null window and EmptyClipboard, SetClipboardData
// fails.
UniqueWindow MakeOwnerWindow() {
    return UniqueWindow(CreateWindowExW(0, L"STATIC", L"clipboard owner", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, GetModuleHandleW(nullptr), nullptr));
}

// Puts `text` on the clipboard as `format`, zero-terminated unless `terminate` is false.
bool PutText(HWND owner, UINT format, const std::wstring& text, bool terminate = true) {
    const size_t bytes = (text.size() + (terminate ? 1 : 0)) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    // Until SetClipboardData succeeds the block belongs to this function, which frees it on
    // failure. Afterwards the system owns it, and freeing it here would destroy the clipboard's
    // data.
    if (!OpenClipboard(owner)) return GlobalFree(memory), false;
    EmptyClipboard();
    const bool set = SetClipboardData(format, memory) != nullptr;
    if (!set) GlobalFree(memory);
    CloseClipboard();
    return set;
}

std::wstring ClipboardText(HWND owner, UINT format) {
    std::wstring text;
    if (!OpenClipboard(owner)) return L"(cannot open)";
    // The handle stays the clipboard's, so it is unlocked but not freed, and the text is copied
    // before CloseClipboard. If the format is absent the result is empty.
    if (HANDLE data = GetClipboardData(format)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

class ActionClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(owner) << "no window: error " << GetLastError(); }
    UniqueWindow owner = MakeOwnerWindow();
};

TEST_F(ActionClipboardTest, CopiedActionsPasteBackMarkedModified) {
    ActionList copied;
    copied.push_back(MakeAction(120, L"Publish"));
    copied.push_back(MakeAction(104, L"Archive"));
    ASSERT_EQ(CopyActionsToClipboard(owner.get(), Pointers(copied)), ClipboardStatus::Ok);
    EXPECT_TRUE(IsActionPayloadOnClipboard());

    const std::wstring text = ClipboardText(owner.get(), ActionClipboardFormat());
    EXPECT_EQ(text, WriteActionPayload(Pointers(copied)).GetString());
    // The count 2 as a 32-bit little-endian value is 02 00 00 00, eight hex digits.
    EXPECT_EQ(text.substr(0, 8), L"02000000") << "a bare count, no version marker: " << text;

    // Other windows can take the clipboard at once.
    const UniqueWindow another = MakeOwnerWindow();
    ASSERT_TRUE(OpenClipboard(another.get())) << GetLastError();
    CloseClipboard();

    ActionList pasted;
    pasted.push_back(MakeAction(101, L"Already there"));
    ASSERT_EQ(PasteActionsFromClipboard(owner.get(), pasted), ClipboardStatus::Ok);
    EXPECT_EQ(Describe(pasted), L"101:Already there 120:Publish 104:Archive");
    EXPECT_FALSE(pasted.front()->modified);
    EXPECT_TRUE(pasted.back()->modified);
    EXPECT_EQ(pasted.back()->GetDescription(), L"About Archive");
}

TEST_F(ActionClipboardTest, UnreadablePayloadPastesNothing) {
    const std::wstring good = WriteActionPayload({MakeAction(120, L"Publish").get()}).GetString();
    struct Case {
        const char* name;
        std::wstring text;
        bool terminate;
    };
    // The good text starts with the count 01000000, so putting 05 over its first two digits claims
    // five records where one follows. Dropping eight digits removes four bytes and leaves whole
    // pairs, while dropping one digit splits a pair.
    const Case cases[] = {
        {"not hex", L"ZZ00", true},
        {"odd length", good.substr(0, good.size() - 1), true},
        {"truncated record", good.substr(0, good.size() - 8), true},
        {"count beyond the records", L"05" + good.substr(2), true},
        {"bad command type", HexOf([](CArchive& archive) {
                                 archive << unsigned{1};
                                 WriteOldRecord(archive, 3402, 120, L"Bad", 1, 26);
                             }).GetString(),
         true},
        {"empty", L"", true},
        {"no terminator", good.substr(0, good.size() - 2), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PutText(owner.get(), ActionClipboardFormat(), c.text, c.terminate)) << c.name;
        ActionList pasted;
        pasted.push_back(MakeAction(101, L"Already there"));
        EXPECT_EQ(PasteActionsFromClipboard(owner.get(), pasted), ClipboardStatus::Unreadable) << c.name;
        EXPECT_EQ(Describe(pasted), L"101:Already there") << c.name;
    }
}

TEST_F(ActionClipboardTest, ClipboardWithoutActionsSaysSo) {
    ASSERT_TRUE(PutText(owner.get(), CF_UNICODETEXT, L"just text"));
    EXPECT_FALSE(IsActionPayloadOnClipboard());
    ActionList pasted;
    // Foreign text gives NoActions, a different answer from the Unreadable of a damaged payload.
    EXPECT_EQ(PasteActionsFromClipboard(owner.get(), pasted), ClipboardStatus::NoActions);
    EXPECT_TRUE(pasted.empty());
}

}  // namespace
