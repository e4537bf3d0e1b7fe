// CConvOpDWG_DXFDlg: the options of DXF and DWG output: the export settings, a custom map file
// (a path with "<VaultPath>") and the export of sheet-metal flat patterns.
//
// The sheet-metal entity check boxes are also stored as one bit mask, SheetMetalOptions, that the
// macro hands to the CAD application's flat-pattern export; it is computed from the check boxes at
// every save and never read back into them. The sheet-metal part of the dialog is a group that the
// user expands and collapses by the icon of its header; it starts collapsed, and the dialog (and
// the frame around it) grows and shrinks with it.
//
// Alt+V opens the map file's placeholder menu, as button ">" does, while "Enable Map file" is
// checked. It is the dialog's own shortcut (its PreTranslateMessage), not a hot key: plain V types
// V in the dialog's edits and in every other window.
#pragma once
#include <windows.h>

#include <vector>

#include "CString.h"
#include "Controls.h"
#include "ConvOpDlg.h"
#include "Gdi.h"
#include "Glimpane.h"
#include "IconStatic.h"
#include "IconsManager.h"

class CConvOpDWG_DXFDlg : public CConvOpDlg, public BlobCallback {
  public:
    CConvOpDWG_DXFDlg(IUnknown* task, const CString& optionsText, CWnd* parent);

    void GetOptionMap(OptionMap& map, bool reset) override;
    void UpdateControls() override {}
    void mvOnBlobTextChanged(Blob& blob) override;
    // Refuses, with a message, a dialog in which no enabled entity check box is checked.
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // What choosing "Vault Root Folder Path" in the placeholder menu does: "<VaultPath>" replaces
    // the selection of the map-file path (undoable).
    void InsertVaultPath();

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

  private:
    // The sheet-metal mask of the entity members as they are now.
    INT32 SheetMetalMask() const;
    void OnGeometryClicked();
    void OnMapFileClicked();
    void OnMergingClicked();
    void OnVersionChanged();
    void OnFontChanged();
    void OnLineStyleChanged();
    void OnCollapsedHeaderClicked();
    void OnExpandedHeaderClicked();
    void OnPlaceholderMenu();

    void EnableGeometryDependents(bool enable);
    void EnableMapFileControls(bool enable);
    void EnableMergingControls(bool enable);
    void FillCombos();
    void SetHeaders();
    // Shows or hides the sheet-metal group and sizes the dialog, and the frame around it, to
    // match. initial: the first layout, which measures the frame instead of resizing it.
    void ShowSheetMetalGroup(bool expand, bool initial);
    // Whether the cursor lies inside the header's icon, the icon's right edge moved by trimRight.
    static bool CursorOnIcon(const IconStatic& header, int trimRight);

    // Option members.
    INT32 geometry_ = 1;
    INT32 hiddenEdges_ = 1;
    INT32 bendLines_ = 1;
    INT32 sketches_ = 1;
    INT32 mergeCoplanar_ = 0;
    INT32 libraryFeatures_ = 1;
    INT32 formingTools_ = 1;
    INT32 boundingBox_ = 1;
    INT32 enableMapFile_ = 0;
    INT32 exportAs_ = 0;
    CString mapFilePath_;
    INT32 version_ = 3;
    INT32 font_ = 0;
    INT32 lineStyle_ = 0;
    BOOL endpointMerging_ = FALSE;
    BOOL highQuality_ = FALSE;
    CString mergingDistance_;
    INT32 splines_ = 0;
    INT32 sheetMetalOptions_ = 0;

    Blob mapFileEdit_;
    IconStatic expandedHeader_;
    IconStatic collapsedHeader_;
    CComboBox versions_;
    CComboBox fonts_;
    CComboBox lineStyles_;
    CFont boldFont_;
    IconsManager icons_;
    // The entity check boxes; empty without a window.
    std::vector<int> entityIds_;
    // The frame's height beyond the option dialog's, in pixels.
    int frameExtraHeight_ = 0;
};
