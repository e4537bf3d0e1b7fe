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
        // GetTempFileNameW reserves a unique name as a file, which stays while the folder lives:
        // the folder beside it takes that name and ".d", so no other program (test programs run
        // side by side) can be handed the same one.
        if (GetTempPathW(MAX_PATH, base) == 0 || GetTempFileNameW(base, L"vlt", 0, unique) == 0) return;
        reserved_ = unique;
        const std::wstring folder = reserved_ + L".d";
        if (CreateDirectoryW(folder.c_str(), nullptr)) path_ = folder;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
        if (!reserved_.empty()) DeleteFileW(reserved_.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool created() const { return !path_.empty(); }
    const std::wstring& path() const { return path_; }

  private:
    std::wstring reserved_;
    std::wstring path_;
};

}  // namespace standin
