/*
 * Steers the recorder through environment variables of the test's own process and reads back what
 * it wrote. The constructor sets up the file and the variables, the setters flip a switch by
 * setting "0" or removing the variable, and the destructor undoes it all. Since the environment is
 * shared by the process, two such objects must not be alive at once.
 */
#include "TempotraceLog.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testwin {

namespace {

void UnsetSwitches() {
    SetEnvironmentVariableW(L"TEMPOTRACE_ENABLED", nullptr);
    SetEnvironmentVariableW(L"TEMPOTRACE_WATCHED", nullptr);
}

}  // namespace

TempotraceLog::TempotraceLog() {
    UnsetSwitches();
    wchar_t folder[MAX_PATH];
    wchar_t file[MAX_PATH];
    // The 0 makes GetTempFileNameW create the file, so it exists, empty, before the first record.
    // On failure path_ stays empty and Created answers false.
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"tmt", 0, file) == 0) return;
    path_ = file;
    SetEnvironmentVariableW(L"TEMPOTRACE_LOG", path_.c_str());
}

TempotraceLog::~TempotraceLog() {
    SetEnvironmentVariableW(L"TEMPOTRACE_LOG", nullptr);
    UnsetSwitches();
    if (!path_.empty()) DeleteFileW(path_.c_str());
}

void TempotraceLog::SetEnabled(bool enabled) {
    SetEnvironmentVariableW(L"TEMPOTRACE_ENABLED", enabled ? nullptr : L"0");
}

void TempotraceLog::SetWatched(bool watched) {
    SetEnvironmentVariableW(L"TEMPOTRACE_WATCHED", watched ? nullptr : L"0");
}

std::vector<std::wstring> TempotraceLog::Lines() const {
    std::ifstream file(std::filesystem::path(path_), std::ios::binary);
    const std::string utf8((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The byte count is room enough, as UTF-8 never takes fewer bytes than UTF-16 takes units.
    std::wstring text(utf8.size(), L'\0');
    text.resize(static_cast<std::size_t>(MultiByteToWideChar(
        CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), static_cast<int>(text.size()))));
    std::vector<std::wstring> lines;
    std::wistringstream stream(text);
    for (std::wstring line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

}  // namespace testwin
