#include "conversion_fixture.h"

#include <commctrl.h>

#include "Dialog.h"

namespace conversiontest {
namespace {

constexpr UINT kFormatChangedMessage = WM_USER + 103;
constexpr UINT_PTR kCounterId = 103;

// The address of the counter arrives as the subclass reference data. The message is counted and
// still passed on, so the host's own handling stays as it was.
LRESULT CALLBACK CountFormatChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR counter) {
    if (message == kFormatChangedMessage) ++*reinterpret_cast<int*>(counter);
    return DefSubclassProc(window, message, wParam, lParam);
}

int g_formatChanges = 0;

}  // namespace

HWND ChildDialog(HWND page, UINT templateId) {
    // Walks direct children only. A child without the property yields 0, which matches no template
    // id in use.
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const auto id =
            static_cast<UINT>(reinterpret_cast<UINT_PTR>(GetPropW(child, CDialog::kDialogTemplateProperty)));
        if (id == templateId) return child;
    }
    return nullptr;
}

std::vector<std::wstring> TabTexts(HWND dialog, int id) {
    HWND tabs = GetDlgItem(dialog, id);
    std::vector<std::wstring> texts;
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        wchar_t text[100] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = ARRAYSIZE(text);
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        texts.emplace_back(text);
    }
    return texts;
}

// Reads the style bit because IsWindowVisible would also demand that all parents are visible.
bool HasVisibleStyle(HWND window) {
    return window && (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}


void ConversionPageTest::SetUp() {
    SetupPageTest::SetUp();
    launchClient_ = std::make_unique<standin::StandIn>(VaultRoot());
    NewLaunchTask();
    g_formatChanges = 0;
    ASSERT_TRUE(SetWindowSubclass(HostWindow(), &CountFormatChanges, kCounterId,
                                  reinterpret_cast<DWORD_PTR>(&g_formatChanges)));
}

void ConversionPageTest::TearDown() {
    // The page goes while the host window and its subclass are still in place.
    page_.reset();
    RemoveWindowSubclass(HostWindow(), &CountFormatChanges, kCounterId);
    SetupPageTest::TearDown();
}

// SeedLaunch writes to the newest state, so seed after this call.
void ConversionPageTest::NewLaunchTask() {
    instanceState_ = std::make_shared<standin::TaskInstanceState>();
    ASSERT_EQ(S_OK, launchClient_->CreateTaskInstance(instanceState_, &instance_));
}

IUnknown* ConversionPageTest::TaskOf(bool launch) const {
    return launch ? static_cast<IUnknown*>(instance_.GetInterfacePtr()) : static_cast<IUnknown*>(Task());
}

CConversionSettingsPageDlg& ConversionPageTest::Open(bool launch, DWORD kinds) {
    page_ = std::make_unique<CConversionSettingsPageDlg>(Vault(), TaskOf(launch), launch, Host());
    EXPECT_TRUE(page_->Create(IDD_CONVERSION_SETTINGS, Host()));
    const HRESULT hr = page_->LoadSettings(TaskOf(launch), kinds);
    EXPECT_EQ(S_OK, hr) << setuptest::Hex(hr);
    return *page_;
}

// Searches by item data, since an item's position depends on the list's contents.
void ConversionPageTest::ChooseFormat(long format) {
    HWND list = GetDlgItem(PageWindow(), IDC_CONVSET_FORMAT);
    const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        if (static_cast<long>(SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0)) == format) {
            mfctest::SelectCombo(PageWindow(), IDC_CONVSET_FORMAT, index);
            return;
        }
    }
    ADD_FAILURE() << "no format item " << format;
}

int ConversionPageTest::FormatChangedMessages() const { return g_formatChanges; }

}  // namespace conversiontest
