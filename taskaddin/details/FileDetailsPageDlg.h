// CFileDetailsPageDlg: the page of the vault client's details view of a task instance. It lists
// the instance's files: before the instance finished, the files selected at launch; after, the
// converted files with their outputs (conversion tasks), the printed files with their printers
// (print tasks) or the selected files (other tasks); each with the version the task used beside
// the latest one in the vault now, and the folder it was found in. The user's column widths are
// kept per task type in the user's registry.
//
// The details hook constructs it, creates its window as a child of the host's window and hands
// the window over. Everything is loaded once, while the window initialises; destroying the
// window stores the column widths.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "ComPtr.h"
#include "Lst.h"
#include "SetupPage.h"
#include "VListCtrl.h"
#include "vdx.h"

class FileDetailsRow;

class CFileDetailsPageDlg : public CSetupPage {
  public:
    // What a column shows.
    enum class Column { Name, Configuration, Printer, Version, FoundIn, OutputFile };

    // taskType as the instance's __type has it (1 conversion, 2 print, anything else general).
    CFileDetailsPageDlg(IVdxVault* vault, IVdxTaskInstance* task, long taskType, bool finished,
                        CWnd* parent = nullptr);
    ~CFileDetailsPageDlg() override;

    long TaskType() const { return taskType_; }
    bool Finished() const { return finished_; }
    Column ColumnAt(int column) const;
    // The images of the rows' printer and folder cells in the system's small-icon list; -1 when
    // the icon library has none.
    int PrinterImage() const { return printerImage_; }
    int FolderImage() const { return folderImage_; }

    // The registry value of this task type's column widths under kWidthsKey of HKEY_CURRENT_USER.
    static constexpr wchar_t kWidthsKey[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise\\Velmora";
    static std::wstring WidthsValueName(long taskType);

  private:
    BOOL OnInitDialog() override;
    void InsertColumns();
    void AttachImages();
    void FillRows();
    void RestoreColumnWidths();
    void SaveColumnWidths();
    LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
    void OnSize(UINT type, int cx, int cy);

    ComPtr<IVdxVault> vault_;
    ComPtr<IVdxTaskInstance> task_;
    const long taskType_;
    const bool finished_;
    VListCtrl list_;
    std::vector<Column> columns_;
    // In the order they were made; the list holds the references.
    Lst<FileDetailsRow*> rows_;
    int printerImage_ = -1;
    int folderImage_ = -1;
    // Set once the stored widths were read or found missing: a page that could not read them
    // must not store its defaults over them.
    bool widthsLoaded_ = false;
};
