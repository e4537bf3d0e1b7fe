// WhenShown: runs `onShown` once a top-level window of the title appears, then presses Enter in
// it so that the macro that shows it goes on.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace runtest {

class WhenShown {
  public:
    WhenShown(const wchar_t* title, std::function<void()> onShown)
        : m_title(title), m_onShown(std::move(onShown)), m_thread([this] { Watch(); }) {}
    ~WhenShown() {
        m_stop = true;
        m_thread.join();
    }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;

  private:
    void Watch() {
        while (!m_stop) {
            if (HWND window = FindWindowW(nullptr, m_title.c_str())) {
                m_onShown();
                PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
                PostMessageW(window, WM_KEYUP, VK_RETURN, 0);
                return;
            }
            Sleep(10);
        }
    }

    std::wstring m_title;
    std::function<void()> m_onShown;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace runtest
