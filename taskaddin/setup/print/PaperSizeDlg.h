// CPaperSizeDlg: the paper size, scale and orientation page of a print task: whether the
// drawing's own page setup wins, the default paper size, scale and orientation, and whether the
// user may change each of them when the task is launched.
#pragma once
#include <windows.h>

#include "Controls.h"
#include "SetupPage.h"
#include "vdx.h"

class CPaperSizeDlg : public CSetupPage {
  public:
    explicit CPaperSizeDlg(CWnd* parent = nullptr);

    // Every value is read; one whose read fails keeps the page's default. The first failing
    // read's HRESULT, else that of the last read. A stored value that does not convert to the
    // value's type is raised (_com_error).
    HRESULT LoadSettings(IVdxTaskProperties* task);
    // Negative on failure: the first failing write's result. After a load that failed nothing is
    // written and the load's failure comes back: the page does not hold what is stored.
    HRESULT SaveSettings(IVdxTaskProperties* task);

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

  private:
    HRESULT ReadValues(IVdxTaskProperties* task);
    void SelectPaper(long paperId);
    void EnableScaleValue(bool enable);
    void OnPortrait() { orientation_ = 0; }
    void OnLandscape() { orientation_ = 1; }
    void OnScaleFit() { EnableScaleValue(false); }
    void OnScaleSet() { EnableScaleValue(true); }
    LRESULT OnPaint(WPARAM, LPARAM);

    int useDrawingSettings_ = 1;
    CComboBox paperCombo_;
    int userSizeChange_ = 1;
    int orientation_ = 1;  // 0 portrait, 1 landscape
    int userOrientationChange_ = 1;
    int userScaleChange_ = 1;
    int scaleMode_ = 0;  // 0 scale to fit, 1 the scale value
    int scaleValue_ = 100;
    // Set by the load: the next paint enables the scale value's controls by the scale mode.
    bool enablePending_ = false;
    HRESULT loadResult_ = S_OK;
};
