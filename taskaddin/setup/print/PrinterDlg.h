// CPrinterDlg: the printer page of a print task: whether the task always prints on one named
// printer, lets the user pick one of a list at launch, or takes the printer of the paper size;
// and the printer of each paper size, edited in place in the list's printer cells.
#pragma once
#include <windows.h>

#include <memory>
#include <type_traits>

#include "CString.h"
#include "Controls.h"
#include "FocusEdit.h"
#include "ImageList.h"
#include "PaperSizeTable.h"
#include "SetupPage.h"
#include "VListCtrl.h"
#include "vdx.h"

class CPrinterDlg;

// One row of the paper list: a paper size and its printer, whose cell edits in place.
class PaperSizeRow : public VListCtrlItem, public FocusEditValue {
  public:
    PaperSizeRow(CPrinterDlg* page, PaperSizeId paper, const wchar_t* name)
        : page_(page), paper_(paper), paperName_(name) {}

    PaperSizeId Paper() const { return paper_; }
    const CString& PrinterName() const { return printerName_; }
    void SetPrinterName(const CString& name) { printerName_ = name; }

    void GetText(int column, wchar_t* text, int size) override;
    int GetColumnImage(int column) override { return column == 0 ? 0 : -1; }
    bool OnMouse(UINT kind, CPoint point, UINT keyFlags, int listIndex, int column, VListCtrl* list) override;

    void SetValue(FocusEdit&, const CString& text) override { printerName_ = text; }
    CString GetValue(FocusEdit&) override;
    bool IsReadOnly(FocusEdit&) override { return false; }
    bool OnKeyDown(UINT virtualKey) override;

  private:
    CPrinterDlg* page_;  // not owned
    PaperSizeId paper_;
    CString paperName_;
    CString printerName_;
    CString earlierPrinterName_;  // as it was when the running edit began
    int rowIndex_ = 0;
};

class CPrinterDlg : public CSetupPage {
  public:
    enum PrinterSelectionMode { kNamedPrinter = 0, kUserPicks = 1, kByPaperSize = 2 };

    explicit CPrinterDlg(CWnd* parent = nullptr);
    ~CPrinterDlg() override;

    // Reads the mode, the name and the list, then each paper size's printer. The first failing
    // read ends the load with its HRESULT; else the result of the last read. A stored value that
    // does not convert is raised (_com_error).
    HRESULT LoadSettings(IVdxTaskProperties* task);
    // Negative on failure: the first failing write's result. After a load that failed nothing is
    // written and the load's failure comes back: the page does not hold what is stored.
    HRESULT SaveSettings(IVdxTaskProperties* task);

    void UpdateControls();
    // Ends the running edit and starts one on the cell, when the row is in the list.
    bool MoveToRow(int row, int column);

    // For the rows' in-place edits.
    FocusEdit& Editor() { return editor_; }
    VListCtrl& PaperList() { return papers_; }

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

  private:
    struct IconDestroyer {
        void operator()(HICON icon) const {
            if (icon) DestroyIcon(icon);
        }
    };
    using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

    void CreateImages();
    void InsertColumns();
    void AddRows();
    void AddPrinters();
    HRESULT ReadValues(IVdxTaskProperties* task);
    PaperSizeRow* Row(int position) const;
    void OnModeClicked(UINT id);

    int mode_ = kNamedPrinter;
    CString printerName_;
    CString printerList_;  // one name a line, as typed
    // Declared before the editor: the rows the editor edits outlive it.
    VListCtrl papers_;
    CImageList images_;
    FocusEdit editor_;
    CComboBox printerCombo_;
    UniqueIcon icon_;
    HRESULT loadResult_ = S_OK;
};
