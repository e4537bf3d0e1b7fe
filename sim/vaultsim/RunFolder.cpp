/*
 * Runs the program a second time as a child with the same command line and a new temporary folder,
 * whose path travels in an environment variable. The child finds it with GivenRunFolder; the
 * parent waits for the child to end, since files still in use could not be deleted, then removes
 * the folder and passes the exit code on.
 */
#include "RunFolder.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "Handles.h"
#include "Output.h"
#include "TempFolder.h"
#include "VaultSim.h"

namespace vaultsim {

namespace {

constexpr wchar_t kRunFolderVariable[] = L"VAULTSIM_RUN_FOLDER";

// The long form of a full path, which the file functions take beyond MAX_PATH.
std::wstring LongForm(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;
    // A network path loses its two backslashes: \\server\share becomes \\?\UNC\server\share, while
    // C:\run becomes \\?\C:\run.
    if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

void RemoveContents(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        // DeleteFileW refuses a read-only file, so the attribute goes first.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        // A junction or directory link is removed itself but not entered; descending would delete
        // the files it points to.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            RemoveContents(path);
            RemoveDirectoryW(path.c_str());
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

std::wstring GivenRunFolder() {
    const DWORD length = GetEnvironmentVariableW(kRunFolderVariable, nullptr, 0);
    if (length == 0) return {};
    std::wstring folder(length, L'\0');
    // The first call counts the terminator, the second does not, so this trims it: for "C:\run" 7,
    // then 6.
    folder.resize(GetEnvironmentVariableW(kRunFolderVariable, folder.data(), length));
    return folder;
}

bool GiveRunFolder(const std::wstring& folder) {
    // An empty folder removes the variable.
    return SetEnvironmentVariableW(kRunFolderVariable, folder.empty() ? nullptr : folder.c_str()) != 0;
}

bool RemoveTree(const std::wstring& folder) {
    const std::wstring path = LongForm(folder);
    RemoveContents(path);
    RemoveDirectoryW(path.c_str());
    // Judged by what is left, not by each deletion, so a folder that was never there counts as
    // removed.
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

int RunInChildProcess() {
    standin::TempFolder folder;
    if (!folder.created()) return Fail(kSetupFailed, L"cannot create a temporary folder");
    if (!GiveRunFolder(folder.path()))
        return Fail(kSetupFailed, L"cannot pass the temporary folder on");
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring commandLine = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    // Output still buffered here would otherwise appear after the child's.
    fflush(stdout);
    // A length of MAX_PATH means the program's path was cut off.
    if (length == 0 || length == MAX_PATH ||
        !CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
        // Kept before RemoveTree, whose own calls overwrite the last error.
        const DWORD error = GetLastError();
        RemoveTree(folder.path());
        return Fail(kSetupFailed, L"cannot start the run: %ls", HresultText(HRESULT_FROM_WIN32(error)).c_str());
    }
    // Stays the result if the child's exit code cannot be read.
    DWORD exitCode = static_cast<DWORD>(kSetupFailed);
    {
        UniqueHandle process(started.hProcess), thread(started.hThread);
        WaitForSingleObject(process.get(), INFINITE);
        GetExitCodeProcess(process.get(), &exitCode);
    }
    if (!RemoveTree(folder.path()))
        fwprintf(stderr, L"vaultsim: could not remove the temporary folder %ls\n", folder.path().c_str());
    return static_cast<int>(exitCode);
}

}  // namespace vaultsim
