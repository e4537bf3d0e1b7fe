// A process with top-level windows for the dialog watchdog tests to watch, and a record of what
// each window received.
//
// Usage: velmora_watchdog_windows.exe <log file> <ready event> {<label> <title> <owner>}...
// <owner> is "-" for none, the label of an earlier window, or "#<number>" for the window handle of
// another process. Owned windows are pop-ups, as dialogs are. Once every window exists the named
// event is set. The log gets UTF-8 lines "<label>\t<what>": "created <handle number>", then for each
// message "down <key>", "up <key>" (Enter, Escape or the key's number, then " lParam=<number>" when
// that is not 0) and "WM_CLOSE" (the window stays). The thread message WM_APP + 1 ends the process
// after everything posted before it has been handled. Exit codes: 0 done, 2 bad arguments, 3 no
// log, 4 no window.
#include <windows.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <string>

namespace {

constexpr UINT kFinish = WM_APP + 1;
const wchar_t kClass[] = L"VelmoraWatchdogTestWindow";

HANDLE logFile = INVALID_HANDLE_VALUE;

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

void Log(const std::wstring& label, const std::string& what) {
    const std::string line = Utf8(label) + "\t" + what + "\n";
    DWORD written = 0;
    WriteFile(logFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::string KeyName(WPARAM key) {
    if (key == VK_RETURN) return "Enter";
    if (key == VK_ESCAPE) return "Escape";
    return std::to_string(key);
}

std::string KeyEvent(const char* kind, WPARAM key, LPARAM data) {
    std::string what = std::string(kind) + " " + KeyName(key);
    if (data != 0) what += " lParam=" + std::to_string(data);
    return what;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    const auto* label = reinterpret_cast<const std::wstring*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (label) {
        switch (message) {
            case WM_KEYDOWN:
                Log(*label, KeyEvent("down", wParam, lParam));
                return 0;
            case WM_KEYUP:
                Log(*label, KeyEvent("up", wParam, lParam));
                return 0;
            case WM_CLOSE:
                Log(*label, "WM_CLOSE");
                return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateTestWindow(const std::wstring& label, const std::wstring& title, HWND owner) {
    const DWORD style =
        owner ? WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    return CreateWindowExW(0, kClass, title.c_str(), style, 100, 100, 300, 200, owner, nullptr,
                           GetModuleHandleW(nullptr), const_cast<std::wstring*>(&label));
}

int Run(int count, wchar_t** arguments) {
    if (count < 3 || (count - 3) % 3 != 0) return 2;
    logFile = CreateFileW(arguments[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (logFile == INVALID_HANDLE_VALUE) return 3;

    WNDCLASSEXW windowClass{sizeof(windowClass)};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    RegisterClassExW(&windowClass);

    std::deque<std::wstring> labels;  // stable addresses: each window points at its label
    std::map<std::wstring, HWND> windows;
    for (int i = 3; i < count; i += 3) {
        const std::wstring owner = arguments[i + 2];
        HWND ownerWindow = nullptr;
        if (owner.starts_with(L"#"))
            ownerWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::stoll(owner.substr(1))));
        else if (owner != L"-")
            ownerWindow = windows[owner];
        const std::wstring& label = labels.emplace_back(arguments[i]);
        HWND window = CreateTestWindow(label, arguments[i + 1], ownerWindow);
        if (!window) return 4;
        windows[label] = window;
        Log(label, "created " + std::to_string(reinterpret_cast<INT_PTR>(window)));
    }

    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, arguments[2]);
    if (ready) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!message.hwnd && message.message == kFinish) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CloseHandle(logFile);
    return 0;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return 2;
    const int result = Run(count, arguments);
    LocalFree(arguments);
    return result;
}
