// FileInfo: one row of the print launch dialog's file-reference tree, a file in one of its
// configurations as the vault's listing gave it, with the rows hung under it. Rows are counted:
// the dialog's lists, a parent's lists, positions and the tree control's row objects all hold
// them, so a row of an earlier listing stays valid while the control still shows it.
#pragma once
#include <string>

#include "Lst.h"
#include "RefObj.h"

class FileInfo;
using FileRows = Lst<RefPtr<FileInfo>>;

class FileInfo : public RefObj {
  public:
    // Bit 0 of the listing flags: a drawing of its parent.
    static constexpr long kDrawingFlag = 1;

    long fileId = 0;
    long folderId = 0;
    std::wstring name;
    std::wstring configuration;  // empty for none
    std::wstring folderPath;     // the folder that holds the file, without a trailing "\"
    long attachedVersion = 0;    // the version written into the command's record
    long version = 0;
    bool selected = true;  // the tick
    long state = 0;        // 2 for a file the CAD application does not open
    std::wstring statusText;
    long listingFlags = 0;
    FileRows references;  // children without the drawing flag
    FileRows drawings;    // children with it

    bool IsUnsupported() const { return !statusText.empty(); }
};

// Drops every element of the list.
inline void EmptyRows(FileRows& rows) {
    while (rows.Head()) rows.RemoveHead();
}
