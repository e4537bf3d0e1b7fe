// Windows for the libraries' tests: modeless dialogs to put controls on, and a driver that
// answers the modal dialogs of the test's thread.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace testwin {

struct WindowDestroyer {
    void operator()(HWND window) const {
        if (window && IsWindow(window)) DestroyWindow(window);
    }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

// A modeless dialog of the standard dialog class with a sizing frame and the given client size.
UniqueWindow MakeDialog(int clientWidth, int clientHeight, const wchar_t* caption = L"Test dialog");
// A visible child control of the dialog at rect (client coordinates).
HWND AddControl(HWND dialog, const wchar_t* windowClass, const wchar_t* text, int id, const RECT& rect,
                DWORD style = 0);
// A control's rectangle in its dialog's client coordinates.
RECT ControlRect(HWND dialog, int id);
std::wstring Text(HWND window);
std::wstring ControlText(HWND dialog, int id);
// Resizes the dialog's window so that its client area gets the given size.
void SetClientSize(HWND dialog, int clientWidth, int clientHeight);
SIZE ClientSize(HWND dialog);

// Answers the modal dialogs ("#32770") of this thread while it lives: when one becomes active,
// the answer for its caption is a click on that button id, or a close (Close()). A dialog
// without an answer is closed and recorded as unexpected. Each dialog's buttons are recorded.
class DialogDriver {
  public:
    static constexpr int kClose = -1;

    DialogDriver();
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    void Answer(const std::wstring& caption, int buttonId) { answers_[caption] = buttonId; }

    struct SeenDialog {
        std::wstring caption;
        std::vector<std::pair<int, std::wstring>> buttons;  // id and text, in window order
        std::vector<std::wstring> texts;                    // of the statics that show text
        bool hasIcon = false;                               // a static shows an icon
        int defaultId = 0;
    };
    const std::vector<SeenDialog>& Seen() const { return seen_; }
    const std::vector<std::wstring>& Unexpected() const { return unexpected_; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    void Activated(HWND dialog);

    HHOOK hook_ = nullptr;
    std::map<std::wstring, int> answers_;
    std::set<HWND> answered_;
    std::vector<SeenDialog> seen_;
    std::vector<std::wstring> unexpected_;
};

}  // namespace testwin
