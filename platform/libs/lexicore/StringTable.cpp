/*
 * Looks up a text by id in the string files of one language and folder, both kept with a stack of
 * default files in process-wide settings behind one lock. A lookup builds its path from the
 * settings and reads the file anew; TSS_internal falls back to the caller's default text when
 * nothing is found. gvInitStrDll has to name a language and a folder before a lookup can succeed.
 */
#include "StringTable.h"

#include <windows.h>

#include <mutex>
#include <vector>

#include "Lexicore.h"
#include "StringFile.h"

namespace lexicore {
namespace {

struct Settings {
    std::mutex lock;
    std::wstring language;
    std::wstring folder;
    std::vector<std::wstring> defaultFiles;
};

Settings& TheSettings() {
    static Settings settings;
    return settings;
}

std::wstring OrEmpty(const wchar_t* text) { return text ? text : L""; }

}  // namespace

std::optional<std::wstring> LookUpText(const std::wstring& file, const std::wstring& section, int id) {
    std::wstring path;
    {
        Settings& settings = TheSettings();
        std::lock_guard<std::mutex> guard(settings.lock);
        std::wstring name = file;
        // An empty name on top is not skipped: after pushing null over "Dialogs" the lookup ends
        // with nothing.
        if (name.empty() && !settings.defaultFiles.empty()) name = settings.defaultFiles.back();
        if (name.empty() || settings.language.empty() || settings.folder.empty()) return std::nullopt;
        path = stringfile::StringFilePath(settings.folder, settings.language, name);
    }
    // The lock is already released here, so reading the file does not hold up other threads.
    return stringfile::ReadStringFileText(path, id, section);
}

}  // namespace lexicore

using lexicore::OrEmpty;
using lexicore::TheSettings;

const wchar_t* TSS_internal(int id, const wchar_t* section, const wchar_t* file, const wchar_t* defaultText) {
    // One buffer per thread: the returned pointer holds until this thread's next call.
    thread_local std::wstring text;
    std::optional<std::wstring> found = lexicore::LookUpText(OrEmpty(file), OrEmpty(section), id);
    text = found ? *found : OrEmpty(defaultText);
    return text.c_str();
}

void gvPushDefaultFile(const wchar_t* file) {
    auto& settings = TheSettings();
    std::lock_guard<std::mutex> guard(settings.lock);
    settings.defaultFiles.push_back(OrEmpty(file));
}

void gvPopDefaultFile() {
    auto& settings = TheSettings();
    std::lock_guard<std::mutex> guard(settings.lock);
    if (!settings.defaultFiles.empty()) settings.defaultFiles.pop_back();
}

void gvInitStrDll(const wchar_t*, const wchar_t*, const wchar_t* language, const wchar_t* folder, const wchar_t*) {
    auto& settings = TheSettings();
    std::lock_guard<std::mutex> guard(settings.lock);
    settings.language = OrEmpty(language);
    settings.folder = OrEmpty(folder);
}
