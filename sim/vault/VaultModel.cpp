#include "VaultModel.h"
#include "Handles.h"

namespace standin {

namespace {

bool IsValidName(const std::wstring& name) {
    return !name.empty() && name.find_first_of(L"\\/") == std::wstring::npos && name != L"." && name != L"..";
}

bool WriteWholeFile(const std::wstring& path, std::string_view content) {
    UniqueFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    DWORD written = 0;
    return content.empty() ||
           (WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
            written == content.size());
}

}  // namespace

bool VaultModel::NameTaken(const VaultFolder& folder, const std::wstring& name) const {
    for (long id : folder.subFolderIds)
        if (SamePath(folders_[id - 1].name, name)) return true;
    for (long id : folder.fileIds)
        if (SamePath(files_[id - kFirstFileId].name, name)) return true;
    return false;
}

std::wstring CanonicalPath(const std::wstring& path) {
    if (path.empty()) return {};
    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return {};
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size()) return {};
    full.resize(length);
    // "C:\" keeps its backslash; every other folder is compared without one.
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    return full;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

VaultModel::VaultModel(const std::wstring& rootPath) : rootPath_(CanonicalPath(rootPath)) {
    VaultFolder root;
    root.id = kRootFolderId;
    root.localPath = rootPath_;
    std::size_t slash = rootPath_.find_last_of(L'\\');
    root.name = slash == std::wstring::npos ? rootPath_ : rootPath_.substr(slash + 1);
    folders_.push_back(root);
}

long VaultModel::AddFolder(long parentId, const std::wstring& name) {
    std::lock_guard lock(mutex_);
    if (!IsValidName(name) || parentId < 1 || parentId > static_cast<long>(folders_.size())) return 0;
    if (NameTaken(folders_[parentId - 1], name)) return 0;
    VaultFolder folder;
    folder.id = static_cast<long>(folders_.size()) + 1;
    folder.parentId = parentId;
    folder.name = name;
    folder.localPath = folders_[parentId - 1].localPath + L"\\" + name;
    if (!CreateDirectoryW(folder.localPath.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return 0;
    folders_[parentId - 1].subFolderIds.push_back(folder.id);
    folders_.push_back(folder);
    return folder.id;
}

long VaultModel::AddFile(long folderId, const std::wstring& name, long version, std::string_view content) {
    std::lock_guard lock(mutex_);
    if (!IsValidName(name) || folderId < 1 || folderId > static_cast<long>(folders_.size())) return 0;
    if (NameTaken(folders_[folderId - 1], name)) return 0;
    VaultFile file;
    file.id = kFirstFileId + static_cast<long>(files_.size());
    file.folderId = folderId;
    file.name = name;
    file.localPath = folders_[folderId - 1].localPath + L"\\" + name;
    file.version = version;
    if (!WriteWholeFile(file.localPath, content)) return 0;
    folders_[folderId - 1].fileIds.push_back(file.id);
    files_.push_back(file);
    return file.id;
}

std::optional<VaultFolder> VaultModel::Folder(long id) const {
    std::lock_guard lock(mutex_);
    if (id < 1 || id > static_cast<long>(folders_.size())) return std::nullopt;
    return folders_[id - 1];
}

std::optional<VaultFile> VaultModel::File(long id) const {
    std::lock_guard lock(mutex_);
    if (id < kFirstFileId || id - kFirstFileId >= static_cast<long>(files_.size())) return std::nullopt;
    return files_[id - kFirstFileId];
}

long VaultModel::FileIdAt(const std::wstring& path) const {
    std::wstring full = CanonicalPath(path);
    std::lock_guard lock(mutex_);
    for (const VaultFile& file : files_)
        if (SamePath(file.localPath, full)) return file.id;
    return 0;
}

long VaultModel::FolderIdAt(const std::wstring& path) const {
    std::wstring full = CanonicalPath(path);
    std::lock_guard lock(mutex_);
    for (const VaultFolder& folder : folders_)
        if (SamePath(folder.localPath, full)) return folder.id;
    return 0;
}

bool VaultModel::IsInsideRoot(const std::wstring& path) const {
    std::wstring full = CanonicalPath(path);
    if (full.size() < rootPath_.size()) return false;
    if (!SamePath(full.substr(0, rootPath_.size()), rootPath_)) return false;
    return full.size() == rootPath_.size() || full[rootPath_.size()] == L'\\';
}

std::wstring VaultModel::Name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void VaultModel::SetName(const std::wstring& name) {
    std::lock_guard lock(mutex_);
    name_ = name;
}

void VaultModel::Version(long* major, long* minor) const {
    std::lock_guard lock(mutex_);
    *major = major_;
    *minor = minor_;
}

void VaultModel::SetVersion(long major, long minor) {
    std::lock_guard lock(mutex_);
    major_ = major;
    minor_ = minor;
}

}  // namespace standin
