/*
 * Keeps a byte copy of an installed string file from construction to destruction, so that Change
 * can write new texts into the file and the destructor can put the copy back; if the copy is
 * empty, Change answers false and the destructor writes nothing.
 */
#include "ChangedStringFile.h"

#include <windows.h>

#include <fstream>
#include <iterator>

namespace standin {

namespace {

constexpr wchar_t kClientKey[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise";

std::wstring StringFileFolder() {
    wchar_t folder[MAX_PATH] = {};
    // RegGetValueW counts in bytes: 520 for 260 characters.
    DWORD size = sizeof(folder);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kClientKey, L"LanFileDir", RRF_RT_REG_SZ | KEY_WOW64_64KEY, nullptr,
                     folder, &size) != ERROR_SUCCESS)
        return std::wstring();
    return folder;
}

}  // namespace

ChangedStringFile::ChangedStringFile(const wchar_t* file) {
    const std::wstring folder = StringFileFolder();
    if (folder.empty()) return;
    // No separator is added, so the folder value must end in a backslash.
    path_ = folder + file + L".GB.ini";
    // Binary here and in the destructor, so that line ends are not translated.
    std::ifstream in(path_.c_str(), std::ios::binary);
    original_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ChangedStringFile::~ChangedStringFile() {
    if (original_.empty()) return;
    std::ofstream out(path_.c_str(), std::ios::binary | std::ios::trunc);
    out << original_;
}

bool ChangedStringFile::Change(const wchar_t* section, int id, const std::wstring& text) {
    return !original_.empty() &&
           WritePrivateProfileStringW(section, std::to_wstring(id).c_str(), text.c_str(), path_.c_str());
}

}  // namespace standin
