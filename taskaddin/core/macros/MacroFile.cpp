#include "MacroFile.h"

#include <climits>
#include <memory>
#include <string>

#include "ComError.h"
#include "Registry.h"
#include "SettingsLight.h"

namespace {

constexpr UINT kLastUnique = 0xFFFF;  // the system uses the low 16 bits of the number
constexpr DWORD kMacroFileAttributes = FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

struct FileCloser {
    void operator()(HANDLE file) const { CloseHandle(file); }
};
using FileHandle = std::unique_ptr<void, FileCloser>;

HRESULT LastErrorHResult() {
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

[[noreturn]] void ThrowLastError() { ThrowComError(LastErrorHResult(), L""); }

UINT NextUnique(UINT unique) { return unique >= kLastUnique ? 1 : unique + 1; }

// The system's temporary name for the number, with ".fhb" in place of its extension.
CString MacroPathFor(const wchar_t* folder, UINT unique) {
    wchar_t name[MAX_PATH] = {};
    if (!GetTempFileNameW(folder, L"TFR", unique, name)) ThrowLastError();
    CString path(name);
    return path.Left(path.ReverseFind(L'.')) + L".fhb";
}

// CREATE_NEW under the final name: no moment in which another process could have put its own file
// there for the CAD application to run.
FileHandle CreateNewMacroFile(const wchar_t* folder, UINT firstUnique, CString& path) {
    UINT unique = (firstUnique & kLastUnique) ? (firstUnique & kLastUnique) : 1;
    for (UINT tried = 0; tried < kLastUnique; ++tried, unique = NextUnique(unique)) {
        path = MacroPathFor(folder, unique);
        FileHandle file(
            CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, kMacroFileAttributes, nullptr));
        if (file.get() != INVALID_HANDLE_VALUE) return file;
        file.release();  // INVALID_HANDLE_VALUE is no handle to close
        if (GetLastError() != ERROR_FILE_EXISTS) ThrowLastError();
    }
    ThrowComError(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), L"");
}

std::string ToAnsi(std::wstring_view text) {
    if (text.empty()) return {};
    if (text.size() > INT_MAX) ThrowComError(E_INVALIDARG, L"");
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) ThrowLastError();
    std::string bytes(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, text.data(), length, bytes.data(), size, nullptr, nullptr) != size)
        ThrowLastError();
    return bytes;
}

void WriteWhole(HANDLE file, const std::string& bytes) {
    if (bytes.size() > MAXDWORD) ThrowComError(E_INVALIDARG, L"");
    const DWORD size = static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), size, &written, nullptr) || written != size) ThrowLastError();
}

CString TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    if (!GetTempPathW(MAX_PATH + 1, folder)) ThrowLastError();
    return folder;
}

}  // namespace

MacroFile::MacroFile(std::wstring_view text) : MacroFile(text, TemporaryFolder(), GetTickCount()) {}

MacroFile::MacroFile(std::wstring_view text, const wchar_t* folder, UINT firstUnique) {
    CString path;
    FileHandle file = CreateNewMacroFile(folder, firstUnique, path);
    try {
        WriteWhole(file.get(), ToAnsi(text));
    } catch (...) {
        // A half-written macro must not stay behind; it can only be deleted once it is closed.
        file.reset();
        DeleteFileW(path);
        throw;
    }
    path_ = path;
}

MacroFile::~MacroFile() { DeleteFileW(path_); }

void MacroFile::CopyToScriptCopyPath() const {
    SettingsLight settings;
    Registry* user = settings.GetUserKey();
    if (!user) return;
    Registry velmora;
    CString copyPath;
    if (velmora.Open(user->Key(), L"Velmora", KEY_READ | KEY_WRITE, true) &&
        velmora.GetString(L"ScriptCopyPath", copyPath)) {
        CopyFileW(path_, copyPath, FALSE);
    }
}
