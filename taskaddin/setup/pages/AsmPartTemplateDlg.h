// The "Assembly" and "Part" tabs of the conversion settings page for 3D PDF output: the theme
// path (a pattern with "<VaultPath>"), whether 3D views and which primary views are published,
// and whether the user may change the path and the views at launch. The two pages share all
// behaviour and differ in their template, control ids and task-value keys.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <type_traits>

#include "ComPtr.h"
#include "Glimpane.h"
#include "TaskDialog.h"
#include "vdx.h"

class CAsmPartTemplateDlg : public CTaskDialog, public BlobCallback {
  public:
    ~CAsmPartTemplateDlg() override;

    // Reads and writes the page's three task values; failures are raised (_com_error).
    void LoadSettings(IUnknown* task);
    void SaveSettings(IUnknown* task);
    // Whether a launch-mode load left the user the theme path or the views to change.
    bool IsUserChangeable() const { return userChangeable_; }
    // "Primary Views" checked without a view, or neither "3D Views" nor "Primary Views" checked.
    bool NoViewsSelected() const;

    void mvOnBlobTextChanged(Blob& blob) override;

    // The control ids and task-value keys of one of the two pages.
    struct PageIds;

  protected:
    CAsmPartTemplateDlg(UINT templateId, IVdxVault5* vault, bool launchMode);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnThemePathMenu();
    void OnPrimaryViews();
    void OnViewButton(UINT id);
    // What the ">" menu's one item does: "<VaultPath>" replaces the theme path's selection.
    void InsertVaultPath();

    const PageIds& ids_;
    ComPtr<IVdxVault5> vault_;
    bool launchMode_;
    bool userChangeable_ = false;

  private:
    struct BitmapDeleter {
        void operator()(HBITMAP bitmap) const { ::DeleteObject(bitmap); }
    };
    using OwnedBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;
    struct ViewButton {
        UINT id;
        DWORD bit;
        const wchar_t* normalIcon;
        const wchar_t* selectedIcon;
        OwnedBitmap normal;
        OwnedBitmap selected;
    };

    void AddViewButtons();
    void ShowViewImage(const ViewButton& view, bool selected);
    void ArrangeForLaunch(long checks);

    std::map<UINT, ViewButton> views_;
    DWORD viewMask_ = 0;
    Blob themePath_{0};
};

class CAsmTemplateDlg : public CAsmPartTemplateDlg {
  public:
    CAsmTemplateDlg(IVdxVault5* vault, bool launchMode);
};

class CPartTemplateDlg : public CAsmPartTemplateDlg {
  public:
    CPartTemplateDlg(IVdxVault5* vault, bool launchMode);
};
