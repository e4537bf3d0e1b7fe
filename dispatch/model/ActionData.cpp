/*
 * Adds files to the parallel lists and turns a run's positions in those lists into entries.
 * SetPositions clips one index against each list separately, and the Current functions test the
 * bounds again on reading, so a missing entry comes back as null or 0. StateActionData fills its
 * own one-file list and points its context at it.
 */
#include "ActionData.h"

void FileSelection::Append(const wchar_t* name, long fileId, bool flag, long folderId) {
    names.emplace_back(name);
    fileIds.push_back(fileId);
    flags.push_back(flag);
    folderIds.push_back(folderId);
}

namespace {

std::size_t PositionIn(std::size_t listSize, std::size_t index) {
    return index < listSize ? index : kNoPosition;
}

}  // namespace

void ActionData::SetPositions(std::size_t index) {
    if (!files) {
        namePosition = fileIdPosition = flagPosition = folderIdPosition = kNoPosition;
        return;
    }
    namePosition = PositionIn(files->names.size(), index);
    fileIdPosition = PositionIn(files->fileIds.size(), index);
    flagPosition = PositionIn(files->flags.size(), index);
    folderIdPosition = PositionIn(files->folderIds.size(), index);
}

const CString* ActionData::CurrentName() const {
    // kNoPosition is the largest size_t, so this one bounds test also covers the case of no entry.
    // The pointer returned goes into the vector and may dangle after an Append.
    if (!files || namePosition >= files->names.size()) return nullptr;
    return &files->names[namePosition];
}

long ActionData::CurrentFileId() const {
    if (!files || fileIdPosition >= files->fileIds.size()) return 0;
    return files->fileIds[fileIdPosition];
}

long ActionData::CurrentFolderEntry() const {
    if (!files || folderIdPosition >= files->folderIds.size()) return 0;
    return files->folderIds[folderIdPosition];
}

namespace {

CString FileNameOf(const wchar_t* fullPath) {
    const CString path(fullPath);
    // Without a backslash ReverseFind gives -1, so Mid starts at 0 and keeps the whole text;
    // "C:\a\b.txt" has its last one at 4, so Mid(5) gives "b.txt".
    return path.Mid(path.ReverseFind(L'\\') + 1);
}

}  // namespace

StateActionData::StateActionData(IVdxVault5* vault, HWND parentWindow, const wchar_t* fullPath, long fileId,
                                 long folderId, unsigned stateId)
    : fileName(FileNameOf(fullPath)),
      fullPath(fullPath),
      fileId(fileId),
      folderId(folderId),
      stateId(stateId) {
    files.Append(fileName, fileId, false, folderId);
    context.files = &files;
    // Has to follow both the Append and the files pointer: with either missing, every position
    // would become kNoPosition.
    context.ResetPositions();
    context.parentWindow = parentWindow;
    context.vault = vault;
    context.currentFolderId = folderId;
}
