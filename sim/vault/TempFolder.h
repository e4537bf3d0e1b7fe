// A fresh folder under the temporary folder, removed with everything in it at the end.
#pragma once
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace standin {

class TempFolder {
  public:
    TempFolder() {
        wchar_t base[MAX_PATH];
        wchar_t unique[MAX_PATH];
        // GetTempFileNameW reserves a unique name as a file; the folder takes its place.
        if (GetTempPathW(MAX_PATH, base) == 0 || GetTempFileNameW(base, L"vlt", 0, unique) == 0) return;
        DeleteFileW(unique);
        if (CreateDirectoryW(unique, nullptr)) path_ = unique;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool created() const { return !path_.empty(); }
    const std::wstring& path() const { return path_; }

  private:
    std::wstring path_;
};

}  // namespace standin
