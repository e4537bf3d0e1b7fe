// Writes down how it was started, for the shell command's tests.
// Usage: dispatch_args_recorder.exe <record file> [arguments...]
// The record file (UTF-16, each entry ended by a line feed) holds the command line as the program
// got it, then each argument after the record file's name as Windows splits the command line.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <memory>
#include <string>

namespace {

struct LocalFreer {
    void operator()(wchar_t** memory) const { LocalFree(memory); }
};

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

}  // namespace

int main() {
    int count = 0;
    std::unique_ptr<wchar_t*, LocalFreer> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!arguments || count < 2) return 2;
    std::wstring record = std::wstring(GetCommandLineW()) + L"\n";
    for (int i = 2; i < count; ++i) record += std::wstring(arguments.get()[i]) + L"\n";

    HANDLE opened = CreateFileW(arguments.get()[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return 3;
    std::unique_ptr<void, HandleCloser> file(opened);
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(record.size() * sizeof(wchar_t));
    return WriteFile(file.get(), record.data(), size, &written, nullptr) && written == size ? 0 : 4;
}
