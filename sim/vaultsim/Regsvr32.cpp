/*
 * Starts the system's regsvr32 on a DLL as a separate process and blocks until it ends. The
 * HRESULT covers starting and waiting, the exit code the registration itself.
 */
#include "Regsvr32.h"

namespace vaultsim {

namespace {

class Handle {
  public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle_) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

std::wstring SystemProgram(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // For a buffer that is too small the call returns the size it needs, so a length of MAX_PATH
    // or more means no path was written.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(folder, length) + L"\\" + name;
}

}  // namespace

HRESULT RunRegsvr32(const std::wstring& dll, DWORD* exitCode) {
    *exitCode = 0;
    std::wstring program = SystemProgram(L"regsvr32.exe");
    if (program.empty()) return HRESULT_FROM_WIN32(GetLastError());
    std::wstring commandLine = L"\"" + program + L"\" /s \"" + dll + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into its command line, which is why it gets the string's own buffer
    // and not a constant.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        return HRESULT_FROM_WIN32(GetLastError());
    Handle process(started.hProcess);
    Handle thread(started.hThread);
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0)
        return HRESULT_FROM_WIN32(GetLastError());
    if (!GetExitCodeProcess(process.get(), exitCode)) return HRESULT_FROM_WIN32(GetLastError());
    return S_OK;
}

}  // namespace vaultsim
