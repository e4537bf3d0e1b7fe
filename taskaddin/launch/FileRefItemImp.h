// The rows and positions that the print launch dialog hands the vault client's file-reference
// tree control (vdx.idl tells how the control uses them).
//
// FileRefItemImp stands for one FileInfo row and answers the control's questions about it; a
// new one is made for every row the control asks for. PrintUIPos walks a copy of a list of rows
// forward; the control gets it as an opaque IUnknown and hands it back for the next row. Both
// count their references with RefObj's one count and keep their rows alive.
#pragma once
#include <windows.h>

#include "FileInfo.h"
#include "RefObj.h"
#include "vdx.h"

class PrintUIDlg;

// Asked for by QueryInterface, a position answers itself: how the callbacks know their own.
extern const IID IID_PrintUIPos;

class PrintUIPos : public RefObj, public IUnknown {
  public:
    explicit PrintUIPos(const FileRows& rows);

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return RefObj::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return RefObj::Release(); }

    // The row under the cursor, the cursor moved on; null at the end.
    RefPtr<FileInfo> Next();

  private:
    FileRows rows_;
    FileRows::Node* cursor_;
};

// A new position over the rows, with one reference for the caller; E_POINTER for a null out.
HRESULT MakePosition(const FileRows& rows, IUnknown** position);
// The next row of a position as a new row object of the dialog: S_FALSE at the end,
// E_INVALIDARG without a position or out pointer, the query's failure for a foreign position.
HRESULT NextRowOfPosition(PrintUIDlg* dialog, IUnknown* position, IFileRefItem** item);

class FileRefItemImp : public RefObj,
                       public IFileRefItem,
                       public IFileRefItem2,
                       public IFileRefItem3,
                       public IFileRefItemIcon {
  public:
    // dialog may be null: ticks then update no total.
    FileRefItemImp(FileInfo* row, PrintUIDlg* dialog) : row_(row), dialog_(dialog) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return RefObj::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return RefObj::Release(); }

    // IFileRefItem
    STDMETHODIMP GetReferences(long, long, IUnknown** position) override;
    STDMETHODIMP GetNextReference(long, long, IUnknown* position, IFileRefItem** item) override;
    STDMETHODIMP GetContainedItems(long, long, IUnknown** position) override;
    STDMETHODIMP GetNextContainedItem(long, long, IUnknown* position, long* expandable,
                                      IFileRefItem** item) override;
    STDMETHODIMP GetStatus(long, long* kind, long* state, BSTR* text) override;
    STDMETHODIMP GetTitle(long, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetName(long, BSTR* name) override;
    STDMETHODIMP GetDescription(long, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetRevision(long, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFolder(long, BSTR* folder) override;
    STDMETHODIMP GetColumnValue(long, long, long columnType, long* value, long* present) override;
    STDMETHODIMP SetColumnValue(long, long, long, long columnType, long value) override;
    STDMETHODIMP GetVersion(long kind, long* version) override;
    STDMETHODIMP GetFileId(long*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFolderId(long*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStateName(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetKey(BSTR* key) override;
    STDMETHODIMP GetToolTip(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP OnCommand(long) override { return E_NOTIMPL; }
    // IFileRefItem2
    STDMETHODIMP GetDrawings(long, long, IUnknown** position) override;
    STDMETHODIMP GetNextDrawing(long, long, IUnknown* position, IFileRefItem** item) override;
    // IFileRefItem3
    STDMETHODIMP GetProperty(long kind, long, VARIANT* value) override;
    STDMETHODIMP SetProperty(long, VARIANT) override { return E_NOTIMPL; }
    // IFileRefItemIcon
    STDMETHODIMP GetIcon(VARIANT* icon) override;

    // The tick column, and what SetColumnValue answers.
    static constexpr long kTickColumn = 27;
    static constexpr HRESULT kValueSet = 0x00040201;

  private:
    RefPtr<FileInfo> row_;
    PrintUIDlg* dialog_;  // not counted: the dialog outlives the control that holds the rows
};
