/*
 * Rebuilds and starts the next command line in the launcher chain, recording each attempt.
 */
#include <windows.h>

#include <vector>

#include "Launcher.h"
#include "RunLog.h"
#include "Win32.h"

namespace ferncad::launcher {

std::wstring ObjectArguments() {
    std::wstring commandLine = GetCommandLineW();
    // The match includes the blank before "-object", so callers can append the result straight
    // after a quoted path.
    size_t object = commandLine.find(L" -object");
    return object == std::wstring::npos ? std::wstring() : commandLine.substr(object);
}

bool StartChild(const std::wstring& commandLine) {
    Record(L"starting " + commandLine);
    // CreateProcessW may write into its command line, so it gets a writable, null-terminated copy.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        Record(L"could not start it: error " + std::to_wstring(GetLastError()));
        return false;
    }
    UniqueHandle thread(process.hThread), child(process.hProcess);
    return true;
}

}  // namespace ferncad::launcher
