/*
 * Appends lines to a record file, each prefixed with the program's file name and process id so
 * that the lines of several processes can be told apart. Record writes to the path given to
 * SetRecordFile and does nothing while that is empty; AppendRecord takes any path. A failure to
 * open or write is not reported, so callers carry on without the record.
 */
#include "RunLog.h"

#include <windows.h>

#include "Win32.h"

namespace ferncad {

namespace {

std::wstring& RecordFile() {
    static std::wstring path;
    return path;
}

std::string ToUtf8(const std::wstring& text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

}  // namespace

void SetRecordFile(const std::wstring& path) { RecordFile() = path; }

void Record(const std::wstring& line) {
    if (!RecordFile().empty()) AppendRecord(RecordFile(), line);
}

void AppendRecord(const std::wstring& path, const std::wstring& line) {
    std::wstring text =
        FileNameOf(ProgramPath()) + L" " + std::to_wstring(GetCurrentProcessId()) + L": " + line + L"\n";
    std::string utf8 = ToUtf8(text);
    // Opening with FILE_APPEND_DATA alone makes the write land at the current end of the file,
    // even when another process has appended since the open.
    UniqueHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.Get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace ferncad
