// Writes the scenario folders the benchmarks load: scenario.ini in UTF-8 and files\ with the
// one content file that every vault file is made from.
#pragma once
#include <windows.h>

#include <string>

namespace bench {

inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    return ok;
}

// "F00042": the name of the n-th generated file, sortable.
inline std::string Numbered(const char* prefix, long n) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%05ld", prefix, n);
    return name;
}

// The folder gets scenario.ini with `ini` and files\<content name> with `content`.
inline bool WriteScenario(const std::wstring& folder, const std::string& ini, const std::wstring& contentName,
                          const std::string& content) {
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\files").c_str(), nullptr);
    return WriteBytes(folder + L"\\scenario.ini", ini) && WriteBytes(folder + L"\\files\\" + contentName, content);
}

// `count` parts in folders of 100 files each ("Parts\G003\F00342.fhdprt"), every one with a card
// value and a reference to the file before it; with `referencesInFolder` only to one in its own
// folder, so that a part's tree of references stays as deep as a folder holds files, whatever
// the count (a chain over all parts makes the trees of n parts n(n+1)/2 files).
inline std::string PartFiles(long count, const char* contentName, bool referencesInFolder = false) {
    std::string ini;
    for (long n = 1; n <= count; ++n) {
        const std::string path = "Parts\\" + Numbered("G", n / 100) + "\\" + Numbered("F", n) + ".fhdprt";
        ini += "[file " + path + "]\nfrom = " + contentName + "\ncard Description = Part " + std::to_string(n) + "\n";
        if (n > 1 && (!referencesInFolder || n % 100 != 0))
            ini += "reference = Parts\\" + Numbered("G", (n - 1) / 100) + "\\" + Numbered("F", n - 1) + ".fhdprt\n";
    }
    return ini;
}

inline std::string PartPath(long n) {
    return "Parts\\" + Numbered("G", n / 100) + "\\" + Numbered("F", n) + ".fhdprt";
}

}  // namespace bench
