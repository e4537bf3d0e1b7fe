/*
 * Starts a program as a process of its own, waits for it without a time limit and hands back its
 * exit code; RunRegsvr32 does this with regsvr32.exe from the system folder.
 */
#include "ServerRegistration.h"

#include "Handles.h"

namespace standin {

namespace {

std::wstring SystemProgram(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    // The length excludes the ending null on success, but is the needed buffer size when the
    // folder does not fit, hence the test against MAX_PATH.
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(folder, length) + L"\\" + name;
}

}  // namespace

HRESULT RunToEnd(const std::wstring& program, const std::wstring& arguments, DWORD* exitCode) {
    *exitCode = 0;
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, so it gets the buffer of a local string.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        return HRESULT_FROM_WIN32(GetLastError());
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0)
        return HRESULT_FROM_WIN32(GetLastError());
    if (!GetExitCodeProcess(process.get(), exitCode)) return HRESULT_FROM_WIN32(GetLastError());
    return S_OK;
}

HRESULT RunRegsvr32(const std::wstring& switches, const std::wstring& dll, DWORD* exitCode) {
    *exitCode = 0;
    std::wstring program = SystemProgram(L"regsvr32.exe");
    if (program.empty()) return HRESULT_FROM_WIN32(GetLastError());
    return RunToEnd(program, switches + L" \"" + dll + L"\"", exitCode);
}

}  // namespace standin
