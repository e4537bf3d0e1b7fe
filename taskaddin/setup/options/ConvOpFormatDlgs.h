// The option dialogs of ACIS, the Vistral viewer format, IGES, Parasolid, PDF, STEP, TIFF/PSD and
// VRML. They differ only in their keys, controls and lists, so CConvOpTableDlg does the work from
// a table per format: one 32-bit member per key (an integer for VT_I4, a BOOL for VT_BOOL), check
// boxes tied by data exchange, combo boxes that hold their choices as item data. The subclasses
// add what a format does beyond that (the geometry choice of ACIS and STEP, the enabled states
// of IGES and Vistral).
#pragma once
#include <windows.h>

#include <map>
#include <span>
#include <vector>

#include "Controls.h"
#include "ConvOpDlg.h"
#include "TaskValues.h"

// One entry of an option list: its text (textId 0: the text as it stands, else the localised
// text of that id) and the value it stands for, held as the entry's item data.
struct OptionListItem {
    UINT textId;
    const wchar_t* text;
    int data;
};
using OptionList = std::span<const OptionListItem>;

// Millimeters 0 to Feets 4: the unit list of ACIS, VRML and STL.
OptionList UnitList();
// Adds the entries in list order and selects the one whose data is `selected` (none when no
// entry has it). A sorted combo box puts each entry where its text belongs.
void FillOptionCombo(CComboBox& combo, OptionList list, int selected);

// One option key of a table dialog: its value from the constructor and on "Reset All", and the
// control that shows it, if data exchange or a combo box does (keys with neither are the
// subclass's to show).
struct TableOption {
    TaskValueName key;
    int initial;
    int reset;
    int checkId = 0;
    int comboId = 0;
    OptionList list = {};
};

class CConvOpTableDlg : public CConvOpDlg {
  public:
    void GetOptionMap(OptionMap& map, bool reset) override;
    // Selects each combo box's entry by the value's item data.
    void UpdateControls() override;

  protected:
    CConvOpTableDlg(UINT templateId, const wchar_t* section, std::span<const TableOption> options,
                    IUnknown* task, const CString& optionsText, CWnd* parent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // What a format does at initialisation after its lists are filled; Lexicore's default file
    // is still "Velmora".
    virtual void InitExtras() {}

    // The member of a key of the table.
    int& Value(const TaskValueName& key);
    bool Checked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
    void Enable(int id, bool enable) { ::EnableWindow(::GetDlgItem(m_hWnd, id), enable); }

  private:
    void OnComboChanged(UINT id);

    const wchar_t* section_;
    std::span<const TableOption> options_;
    std::vector<int> values_;  // one per option, in table order; never resized (the map points in)
    std::map<int, CComboBox> combos_;
};

// ACIS and STEP: the geometry key is 0 solid and surface geometry, 1 3D curves, 2 3D curves with
// sketch entities, shown as a radio pair and the sketch check box.
class CConvOpGeometryDlg : public CConvOpTableDlg {
  public:
    void UpdateControls() override;

  protected:
    struct GeometryIds {
        int solid;
        int curves;
        int sketch;
    };
    CConvOpGeometryDlg(UINT templateId, const wchar_t* section, std::span<const TableOption> options,
                       const TaskValueName& geometryKey, GeometryIds ids, IUnknown* task,
                       const CString& optionsText, CWnd* parent);

  private:
    void OnSolid();
    void OnCurves();

    TaskValueName geometryKey_;
    GeometryIds ids_;
};

class CConvOpACISDlg : public CConvOpGeometryDlg {
  public:
    CConvOpACISDlg(IUnknown* task, const CString& optionsText, CWnd* parent);
};

class CConvOpSTEPDlg : public CConvOpGeometryDlg {
  public:
    CConvOpSTEPDlg(IUnknown* task, const CString& optionsText, CWnd* parent);
};

class CConvOpVistralDlg : public CConvOpTableDlg {
  public:
    // formatId: 10 the viewer format, 23 its web HTML form (only "Enable measure" applies).
    CConvOpVistralDlg(IUnknown* task, const CString& optionsText, CWnd* parent, long formatId);
    void UpdateControls() override;

  protected:
    void InitExtras() override;

  private:
    bool HtmlFormat() const { return formatId_ == OutputFormatVistralHtml; }
    void OnAllConfs();
    void OnLastConf();
    void OnMotionStudies();
    void OnFileProperties();
    void EnableMotionStudies();
    void EnableFileProperties();

    long formatId_;
};

class CConvOpIGESDlg : public CConvOpTableDlg {
  public:
    CConvOpIGESDlg(IUnknown* task, const CString& optionsText, CWnd* parent);
    void UpdateControls() override;

  private:
    void OnSolidSurface();
    void OnWireframe();
};

class CConvOpParasolidDlg : public CConvOpTableDlg {
  public:
    CConvOpParasolidDlg(IUnknown* task, const CString& optionsText, CWnd* parent);
};

class CConvOpPDFDlg : public CConvOpTableDlg {
  public:
    CConvOpPDFDlg(IUnknown* task, const CString& optionsText, CWnd* parent);
};

class CConvOpTifPsdDlg : public CConvOpTableDlg {
  public:
    CConvOpTifPsdDlg(IUnknown* task, const CString& optionsText, CWnd* parent);
};

class CConvOpVRMLDlg : public CConvOpTableDlg {
  public:
    CConvOpVRMLDlg(IUnknown* task, const CString& optionsText, CWnd* parent);
};
