// The recorder of this build: every call becomes one line of the log file that TEMPOTRACE_LOG
// names; the answers come from TEMPOTRACE_ENABLED and TEMPOTRACE_WATCHED (Tempotrace.h).
#include "Tempotrace.h"

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

namespace {

// unique_ptr takes only null for empty, while a failed CreateFileW gives INVALID_HANDLE_VALUE, so
// that value must be sorted out before a handle is wrapped.
struct FileCloser {
    void operator()(HANDLE file) const { CloseHandle(file); }
};
using UniqueFile = std::unique_ptr<std::remove_pointer_t<HANDLE>, FileCloser>;

// The value of an environment variable, empty when it is not set.
std::wstring Environment(const wchar_t* name) {
    // The first call returns the size with the terminating null, the second the length without it.
    // For the value "0" that is 2, then 1, and the resize drops the null, without which the
    // comparison in SwitchedOff would fail.
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    size = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(size);
    return value;
}

// Only the exact value "0" switches off; an unset or empty variable, "00" or "no" leaves the
// switch on.
bool SwitchedOff(const wchar_t* name) { return Environment(name) == L"0"; }

// The overloads choose the text form by the argument's type and must stand above Record, which
// looks them up for int and bool where the template is defined. Pass texts as std::wstring: a bare
// wide-character pointer would convert to bool and be logged as true.
std::wstring Field(const std::wstring& text) { return text; }
std::wstring Field(int number) { return std::to_wstring(number); }
std::wstring Field(bool flag) { return flag ? L"true" : L"false"; }
std::wstring Field(const TempotracePaths& paths) {
    std::wstring field = L"{";
    for (const std::wstring& path : paths) {
        // A length above 1 means that a path already follows the brace, so no paths give {} and
        // two give {a|b}.
        if (field.size() > 1) field += L'|';
        field += path;
    }
    return field + L'}';
}

// Appends the line to the log; opened and closed for every line, so that a reader sees each
// line as soon as the call returns.
void AppendLine(const std::wstring& line) {
    const std::wstring path = Environment(L"TEMPOTRACE_LOG");
    if (path.empty()) return;
    const std::wstring text = line + L'\n';
    // With the length passed explicitly, no terminating null is counted or written. The text holds
    // at least the line feed, so the length is never zero, which the function would refuse.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr,
                        nullptr);
    // FILE_APPEND_DATA puts the bytes at the end of the file. Sharing is for readers only: while
    // another handle has the file open for writing, the open fails and the line is dropped
    // silently.
    HANDLE opened = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return;
    UniqueFile file(opened);
    DWORD written = 0;
    WriteFile(file.get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

template <class... Args>
void Record(const wchar_t* operation, const Args&... args) {
    // The comma fold runs from left to right, which keeps the fields in the order of the
    // arguments; without arguments the line is the bare name.
    std::wstring line = operation;
    ((line += L'\t', line += Field(args)), ...);
    AppendLine(line);
}

// The reports are recorded whatever the switches say, since acting on the two answers is the
// caller's part. The order of the overrides here is free: the interface's declarations alone fix
// the table positions.
class Recorder final : public ITempotrace {
  public:
    void ReportFolderAdded(const std::wstring& description, const std::wstring& parentFolder,
                           const std::wstring& vaultRoot, int kind) override {
        Record(L"ReportFolderAdded", description, parentFolder, vaultRoot, kind);
    }
    void ReportFileAdded(const std::wstring& description, const std::wstring& file,
                         const std::wstring& folder, const std::wstring& vaultRoot, int kind,
                         int reserved) override {
        Record(L"ReportFileAdded", description, file, folder, vaultRoot, kind, reserved);
    }
    void ReportFilesDeleted(const std::wstring& description, const TempotracePaths& files,
                            const std::wstring& vaultRoot, bool fromVault) override {
        Record(L"ReportFilesDeleted", description, files, vaultRoot, fromVault);
    }
    void ReportFolderMoved(const std::wstring& description, const std::wstring& source,
                           const std::wstring& target, const std::wstring& vaultRoot, int kind) override {
        Record(L"ReportFolderMoved", description, source, target, vaultRoot, kind);
    }
    void ReportFileMoved(const std::wstring& description, const std::wstring& file,
                         const std::wstring& targetFolder, const std::wstring& vaultRoot, int kind,
                         int reserved) override {
        Record(L"ReportFileMoved", description, file, targetFolder, vaultRoot, kind, reserved);
    }
    void ReportFileRenamed(const std::wstring& description, const std::wstring& file,
                           const std::wstring& newName, const std::wstring& vaultRoot, int kind) override {
        Record(L"ReportFileRenamed", description, file, newName, vaultRoot, kind);
    }
    void ReportOperation(const std::wstring& description, const TempotracePaths& files, int mode) override {
        Record(L"ReportOperation", description, files, mode);
    }
    bool IsEnabled() override {
        // Logged before the switch is read, so the question shows even when the answer is false.
        Record(L"IsEnabled");
        return !SwitchedOff(L"TEMPOTRACE_ENABLED");
    }
    bool IsVaultWatched(const std::wstring& vaultRoot) override {
        Record(L"IsVaultWatched", vaultRoot);
        return !SwitchedOff(L"TEMPOTRACE_WATCHED");
    }
    void BeginOperation(const TempotracePaths& files, int flags, int reserved) override {
        Record(L"BeginOperation", files, flags, reserved);
    }
    void EndOperation() override { Record(L"EndOperation"); }

    // Positions that the add-in does not call: a call still shows in the log.
    void Reserved2() override { Record(L"Reserved2"); }
    void Reserved7() override { Record(L"Reserved7"); }
    void Reserved8() override { Record(L"Reserved8"); }
    void Reserved9() override { Record(L"Reserved9"); }
    void Reserved10() override { Record(L"Reserved10"); }
    void Reserved11() override { Record(L"Reserved11"); }
    void Reserved12() override { Record(L"Reserved12"); }
    void Reserved14() override { Record(L"Reserved14"); }
    void Reserved15() override { Record(L"Reserved15"); }
    void Reserved16() override { Record(L"Reserved16"); }
    void Reserved17() override { Record(L"Reserved17"); }
    void Reserved19() override { Record(L"Reserved19"); }
    void Reserved20() override { Record(L"Reserved20"); }
    void Reserved21() override { Record(L"Reserved21"); }
    void Reserved23() override { Record(L"Reserved23"); }
};

}  // namespace

// The recorder is built at the first call and later calls return the same address. It lives inside
// the library, so the pointer must not be used after the library is unloaded.
ITempotrace* GetTempotrace() {
    static Recorder recorder;
    return &recorder;
}
