// What the tests of the commands that talk to the person running an action share: an action run
// over the vault stand-in, with the client's window as the run's parent, and the action's
// variables at hand.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "CString.h"
#include "ComPtr.h"
#include "TempFolder.h"
#include "Variable.h"
#include "VaultStandIn.h"
#include "engine_fixture.h"
#include "vdx.h"

namespace runtimetest {

inline std::string Narrow(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(length > 0 ? length - 1 : 0, '\0');
    if (length > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), length, nullptr, nullptr);
    return result;
}

// A top-level window of this thread that stands for the vault client's window.
class ClientWindow {
  public:
    ClientWindow()
        : window_(CreateWindowExW(0, L"Static", L"Vault client", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr)) {}
    ~ClientWindow() {
        if (window_) DestroyWindow(window_);
    }
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;
    HWND Get() const { return window_; }

  private:
    HWND window_;
};

// Every dialog and message box of this thread as it comes up (its owner, whether it is topmost)
// and its text as it goes: a system-modal box has no text yet when it is activated.
class BoxWindows {
  public:
    struct Box {
        HWND window = nullptr;
        HWND owner = nullptr;
        bool topmost = false;
        std::wstring text;  // a message box's text, read as the box goes
        bool gone = false;
    };
    BoxWindows() : hook_(SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId())) {
        t_boxes = &boxes_;
    }
    ~BoxWindows() {
        if (hook_) UnhookWindowsHookEx(hook_);
        t_boxes = nullptr;
    }
    BoxWindows(const BoxWindows&) = delete;
    BoxWindows& operator=(const BoxWindows&) = delete;
    bool Installed() const { return hook_ != nullptr; }
    const std::vector<Box>& Boxes() const { return boxes_; }

  private:
    static constexpr int kMessageBoxTextId = 0xFFFF;

    static Box* Find(HWND window) {
        for (Box& box : *t_boxes)
            if (box.window == window && !box.gone) return &box;
        return nullptr;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t name[16] = {};
        if (t_boxes && GetClassNameW(window, name, 16) && std::wstring(name) == L"#32770") {
            if (code == HCBT_ACTIVATE && !Find(window)) {
                t_boxes->push_back({window, GetWindow(window, GW_OWNER),
                                    (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0});
            } else if (code == HCBT_DESTROYWND) {
                if (Box* box = Find(window)) {
                    wchar_t text[256] = {};
                    GetDlgItemTextW(window, kMessageBoxTextId, text, 256);
                    box->text = text;
                    box->gone = true;
                }
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline thread_local std::vector<Box>* t_boxes = nullptr;
    HHOOK hook_;
    std::vector<Box> boxes_;
};

class RunTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.created());
        ASSERT_NE(nullptr, client_.Get());
        standIn_ = std::make_unique<standin::StandIn>(root_.path());
        ASSERT_EQ(S_OK, standIn_->CreateVault(&vault_));
        run_.context.vault = vault_;
        run_.context.parentWindow = client_.Get();
    }

    Variable& AddVariable(const wchar_t* name, unsigned type, const wchar_t* value = L"") {
        auto variable = std::make_unique<Variable>();
        variable->SetName(name);
        variable->SetType(type);
        variable->SetValue(value);
        Variable& added = *variable;
        run_.action.Variables().push_back(std::move(variable));
        return added;
    }

    standin::VaultModel& Model() { return standIn_->Model(); }
    standin::CallLog& Log() { return standIn_->Log(); }

    standin::TempFolder root_;
    ClientWindow client_;
    std::unique_ptr<standin::StandIn> standIn_;
    ComPtr<IVdxVault5> vault_;
    enginetest::ActionRun run_;
};

}  // namespace runtimetest
