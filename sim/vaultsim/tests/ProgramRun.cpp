/*
 * Runs a console program to its end and hands its merged stdout and stderr back as lines, along
 * with its exit code and process id. RunProgram fills the Outcome, and the Outcome methods then
 * search those lines by whole line, by start or by end, minding case. A run that cannot be started
 * keeps the defaults, exit code 0xFFFFFFFF and no lines, so a test that expects 0 fails on it. The
 * other functions build paths and printable text for the tests.
 */
#include "ProgramRun.h"

#include <cstdio>

#include "Handles.h"

namespace vaultsim_test {

std::string Outcome::Text() const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

bool Outcome::Has(const std::string& line) const { return Find(line) < lines.size(); }

bool Outcome::HasStartingWith(const std::string& start) const {
    for (const std::string& printed : lines)
        if (printed.rfind(start, 0) == 0) return true;
    return false;
}

bool Outcome::HasEndingWith(const std::string& end) const {
    for (const std::string& printed : lines)
        if (printed.size() >= end.size() &&
            printed.compare(printed.size() - end.size(), end.size(), end) == 0)
            return true;
    return false;
}

// A `from` at or past the end skips the loop and gives lines.size() too, which Has relies on to
// tell "not found".
std::size_t Outcome::Find(const std::string& line, std::size_t from) const {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line) return i;
    return lines.size();
}

// A file rather than a pipe: the desktop process that Wine starts on demand inherits the handles
// and would keep a pipe open. The file goes when its last handle closes.
Outcome RunProgram(const std::wstring& program, const std::wstring& arguments) {
    Outcome outcome;
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    // With 0 as the number GetTempFileNameW creates the file to reserve its name, so the open
    // below uses CREATE_ALWAYS rather than CREATE_NEW.
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"vso", 0, path)) return outcome;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    UniqueFileHandle output(CreateFileW(
        path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
        CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!output.valid()) return outcome;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    // CreateProcessW may write into the command line, so it needs a buffer of its own; the quotes
    // keep a program path with spaces one argument.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started))
        return outcome;
    outcome.processId = started.dwProcessId;
    {
        UniqueHandle process(started.hProcess), thread(started.hThread);
        WaitForSingleObject(process.get(), INFINITE);
        GetExitCodeProcess(process.get(), &outcome.exitCode);
    }
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    // The child wrote through the same file object and moved its position to the end; without the
    // rewind nothing would be read.
    SetFilePointer(output.get(), 0, nullptr, FILE_BEGIN);
    while (ReadFile(output.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    // "a\r\n\r\nb\n" gives "a", "" and "b": empty lines stay, and the last line end adds none.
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

// The last backslash is kept, so `name` may itself be a relative path such as "..\\x.dll".
std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

// The length is passed explicitly, so no terminator is counted; empty text gives length 0 and an
// empty string.
std::string Narrow(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                     nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                        nullptr, nullptr);
    return narrow;
}

std::string Hex(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

}  // namespace vaultsim_test
