// The print launch dialog: the user's printer, paper, orientation, scale, copies and version of
// references, and the files ticked in the vault client's file-reference tree, on its tab "Files";
// the launch-time margins page on a tab "Margins" when the task's setup leaves margins, header or
// footer to the user. On "Print" it writes the choices into the task instance and replaces the
// command's items by one record per ticked row.
//
// The dialog is the tree control's IFileRefCmd (vdx.idl): the control asks it for the columns,
// for the rows (a refresh runs the vault's listing, PrintUIListing.cpp) and for their children.
// Its own reference count is no count: the control is released before the dialog goes.
#pragma once
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "Controls.h"
#include "DllDlg.h"
#include "FileInfo.h"
#include "ImageListXP.h"
#include "PrintUIMarginsDlg.h"
#include "SafeArray.h"
#include "SizeGrip.h"
#include "TaskInstanceValues.h"
#include "vdx.h"

// Runs the dialog over the command's items (show false: applies the stored defaults without
// showing it, unless they do not pass its checks). True when it ended with OK: the item array
// then holds the ticked files and the task instance the user's choices.
bool ShowPrintDialog(IVdxVault5* vault, VdxCmd* cmd, SAFEARRAY** items, bool show);

// The last-write time of a local file as an OLE date in local time, rounded down to an even
// second: E_VDX_FILE_NOT_FOUND or E_VDX_FILE_SHARE_ERROR when it cannot be found, E_FAIL when
// its time has no such date (before 1970, or beyond the C runtime's range).
HRESULT GetLocalFileDate(const std::wstring& path, DATE* date);

class PrintUIDlg : public CDllDlg, public IFileRefCmd {
  public:
    PrintUIDlg(IVdxVault5* vault, VdxCmd* cmd, SAFEARRAY** items, bool show, CWnd* parent);
    ~PrintUIDlg() override;

    // IFileRefCmd
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    STDMETHODIMP GetColumnTypes(SAFEARRAY** columns, SAFEARRAY** shown, long* flags) override;
    STDMETHODIMP Notify(long, long) override { return S_OK; }
    STDMETHODIMP Refresh(long, IUnknown** position) override;
    STDMETHODIMP GetChildItems(long, IUnknown* position, IFileRefItem** item) override;
    STDMETHODIMP GetContextMenu(long, long*) override { return E_NOTIMPL; }
    STDMETHODIMP OnContextCommand(long) override { return E_NOTIMPL; }
    STDMETHODIMP GetCmdString(long id, BSTR* text) override;
    STDMETHODIMP OnDoubleClick(IFileRefItem*) override { return E_NOTIMPL; }

    // Counts the ticked rows times the copies into the total line.
    void UpdateTotal();
    // The first row of the file with that configuration (case ignored), or null.
    RefPtr<FileInfo> FindFileRow(long fileId, const std::wstring& configuration) const;

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;

  private:
    void InitControls();
    void CreateTreeControl();
    void AnchorControls();
    void CreateMarginsPage();
    void CreateSizeGrip();
    void PlaceMarginsPage();
    void PlaceTreeWindow();
    void ShowTab(int tab);
    void LoadFromTaskInstance();
    void SelectPrinterForPaperSize();
    void SaveToTaskInstance(CDataExchange* dx);
    void WriteValue(CDataExchange* dx, const wchar_t* name, const _variant_t& value, int control);
    bool WriteCommandItems();
    long SelectedCount() const;
    long TaskInt(const wchar_t* name, long defaultValue) const { return ReadTaskInt(name, task_, defaultValue); }

    // The listing (PrintUIListing.cpp).
    HRESULT ListReferences(SafeArray<VdxListRow>& rows, SafeArray<VdxListColumn>& columns);
    void BuildRows(SafeArray<VdxListRow>& rows, SafeArray<VdxListColumn>& columns, FileRows& built,
                   FileRows& topLevel);

    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnTabChanged(NMHDR* header, LRESULT* result);
    void OnReferenceVersion();
    LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);

    CTabCtrl tabs_;
    CComboBoxEx printers_;
    CComboBoxEx papers_;
    CEdit scale_;
    ComPtr<IXRefTreeListCtrl> tree_;
    HWND treeWindow_ = nullptr;
    SAFEARRAY** items_;
    PrintUIMarginsDlg marginsPage_;
    VdxCmd* cmd_;
    ComPtr<IVdxTaskInstance> task_;
    ImageListXP images_;
    bool marginsTab_ = false;
    FileRows fileRows_;
    std::set<long> selectedFileIds_;
    std::set<long> selectedFolderIds_;
    bool show_;
    SizeGrip sizeGrip_;
    RECT treeMargins_{};  // the tree window's distances to the tab control's client edges
    std::vector<HICON> icons_;  // of the buttons and the caption, which do not own them
};
