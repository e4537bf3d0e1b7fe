// FileDetailsRow: one file of a task instance's list on the details page, as the page's list
// shows it. The list holds the row's reference.
#pragma once
#include <windows.h>

#include <string>

#include "VListCtrl.h"
#include "VdxManager.h"

class CFileDetailsPageDlg;

class FileDetailsRow : public VListCtrlItem {
  public:
    FileDetailsRow(const CFileDetailsPageDlg& owner, const VdxManager::File& entry);

    void GetText(int column, wchar_t* text, int size) override;
    int GetColumnImage(int column) override;

    // The cell text of the version column: "<version>/<latest>", "<version>/-" when the vault
    // did not report the latest version.
    std::wstring VersionText() const;

  private:
    std::wstring Text(int column) const;

    const CFileDetailsPageDlg& owner_;
    std::wstring name_;
    std::wstring configuration_;
    std::wstring extra_;
    DWORD version_;
    DWORD latestVersion_;
    std::wstring folder_;
    std::wstring outputFile_;
    int nameImage_;
    int outputImage_;
};

// The system image list's small icon of the name's extension (the whole name without a dot),
// asked as for a normal file that need not exist; -1 when the shell has none.
int ShellIconOf(const std::wstring& name);
