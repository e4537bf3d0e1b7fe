// A fresh folder under the temporary folder, removed with everything in it at the end.
#pragma once
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace standin {

class TempFolder {
  public:
    TempFolder() {
        wchar_t base[MAX_PATH];
        if (GetTempPathW(MAX_PATH, base) == 0) return;
        // The process id makes the name unique among test programs running side by side; the
        // counter among the folders of one program. A name left by an earlier run is skipped.
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 1000 && path_.empty(); ++attempt) {
            const std::wstring folder = std::wstring(base) + L"vlt" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                        std::to_wstring(++counter);
            if (CreateDirectoryW(folder.c_str(), nullptr)) path_ = folder;
            else if (GetLastError() != ERROR_ALREADY_EXISTS) return;
        }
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
