/*
 * Provides a base editor for a list of text fields and the small command editors built on it. A
 * derived constructor passes its dialog template, its pairs of edit and menu button, and the
 * starting texts; the base fills the edits when the dialog opens and reads them back on OK. The
 * delete, get and registry editors add a check box or radio buttons through overrides that also
 * call the base. A field's position ties edit, button and text together and is the index given to
 * Text.
 */
#include "TextFieldsDlg.h"

#include "DataExchange.h"
#include "FileEditorIds.h"

// There must be a text for each field, since FillFields and OnOK count by fields_ and index texts_
// without a check. section_ keeps only the pointer, so the name must outlive the dialog, as the
// literals passed below do. The buttons sit behind unique_ptr, so their addresses stay the same
// while menus_ grows.
CTextFieldsDlg::CTextFieldsDlg(UINT templateId, const wchar_t* section, std::initializer_list<Field> fields,
                               std::initializer_list<const wchar_t*> texts, Action* action, IVdxVault5* vault,
                               CWnd* parent)
    : CDispatchDialog(templateId, parent), section_(section), fields_(fields), vault_(vault) {
    for (const wchar_t* text : texts) texts_.emplace_back(text);
    for (const Field& field : fields_) menus_.push_back(std::make_unique<CMenuButton>(action, vault, field.editId));
}

void CTextFieldsDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    for (size_t k = 0; k < fields_.size(); ++k) DDX_Control(dx, fields_[k].menuId, *menus_[k]);
}

BOOL CTextFieldsDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    if (fillBeforeStrings_) FillFields();
    InitStrings(section_, 0);
    if (!fillBeforeStrings_) FillFields();
    return TRUE;
}

void CTextFieldsDlg::FillFields() {
    for (size_t k = 0; k < fields_.size(); ++k) SetDlgItemText(fields_[k].editId, texts_[k]);
}

// The whole text of every field: a path or message of any length is kept as typed.
void CTextFieldsDlg::OnOK() {
    for (size_t k = 0; k < fields_.size(); ++k) GetDlgItemText(fields_[k].editId, texts_[k]);
    CDispatchDialog::OnOK();
}

// The source is field 0 and the target field 1, as Source() and Target() read them; the move
// editors order old and new path the same way.
CCopyFileDlg::CCopyFileDlg(const wchar_t* source, const wchar_t* target, Action* action, IVdxVault5* vault,
                           CWnd* parent)
    : CTextFieldsDlg(IDD_COPY_FILE, L"CCopyFileDlg",
                     {{IDC_COPYFILE_SOURCE, IDC_FILEEDITOR_MENU1}, {IDC_COPYFILE_TARGET, IDC_FILEEDITOR_MENU2}},
                     {source, target}, action, vault, parent) {}

// The one-field editors share IDC_FILEEDITOR_MENU, and those with two fields share the MENU1 and
// MENU2 ids: a control id has to be unique only within its own dialog.
CCreateFolderDlg::CCreateFolderDlg(const wchar_t* path, Action* action, IVdxVault5* vault, CWnd* parent)
    : CTextFieldsDlg(IDD_CREATE_FOLDER, L"CCreateFolderDlg", {{IDC_CREATEFOLDER_PATH, IDC_FILEEDITOR_MENU}}, {path},
                     action, vault, parent) {}

CLockFileDlg::CLockFileDlg(const wchar_t* path, Action* action, IVdxVault5* vault, CWnd* parent)
    : CTextFieldsDlg(IDD_LOCK_FILE, L"CLockFileDlg", {{IDC_LOCKFILE_PATH, IDC_FILEEDITOR_MENU}}, {path}, action,
                     vault, parent) {}

CMoveFileDlg::CMoveFileDlg(const wchar_t* oldPath, const wchar_t* newPath, Action* action, IVdxVault5* vault,
                           CWnd* parent)
    : CTextFieldsDlg(IDD_MOVE_FILE, L"CMoveFileDlg",
                     {{IDC_MOVEFILE_OLD, IDC_FILEEDITOR_MENU1}, {IDC_MOVEFILE_NEW, IDC_FILEEDITOR_MENU2}},
                     {oldPath, newPath}, action, vault, parent) {}

CMoveFolderDlg::CMoveFolderDlg(const wchar_t* oldPath, const wchar_t* newPath, Action* action,
                               IVdxVault5* vault, CWnd* parent)
    : CTextFieldsDlg(IDD_MOVE_FOLDER, L"CMoveFolderDlg",
                     {{IDC_MOVEFOLDER_OLD, IDC_FILEEDITOR_MENU1}, {IDC_MOVEFOLDER_NEW, IDC_FILEEDITOR_MENU2}},
                     {oldPath, newPath}, action, vault, parent) {}

COKMsgBoxDlg::COKMsgBoxDlg(const wchar_t* message, Action* action, IVdxVault5* vault, CWnd* parent)
    : CTextFieldsDlg(IDD_OK_MSG_BOX, L"COKMsgBoxDlg", {{IDC_OKMSGBOX_MESSAGE, IDC_FILEEDITOR_MENU}}, {message},
                     action, vault, parent) {
    // Early enough although the base is already constructed: the flag is first read in
    // OnInitDialog.
    fillBeforeStrings_ = true;
}

// ---- CDeleteFileDlg

CDeleteFileDlg::CDeleteFileDlg(const wchar_t* path, bool fromVault, Action* action, IVdxVault5* vault,
                               CWnd* parent)
    : CTextFieldsDlg(IDD_DELETE_FILE, L"CDeleteFileDlg", {{IDC_DELETEFILE_PATH, IDC_FILEEDITOR_MENU}}, {path},
                     action, vault, parent),
      fromVault(fromVault) {}

BOOL CDeleteFileDlg::OnInitDialog() {
    CTextFieldsDlg::OnInitDialog();
    CheckDlgButton(IDC_DELETEFILE_FROM_VAULT, fromVault ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// The check box is not one of the text fields, so it is read here, before the base goes on to
// close the dialog.
void CDeleteFileDlg::OnOK() {
    fromVault = IsDlgButtonChecked(IDC_DELETEFILE_FROM_VAULT) == BST_CHECKED;
    CTextFieldsDlg::OnOK();
}

// ---- CGetFileDlg

CGetFileDlg::CGetFileDlg(const wchar_t* path, bool onlyIfMissing, Action* action, IVdxVault5* vault,
                         CWnd* parent)
    : CTextFieldsDlg(IDD_GET_FILE, L"CGetFileDlg", {{IDC_GETFILE_PATH, IDC_FILEEDITOR_MENU}}, {path}, action, vault,
                     parent),
      radioIndex(onlyIfMissing ? 0 : 1) {}

void CGetFileDlg::DoDataExchange(CDataExchange* dx) {
    CTextFieldsDlg::DoDataExchange(dx);
    // radioIndex counts from the button named here, which must be the first of its group: 0 checks
    // this one, 1 the next.
    DDX_Radio(dx, IDC_GETFILE_IF_MISSING, radioIndex);
}

// ---- CRegistryDlg

namespace {

// The radio buttons in the order OK tests them: a later checked one wins.
struct TypeButton {
    int id;
    unsigned type;
};
constexpr TypeButton kTypeButtons[] = {{IDC_REGISTRY_STRING, 0}, {IDC_REGISTRY_BINARY, 1}, {IDC_REGISTRY_DWORD, 2}};

}  // namespace

// In the initializer the inner valueType is the parameter. A 3 becomes 0 before the dialog opens,
// so the string button starts checked and OK without a click gives 0.
CRegistryDlg::CRegistryDlg(const wchar_t* keyPath, const wchar_t* value, unsigned valueType, Action* action,
                           IVdxVault5* vault, CWnd* parent)
    : CTextFieldsDlg(IDD_REGISTRY, L"CRegistryDlg",
                     {{IDC_REGISTRY_KEY, IDC_FILEEDITOR_MENU1}, {IDC_REGISTRY_VALUE, IDC_FILEEDITOR_MENU2}},
                     {keyPath, value}, action, vault, parent),
      valueType(valueType == 3 ? 0 : valueType) {}

// The hidden "Binary" button is never checked: a click on a visible one would not clear it, and
// a stored binary type is kept by OK anyway while no button is checked.
BOOL CRegistryDlg::OnInitDialog() {
    CTextFieldsDlg::OnInitDialog();
    for (const TypeButton& button : kTypeButtons)
        if (button.type == valueType && button.id != IDC_REGISTRY_BINARY) CheckDlgButton(button.id, BST_CHECKED);
    return TRUE;
}

// With no button checked (a stored binary type) the type stays as it was.
void CRegistryDlg::OnOK() {
    // Opened with 1, a click on the DWORD button gives 2; opened with 2 and left alone, its button
    // is still checked and gives 2 again.
    for (const TypeButton& button : kTypeButtons)
        if (IsDlgButtonChecked(button.id) == BST_CHECKED) valueType = button.type;
    CTextFieldsDlg::OnOK();
}
