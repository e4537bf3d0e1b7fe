// vaultsim.exe run as a process against the test add-in: the lines it prints and its exit
// codes for a good run and for each failure (runs under the client_registry lock: vaultsim
// installs the client, and the test add-in registers itself).
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "ClientInstallation.h"
#include "TempFolder.h"
#include "TestAddInIds.h"

namespace {

class Handle {
  public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

struct Outcome {
    DWORD exitCode = 0xFFFFFFFF;
    std::vector<std::string> lines;  // stdout and stderr as they came, without line ends

    std::string Text() const {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }
    bool Has(const std::string& line) const {
        for (const std::string& printed : lines)
            if (printed == line) return true;
        return false;
    }
    bool HasStartingWith(const std::string& start) const {
        for (const std::string& printed : lines)
            if (printed.rfind(start, 0) == 0) return true;
        return false;
    }
};

// Runs a program with stdout and stderr into one temporary file and waits for it. A file rather
// than a pipe: the desktop process that Wine starts on demand inherits the handles and would keep
// a pipe open. The file goes when its last handle closes.
Outcome RunProgram(const std::wstring& program, const std::wstring& arguments) {
    Outcome outcome;
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"vso", 0, path)) return outcome;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    Handle output(CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (output.get() == INVALID_HANDLE_VALUE) return outcome;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started))
        return outcome;
    {
        Handle process(started.hProcess), thread(started.hThread);
        WaitForSingleObject(process.get(), INFINITE);
        GetExitCodeProcess(process.get(), &outcome.exitCode);
    }
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    SetFilePointer(output.get(), 0, nullptr, FILE_BEGIN);
    while (ReadFile(output.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        outcome.lines.push_back(line);
        start = end + 1;
    }
    return outcome;
}

std::wstring SystemProgram(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, length) + L"\\" + name;
}

struct VaultSim : ::testing::Test {
    const std::wstring vaultsim = BesideThisProgram(L"vaultsim.exe");
    const std::wstring addIn = BesideThisProgram(L"VaultSimTestAddIn.dll");

    Outcome Run(const std::wstring& arguments) { return RunProgram(vaultsim, arguments); }
    std::wstring WithAddIn(const std::wstring& more) { return L"--dll \"" + addIn + L"\" " + more; }

    void TearDown() override { RunProgram(SystemProgram(L"regsvr32.exe"), L"/u /s \"" + addIn + L"\""); }
};

bool ClientInstalled() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, standin::kClientKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

TEST_F(VaultSim, DescribesTheAddInAndCallsItsHooks) {
    Outcome run = Run(WithAddIn(
        L"--progid VaultSimTest.AddIn --text OK --hook 40 --hook 41 --hook 42 --hook 43 --hook 44"));
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    const char* expected[] = {
        "Name: Vaultsim Test Add-in",
        "Company: Fernhold Test",
        "Description: Answers every task hook",
        "             Version 1, Build 3",
        "Version: 1000003",
        "Required host version: 34.0",
        "Registered: 7",
        "  command 1000 \"Test command\", flags 3, status \"Runs the test\", tooltip \"Test tip\", toolbar "
        "button 0, "
        "toolbar flags 0",
        "  hook 40, flags 0",
        "  hook 41, flags 0",
        "  hook 42, flags 0",
        "  hook 44, flags 0",
        "  hook 45, flags 0",
        "  hook 43, flags 0",
    };
    ASSERT_GE(run.lines.size(), std::size(expected)) << run.Text();
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(expected[i], run.lines[i]) << run.Text();
    EXPECT_TRUE(run.HasStartingWith("Hook 40: 0x00000000 (")) << run.Text();
    EXPECT_TRUE(run.Has("  cancel 0, refresh 40, window 0x0, text \"OK\", items 0")) << run.Text();
    EXPECT_TRUE(run.Has("  cancel 0, refresh 41, window 0x0, text \"Accepted\", items 0")) << run.Text();
    EXPECT_TRUE(run.Has("  cancel 0, refresh 44, window 0x0, text \"OK\", items 0")) << run.Text();
    EXPECT_FALSE(ClientInstalled()) << "the client's installation is removed at the end";
}

TEST_F(VaultSim, TakesAClassIdInsteadOfAProgId) {
    Outcome run = Run(WithAddIn(L"--clsid " + std::wstring(kTestAddInClsid) + L" --hook 42"));
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    EXPECT_TRUE(run.Has("Name: Vaultsim Test Add-in")) << run.Text();
    EXPECT_TRUE(run.Has("  cancel 0, refresh 42, window 0x0, text (none), items 0")) << run.Text();
}

TEST_F(VaultSim, EachFailureHasItsMessageAndExitCode) {
    standin::TempFolder temp;
    std::wstring notADll = temp.path() + L"\\NotADll.dll";
    std::ofstream(std::filesystem::path(notADll)) << "not a DLL";
    struct Case {
        const char* what;
        std::wstring arguments;
        DWORD exitCode;
        std::string messageStart;
    } cases[] = {
        {"no arguments", L"", 2, "vaultsim: --dll is missing"},
        {"unknown argument", L"--frobnicate 1", 2, "vaultsim: unknown argument: --frobnicate"},
        {"hook not a number", WithAddIn(L"--progid VaultSimTest.AddIn --hook forty"), 2,
         "vaultsim: --hook needs a number: forty"},
        {"DLL missing", L"--dll \"" + temp.path() + L"\\Missing.dll\" --progid VaultSimTest.AddIn", 10,
         "vaultsim: DLL not found: "},
        {"registration failed", L"--dll \"" + notADll + L"\" --progid VaultSimTest.AddIn", 11,
         "vaultsim: registration failed: regsvr32 /s "},
        {"not registered", WithAddIn(L"--progid VaultSimTest.Missing"), 12,
         "vaultsim: class not registered: ProgID VaultSimTest.Missing: 0x800401F3 ("},
        {"no IVdxAddIn5 (the standard font object)",
         WithAddIn(L"--clsid {0BE35203-8F91-11CE-9DE3-00AA004BB851}"), 13,
         "vaultsim: {0BE35203-8F91-11CE-9DE3-00AA004BB851} offers no IVdxAddIn5: 0x80004002 ("},
        {"hook failed", WithAddIn(L"--progid VaultSimTest.AddIn --hook 44 --hook 45 --hook 43"), 15,
         "vaultsim: hook 45 failed: 0x80070005 ("},
    };
    for (const Case& c : cases) {
        Outcome run = Run(c.arguments);
        EXPECT_EQ(c.exitCode, run.exitCode) << c.what << "\n" << run.Text();
        EXPECT_TRUE(run.HasStartingWith(c.messageStart)) << c.what << "\n" << run.Text();
        EXPECT_FALSE(ClientInstalled()) << c.what;
    }
    Outcome usage = Run(L"");
    EXPECT_TRUE(usage.HasStartingWith("usage: vaultsim.exe --dll <path>")) << usage.Text();
    Outcome hookFailed = Run(WithAddIn(L"--progid VaultSimTest.AddIn --hook 44 --hook 45 --hook 43"));
    EXPECT_TRUE(hookFailed.HasStartingWith("Hook 44: ")) << "hooks before the failure ran\n"
                                                         << hookFailed.Text();
    EXPECT_FALSE(hookFailed.HasStartingWith("Hook 43: ")) << "the run stops at the failure\n"
                                                          << hookFailed.Text();
}

}  // namespace
