// The command editors whose settings are text fields, each field with its "->" button
// (CMenuButton): copy file, create folder, delete file, get file, check out file, move file and
// folder, the OK message box and the registry value. Each is constructed with the command's
// settings, the owning action and the vault; after IDOK the command reads the settings back.
// Cancel reads nothing. Nothing is validated: OK takes the fields as they stand, at full length.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "Action.h"
#include "CString.h"
#include "ComPtr.h"
#include "DispatchDialog.h"
#include "MenuButton.h"
#include "vdx.h"

class CTextFieldsDlg : public CDispatchDialog {
  public:
    // An edit and the "->" button that inserts into it.
    struct Field {
        int editId;
        int menuId;
    };

    // The text of the n-th field: as given, or as read at OK.
    const CString& Text(size_t field) const { return texts_.at(field); }

  protected:
    CTextFieldsDlg(UINT templateId, const wchar_t* section, std::initializer_list<Field> fields,
                   std::initializer_list<const wchar_t*> texts, Action* action, IVdxVault5* vault, CWnd* parent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    // The message editor fills its field before the localisation, the others after it.
    bool fillBeforeStrings_ = false;

  private:
    void FillFields();

    const wchar_t* section_;
    std::vector<Field> fields_;
    std::vector<CString> texts_;
    std::vector<std::unique_ptr<CMenuButton>> menus_;
    ComPtr<IVdxVault5> vault_;
};

class CCopyFileDlg : public CTextFieldsDlg {
  public:
    CCopyFileDlg(const wchar_t* source, const wchar_t* target, Action* action, IVdxVault5* vault,
                 CWnd* parent = nullptr);
    const CString& Source() const { return Text(0); }
    const CString& Target() const { return Text(1); }
};

class CCreateFolderDlg : public CTextFieldsDlg {
  public:
    CCreateFolderDlg(const wchar_t* path, Action* action, IVdxVault5* vault, CWnd* parent = nullptr);
    const CString& Path() const { return Text(0); }
};

class CLockFileDlg : public CTextFieldsDlg {
  public:
    CLockFileDlg(const wchar_t* path, Action* action, IVdxVault5* vault, CWnd* parent = nullptr);
    const CString& Path() const { return Text(0); }
};

class CMoveFileDlg : public CTextFieldsDlg {
  public:
    CMoveFileDlg(const wchar_t* oldPath, const wchar_t* newPath, Action* action, IVdxVault5* vault,
                 CWnd* parent = nullptr);
    const CString& OldPath() const { return Text(0); }
    const CString& NewPath() const { return Text(1); }
};

class CMoveFolderDlg : public CTextFieldsDlg {
  public:
    CMoveFolderDlg(const wchar_t* oldPath, const wchar_t* newPath, Action* action, IVdxVault5* vault,
                   CWnd* parent = nullptr);
    const CString& OldPath() const { return Text(0); }
    const CString& NewPath() const { return Text(1); }
};

class COKMsgBoxDlg : public CTextFieldsDlg {
  public:
    COKMsgBoxDlg(const wchar_t* message, Action* action, IVdxVault5* vault, CWnd* parent = nullptr);
    const CString& Message() const { return Text(0); }
};

class CDeleteFileDlg : public CTextFieldsDlg {
  public:
    CDeleteFileDlg(const wchar_t* path, bool fromVault, Action* action, IVdxVault5* vault, CWnd* parent = nullptr);
    const CString& Path() const { return Text(0); }

    bool fromVault;

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CGetFileDlg : public CTextFieldsDlg {
  public:
    // onlyIfMissing: get the file only when there is no local copy (radio index 0); else also
    // over an earlier local version (radio index 1).
    CGetFileDlg(const wchar_t* path, bool onlyIfMissing, Action* action, IVdxVault5* vault, CWnd* parent = nullptr);
    const CString& Path() const { return Text(0); }

    int radioIndex;

  protected:
    void DoDataExchange(CDataExchange* dx) override;
};

class CRegistryDlg : public CTextFieldsDlg {
  public:
    // A value type of 3 (none chosen yet) opens as a text value (0).
    CRegistryDlg(const wchar_t* keyPath, const wchar_t* value, unsigned valueType, Action* action,
                 IVdxVault5* vault, CWnd* parent = nullptr);
    const CString& KeyPath() const { return Text(0); }
    const CString& Value() const { return Text(1); }

    unsigned valueType;

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
