// The world of the dialog tests: a single-threaded apartment as on the vault client's thread, the
// client installed and the add-in started on it, for the whole program.
#include <objbase.h>

#include "ClientInstallation.h"
#include "DispatchModule.h"
#include "UserActions.h"
#include "dialogs_fixture.h"

namespace dialogtest {

namespace {

class DialogEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(base_.created());
        HRESULT hr =
            standin::ClientInstallation::Install(base_.path(), standin::TypeLibBesideProgram(), &client_);
        ASSERT_EQ(S_OK, hr) << "client installation: " << std::hex << hr;
        // As Dispatch.dll's entry does when the client loads it: the texts then come from the
        // installed client's string files.
        ASSERT_TRUE(theApp.InitInstance());
    }
    void TearDown() override {
        client_.reset();
        CoUninitialize();
    }

  private:
    standin::TempFolder base_;
    std::unique_ptr<standin::ClientInstallation> client_;
};

testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new DialogEnvironment);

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
