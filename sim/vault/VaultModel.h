// The in-memory vault behind the stand-in's vault, folder and file objects: a tree of folders
// and files with ids, versions and local paths, each a real folder or file under the vault root.
#pragma once
#include <windows.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct VaultFolder {
    long id = 0;
    long parentId = 0;  // 0 for the root folder
    std::wstring name;
    std::wstring localPath;     // full path, no trailing backslash
    std::vector<long> fileIds;  // in the order they were added
    std::vector<long> subFolderIds;
};

struct VaultFile {
    long id = 0;
    long folderId = 0;
    std::wstring name;
    std::wstring localPath;
    long version = 1;
};

class VaultModel {
  public:
    static constexpr long kRootFolderId = 1;
    // File ids start apart from folder ids so that a mixed-up id finds nothing.
    static constexpr long kFirstFileId = 1001;

    // rootPath: an existing folder that becomes the vault's root folder (id 1).
    explicit VaultModel(const std::wstring& rootPath);

    const std::wstring& RootPath() const { return rootPath_; }

    // Seeding. Each creates the folder or writes the file on disk and answers its id, or 0 when
    // the parent is unknown, the name is empty, holds a slash or is taken in the folder (case
    // ignored), or the disk refused.
    long AddFolder(long parentId, const std::wstring& name);
    long AddFile(long folderId, const std::wstring& name, long version = 1, std::string_view content = {});

    std::optional<VaultFolder> Folder(long id) const;
    std::optional<VaultFile> File(long id) const;

    // Lookups by local path: the id, or 0 when the path names no such object. Paths are compared
    // as Windows compares them (full path, case ignored, trailing backslashes ignored).
    long FileIdAt(const std::wstring& path) const;
    long FolderIdAt(const std::wstring& path) const;
    bool IsInsideRoot(const std::wstring& path) const;

    std::wstring Name() const;
    void SetName(const std::wstring& name);
    void Version(long* major, long* minor) const;
    void SetVersion(long major, long minor);

  private:
    bool NameTaken(const VaultFolder& folder, const std::wstring& name) const;

    mutable std::mutex mutex_;
    std::wstring rootPath_;
    std::wstring name_ = L"StandInVault";
    long major_ = 34;
    long minor_ = 0;
    std::vector<VaultFolder> folders_;  // folders_[id - 1]
    std::vector<VaultFile> files_;      // files_[id - kFirstFileId]
};

// The full form of a path without trailing backslashes, as the vault compares paths; empty when
// the path cannot be made full.
std::wstring CanonicalPath(const std::wstring& path);
bool SamePath(const std::wstring& a, const std::wstring& b);

}  // namespace standin
