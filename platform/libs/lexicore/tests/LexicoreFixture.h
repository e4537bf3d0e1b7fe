// A string-file folder of the tests' own: a temporary folder that Lexicore is pointed at, with
// the string files a test writes into it.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "Lexicore.h"

namespace lexicore_tests {

constexpr wchar_t kLanguage[] = L"GB";

class StringFolder {
  public:
    StringFolder() {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"lexicore-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount64());
        CreateDirectoryW(folder_.c_str(), nullptr);
        gvInitStrDll(L"FERNHOLD", L"FERNHOLD QDV", kLanguage, folder_.c_str());
    }
    ~StringFolder() {
        for (const std::wstring& file : written_) DeleteFileW(file.c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    StringFolder(const StringFolder&) = delete;
    StringFolder& operator=(const StringFolder&) = delete;

    // Writes "<folder>\<name>.GB.ini" with the (ASCII) content.
    void Write(const std::wstring& name, const std::string& content) {
        std::wstring path = folder_ + L"\\" + name + L"." + kLanguage + L".ini";
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
        written_.push_back(path);
    }
    const std::wstring& Path() const { return folder_; }

  private:
    std::wstring folder_;
    std::vector<std::wstring> written_;
};

}  // namespace lexicore_tests
