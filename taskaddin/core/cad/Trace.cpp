#include "Trace.h"

#include <share.h>
#include <stdio.h>
#include <windows.h>

#include <memory>
#include <mutex>
#include <optional>

#include "Registry.h"

namespace {

constexpr const wchar_t* kVelmoraMachineKey =
    L"Software\\Fernhold\\Applications\\Quillvault Enterprise\\Velmora";
constexpr const wchar_t* kTracePathValue = L"FHManagerTrace";

// Read once per process; the run thread and the watchdog thread may race for the first read.
struct TraceSettings {
    std::mutex mutex;
    std::optional<CString> path;
    std::optional<CString> programName;
};

TraceSettings& Settings() {
    static TraceSettings settings;
    return settings;
}

// Our own threads take turns at the file, so that the watchdog and the run never drop each
// other's lines; only another process can make a line fail.
std::mutex& FileMutex() {
    static std::mutex mutex;
    return mutex;
}

CString ReadTracePath() {
    Registry key;
    CString path;
    if (!key.Open(HKEY_LOCAL_MACHINE, kVelmoraMachineKey, KEY_READ, false) ||
        !key.GetString(kTracePathValue, path))
        return CString();
    return path;
}

CString ReadProgramName() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0) return CString();
    const wchar_t* name = path;
    for (const wchar_t* at = path; *at; ++at) {
        if (*at == L'\\' || *at == L'/') name = at + 1;
    }
    return CString(name);
}

CString ProgramName() {
    TraceSettings& settings = Settings();
    std::lock_guard lock(settings.mutex);
    if (!settings.programName) settings.programName = ReadProgramName();
    return *settings.programName;
}

CString TimeStamp() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    CString stamp;
    stamp.Format(L"[%04d-%02d-%02d %02d:%02d:%02d] ", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                 now.wSecond);
    return stamp;
}

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

void AppendToFile(const CString& path, const CString& line) {
    std::lock_guard lock(FileMutex());
    // Binary: the line feed stays one code unit and nothing is converted.
    std::unique_ptr<FILE, FileCloser> file(_wfsopen(path, L"ab", _SH_DENYWR));
    if (!file) return;
    fwrite(line.GetString(), sizeof(wchar_t), static_cast<size_t>(line.GetLength()), file.get());
}

}  // namespace

CString GetTracePath() {
    TraceSettings& settings = Settings();
    std::lock_guard lock(settings.mutex);
    if (!settings.path) settings.path = ReadTracePath();
    return *settings.path;
}

void vTraceLine(const wchar_t* format, va_list args) {
    // The trace only watches: a line that cannot be made (out of memory) is dropped like one
    // that cannot be written.
    try {
        const CString path = GetTracePath();
        if (path.IsEmpty()) return;
        CString message;
        message.FormatV(format, args);
        CString line = TimeStamp();
        line += ProgramName();
        line += L'\t';
        line += message;
        line += L'\t';
        line += L'\n';
        AppendToFile(path, line);
    } catch (...) {
    }
}

void TraceLine(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    vTraceLine(format, args);
    va_end(args);
}

namespace trace_testing {

void ResetTraceSettings() {
    TraceSettings& settings = Settings();
    std::lock_guard lock(settings.mutex);
    settings.path.reset();
    settings.programName.reset();
}

}  // namespace trace_testing
