/*
 * Builds the surroundings of the setup tests in two layers. A global environment prepares COM, the
 * client installation and the application object once for the whole program, and the fixture then
 * makes a vault, task properties and a host window for each test. The second layer depends on the
 * first, and each is taken down in an order that keeps what is still in use alive. The text
 * helpers serve the failure messages.
 */
#include "setup_support.h"

#include <objbase.h>

#include <cstdio>

#include "ClientInstallation.h"
#include "VelmoraApp.h"

namespace setuptest {
namespace {

class SetupEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        // S_OK, not S_FALSE, is demanded: the thread must not have been initialised for COM
        // before.
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_TRUE(base_.created());
        const HRESULT hr =
            standin::ClientInstallation::Install(base_.path(), standin::TypeLibBesideProgram(), &client_);
        ASSERT_EQ(S_OK, hr) << "client installation: " << Hex(hr);
        // As Velmora.dll's entry does: the module's handles, from which the launch dialogs load
        // their templates (GetAddInInstance), are the program's here.
        AfxWinInit(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
        ASSERT_TRUE(theApp.InitInstance());
    }
    void TearDown() override {
        // Released before COM is shut down; the folder it was installed in, base_, lives on until
        // the environment itself is destroyed.
        client_.reset();
        CoUninitialize();
    }

  private:
    standin::TempFolder base_;
    std::unique_ptr<standin::ClientInstallation> client_;
};

// Registers the environment during static initialisation, before the tests run. googletest owns
// and deletes the object; the variable exists only to make the call happen.
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new SetupEnvironment);

const wchar_t* HostWindowClass() {
    // A static local, so the class is registered on first use and not again for later tests.
    static const ATOM atom = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = L"VelmoraSetupTestHost";
        return RegisterClassW(&windowClass);
    }();
    return atom ? L"VelmoraSetupTestHost" : WC_DIALOG;
}

}  // namespace

std::string Narrow(const std::wstring& text) {
    // Passing -1 makes the count include the terminator: "PDF" gives 4 and a result of 3
    // characters. Empty text gives 1 and needs no second call.
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(length > 0 ? length - 1 : 0, '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), length, nullptr, nullptr);
    return result;
}

std::string Hex(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::string Describe(const std::optional<_variant_t>& value) {
    if (!value) return "(absent)";
    _variant_t text;
    // Converts into a separate variant, so the value stays as it is despite the cast.
    // VARIANT_ALPHABOOL turns booleans into words instead of -1 and 0.
    if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(static_cast<const VARIANT*>(&*value)), VARIANT_ALPHABOOL, VT_BSTR)))
        return "(vt " + std::to_string(value->vt) + ")";
    return "vt " + std::to_string(value->vt) + " " +
           Narrow(text.bstrVal ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal)) : std::wstring());
}

void SetupPageTest::SetUp() {
    ASSERT_TRUE(root_.created());
    standIn_ = std::make_unique<standin::StandIn>(root_.path());
    ASSERT_EQ(S_OK, standIn_->CreateVault(&vault_));
    // The state is shared with the task object, so Seed and Value reach the stored values without
    // calling the interface.
    taskState_ = std::make_shared<standin::TaskPropertiesState>();
    ASSERT_EQ(S_OK, standIn_->CreateTaskProperties(taskState_, &task_));
    // The host's page area: a plain top-level window, shown, as the setup dialog is. Not of the
    // dialog class, so that the modal-dialog driver never takes it for a dialog to answer.
    host_ = CreateWindowExW(WS_EX_CONTROLPARENT, HostWindowClass(), L"Task setup", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            0, 0, 700, 700, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, host_);
}

void SetupPageTest::TearDown() {
    // TearDown also runs after a SetUp that stopped early, when there may be no window yet.
    if (host_) DestroyWindow(host_);
    host_ = nullptr;
}

}  // namespace setuptest
