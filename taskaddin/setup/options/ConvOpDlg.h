// CConvOpDlg: the base of the conversion option dialogs. A format's option dialog knows its
// option keys, the VARIANT type each is stored with, the member that holds it and the value each
// takes on a reset; the base loads the members from the task values and writes them back.
//
// An option dialog is used two ways. Embedded: CAdvancedConvOpDlg creates it as a child window
// (CreateChild), its OnInitDialog loads the options and the user edits them; the frame's OK calls
// OnOK, which writes every key. Headless: without a window, LoadOptions then OnOK write the
// stored values (or the defaults of keys never stored) back, so that after a save every key of
// every format exists.
#pragma once
#include <windows.h>

#include <map>
#include <string>

#include "CString.h"
#include "ComPtr.h"
#include "Controls.h"
#include "TaskDialog.h"
#include "vdx.h"

// One option of the map: how it is stored and the member that holds it. The member is a 32-bit
// integer for VT_I4, a double for VT_R8, a 32-bit BOOL (0 or 1) for VT_BOOL and a CString for
// VT_LPWSTR (stored as VT_BSTR).
struct OptionEntry {
    VARTYPE type;
    void* member;
};

// Option key -> entry, in ordinal, case-sensitive key order, the order loads and saves walk.
using OptionMap = std::map<std::wstring, OptionEntry>;

class CConvOpDlg : public CTaskDialog {
  public:
    // The option members that a dialog loads and writes; with reset it first assigns the members
    // their reset values ("Reset All").
    virtual void GetOptionMap(OptionMap& map, bool reset) = 0;
    // Pushes the members that data exchange does not cover into the controls.
    virtual void UpdateControls() = 0;
    // After a load that read every key; no dialog needs it yet.
    virtual void AfterLoadOptions() {}

    static OptionEntry MakeOption(VARTYPE type, void* member) { return OptionEntry{type, member}; }

    // reset false: the stored values over the members (a key not stored keeps its member); a
    // failed read or conversion ends the loop with the error's message. reset true: the reset
    // values. Then, with a window, the members go into the controls.
    void LoadOptions(bool reset);
    // Validates (the STL angle) and writes every key; with a window, reads the controls first and
    // ends the dialog after. A refused value sets the error flag and writes nothing.
    void OnOK() override;
    // The dialog as a modeless child window of parent, from its own template.
    BOOL CreateChild(CWnd* parent) { return Create(GetTemplateId(), parent); }
    // Selects the first item whose data equals value; no match leaves the selection as it is.
    static void SelectComboByItemData(CComboBox& combo, DWORD value);
    void SetSecondPointer(IVdxVault5* vault) { vault_ = vault; }
    BOOL HasError() const { return error_; }
    // What the last OnOK achieved: S_OK, the failure of the write that ended it (the user was
    // shown its message), or kOptionRefused when a value was refused and nothing was written.
    HRESULT WriteResult() const { return writeResult_; }
    static constexpr HRESULT kOptionRefused = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    // What the last LoadOptions achieved: S_OK, or the failure that ended its reading (the user
    // was shown its message; the members after it in key order were not read).
    HRESULT LoadResult() const { return loadResult_; }

  protected:
    CConvOpDlg(UINT templateId, IUnknown* task, const CString& optionsText, CWnd* parent);

    // CDialog's initialisation, then the stored options; subclasses call it first.
    BOOL OnInitDialog() override;

    ComPtr<IUnknown> task_;
    CString optionsText_;
    ComPtr<IVdxVault5> vault_;
    BOOL error_ = FALSE;
    HRESULT writeResult_ = S_OK;
    HRESULT loadResult_ = S_OK;

  private:
    void ReadOption(const std::wstring& key, const OptionEntry& entry);
    void WriteOption(const std::wstring& key, const OptionEntry& entry);
    // The STL angle's check; false when the user was told that the angle is out of range.
    bool AngleAccepted(const OptionMap& map);
};
