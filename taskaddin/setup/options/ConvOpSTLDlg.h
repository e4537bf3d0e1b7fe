// CConvOpSTLDlg: the options of STL output. Besides output kind, unit and quality it holds a
// custom tessellation (a deviation tolerance in percent and an angle tolerance in degrees) whose
// edits step on fixed grids through their up-down controls. The angle is the option that
// CConvOpDlg's OnOK refuses outside its range.
#pragma once
#include <windows.h>

#include "Controls.h"
#include "ConvOpDlg.h"

class CConvOpSTLDlg : public CConvOpDlg {
  public:
    CConvOpSTLDlg(IUnknown* task, const CString& optionsText, CWnd* parent);

    void GetOptionMap(OptionMap& map, bool reset) override;
    void UpdateControls() override;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

  private:
    void OnOutputAs(UINT id);
    void OnQuality(UINT id);
    void OnOneFile();
    void OnUnitChanged();
    void OnDeviationSpin(NMHDR* header, LRESULT* result);
    void OnAngleSpin(NMHDR* header, LRESULT* result);
    void EnableCustom();
    // The tolerances from the edits' leading numbers (reading never fails).
    void ReadTolerances();

    BOOL outputAs_ = 1;  // 1 binary, 0 ASCII
    INT32 unit_ = 0;
    INT32 quality_ = 1;  // 1 coarse, 2 fine, 3 custom
    BOOL dontTranslatePositive_ = 0;
    BOOL componentsIntoOneFile_ = 0;
    BOOL checkForInterferences_ = 0;
    double deviation_ = 100.0;  // percent
    double angle_ = 5.0;        // degrees
    CComboBox units_;
};
