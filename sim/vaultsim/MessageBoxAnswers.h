// Message boxes that an add-in shows during a run: nobody sits at vaultsim to close them, so
// while a MessageBoxAnswers lives, every message box of its thread is reported with its caption
// and text and closed with its default button, as a person who presses Enter would.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace vaultsim {

class MessageBoxAnswers {
  public:
    // `seen` gets each box's caption, text and the button that closed it (IDOK, IDYES, ...).
    using Seen = std::function<void(const std::wstring& caption, const std::wstring& text, int button)>;

    explicit MessageBoxAnswers(Seen seen);
    MessageBoxAnswers(const MessageBoxAnswers&) = delete;
    MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;
    ~MessageBoxAnswers();

    bool Active() const { return hook_ != nullptr; }

  private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);
    void Answer(HWND box);

    Seen seen_;
    HHOOK hook_ = nullptr;
    HWND lastAnswered_ = nullptr;  // a box is activated again when focus comes back to it
};

// "OK", "Yes", ... for a button id.
std::wstring ButtonName(int button);

}  // namespace vaultsim
