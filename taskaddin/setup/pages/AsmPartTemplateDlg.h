// The "Assembly" and "Part" tabs of the conversion settings page for 3D PDF output: the theme
// path (a pattern with "<VaultPath>"), whether 3D views and which primary views are published,
// and whether the user may change the path and the views at launch. The two pages share all
// behaviour and differ in their template, control ids and task-value keys.
#pragma once
#include <windows.h>

#include "ComPtr.h"
#include "Glimpane.h"
#include "TaskDialog.h"
#include "vdx.h"

class CAsmPartTemplateDlg : public CTaskDialog, public BlobCallback {
  public:
    // Reads and writes the page's three task values; failures are raised (_com_error).
    void LoadSettings(IUnknown* task);
    void SaveSettings(IUnknown* task);
    // Whether a launch-mode load left the user the theme path or the views to change.
    bool IsUserChangeable() const { return userChangeable_; }
    // "Primary Views" checked without a view, or neither "3D Views" nor "Primary Views" checked.
    bool NoViewsSelected() const;

    void mvOnBlobTextChanged(Blob& blob) override;

  protected:
    CAsmPartTemplateDlg(UINT templateId, IVdxVault5* vault, bool launchMode);

    ComPtr<IVdxVault5> vault_;
    bool launchMode_;
    bool userChangeable_ = false;
};

class CAsmTemplateDlg : public CAsmPartTemplateDlg {
  public:
    CAsmTemplateDlg(IVdxVault5* vault, bool launchMode);
};

class CPartTemplateDlg : public CAsmPartTemplateDlg {
  public:
    CPartTemplateDlg(IVdxVault5* vault, bool launchMode);
};
