/*
 * Turns one file entry of a task instance into the texts and icon indices of a list row. The
 * constructor splits the path, settles the version and asks the shell for icons, so the later cell
 * queries mostly return stored values. Each query passes its column number through the owning
 * page's ColumnAt, because the same number means different things per task type. The row keeps a
 * reference to the page, which must therefore outlive it.
 */
#include "FileDetailsRow.h"

#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "FileDetailsPageDlg.h"
#include "TaskValues.h"

namespace {

constexpr DWORD kNoVersion = static_cast<DWORD>(-1);
constexpr int kCellText = 260;

// The text after the last backslash, and the text before it.
std::wstring AfterLastBackslash(const std::wstring& path) {
    const std::size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
// "C:\Jobs\a.prt" gives "C:\Jobs"; a path without a backslash gives an empty folder, while
// AfterLastBackslash returns it whole.
std::wstring BeforeLastBackslash(const std::wstring& path) {
    const std::size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

int ShellIconOf(const std::wstring& name) {
    const std::size_t dot = name.rfind(L'.');
    const std::wstring asked = dot == std::wstring::npos ? name : name.substr(dot);
    SHFILEINFOW info{};
    // SHGFI_USEFILEATTRIBUTES makes the shell go by the extension and the attributes passed,
    // without touching the disk.
    if (!SHGetFileInfoW(asked.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                        SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        return -1;
    return info.iIcon;
}

FileDetailsRow::FileDetailsRow(const CFileDetailsPageDlg& owner, const VdxManager::File& entry)
    : owner_(owner),
      name_(AfterLastBackslash(entry.path)),
      configuration_(entry.configuration),
      extra_(entry.extra),
      version_(static_cast<DWORD>(entry.version)),
      latestVersion_(static_cast<DWORD>(entry.latestVersion)),
      folder_(BeforeLastBackslash(entry.path)),
      outputFile_(owner.TaskType() == TaskTypeConversion ? entry.extra : std::wstring()) {
    // An entry that names no version was taken in the version that was latest.
    if (version_ == 0 || version_ == kNoVersion) version_ = latestVersion_;
    // Looked up after name_ and outputFile_ are set, and kept, so that drawing a cell does not ask
    // the shell again.
    nameImage_ = ShellIconOf(name_);
    outputImage_ = outputFile_.empty() ? -1 : ShellIconOf(outputFile_);
}

// Version 3 with latest 5 gives "3/5". An entry with version 0 has already taken the latest in the
// constructor and gives "5/5", or "-/-" if that is unknown too.
std::wstring FileDetailsRow::VersionText() const {
    // Neither the entry nor the vault knows the version: a number would be made up.
    if (version_ == kNoVersion) return L"-/-";
    // Two 32-bit numbers, the slash and the final NUL need at most 24 characters.
    wchar_t text[32] = {};
    if (latestVersion_ == kNoVersion)
        swprintf(text, std::size(text), L"%d/-", static_cast<int>(version_));
    else
        swprintf(text, std::size(text), L"%d/%d", static_cast<int>(version_), static_cast<int>(latestVersion_));
    return text;
}

std::wstring FileDetailsRow::Text(int column) const {
    switch (owner_.ColumnAt(column)) {
        case CFileDetailsPageDlg::Column::Name:
            return name_;
        case CFileDetailsPageDlg::Column::Configuration:
            return configuration_;
        case CFileDetailsPageDlg::Column::Printer:
            return extra_;
        case CFileDetailsPageDlg::Column::Version:
            return VersionText();
        case CFileDetailsPageDlg::Column::FoundIn:
            return folder_;
        case CFileDetailsPageDlg::Column::OutputFile:
            return outputFile_;
    }
    return std::wstring();
}

void FileDetailsRow::GetText(int column, wchar_t* text, int size) {
    if (!text || size <= 0) return;
    // At most 259 characters, as the list's own cell buffers hold.
    lstrcpynW(text, Text(column).c_str(), std::min(size, kCellText));
}

int FileDetailsRow::GetColumnImage(int column) {
    switch (owner_.ColumnAt(column)) {
        case CFileDetailsPageDlg::Column::Name:
            return nameImage_;
        case CFileDetailsPageDlg::Column::Printer:
            return extra_.empty() ? -1 : owner_.PrinterImage();
        // A finished task that is neither conversion nor print shows no folder icon; the same task
        // shows it before finishing.
        case CFileDetailsPageDlg::Column::FoundIn: {
            const long type = owner_.TaskType();
            const bool listedType = type == TaskTypeConversion || type == TaskTypePrint;
            return owner_.Finished() && !listedType ? -1 : owner_.FolderImage();
        }
        case CFileDetailsPageDlg::Column::OutputFile:
            return outputImage_;
        default:
            return -1;
    }
}
