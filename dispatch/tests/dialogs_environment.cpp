// The dialog tests run with the vault client installed for the whole program, so that the
// dialogs take their texts from the client's string files; and the helpers they share.
#include "InstalledClientEnvironment.h"
#include "UserActions.h"
#include "dialogs_fixture.h"

namespace dialogtest {

namespace {

testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new InstalledClientEnvironment);

struct ClipboardScope {
    bool open = OpenClipboard(nullptr) != FALSE;
    ~ClipboardScope() {
        if (open) CloseClipboard();
    }
};

}  // namespace

std::vector<std::wstring> RowNames(HWND dialog, int listId) {
    std::vector<std::wstring> names;
    for (const std::vector<std::wstring>& row : mfctest::ListViewRows(dialog, listId))
        names.push_back(row.empty() ? L"" : row[0]);
    return names;
}

void EmptyTheClipboard() {
    ClipboardScope clipboard;
    ASSERT_TRUE(clipboard.open) << "OpenClipboard: " << GetLastError();
    EmptyClipboard();
}

void PutOnClipboard(UINT format, const std::wstring& text) {
    ClipboardScope clipboard;
    ASSERT_TRUE(clipboard.open) << "OpenClipboard: " << GetLastError();
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    ASSERT_NE(nullptr, memory);
    memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    // The clipboard owns the memory once it took it.
    if (!SetClipboardData(format, memory)) GlobalFree(memory);
}

}  // namespace dialogtest
