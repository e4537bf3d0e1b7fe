/*
 * Drives two tab pages from one implementation: a constant descriptor per page supplies the
 * control ids, the task-value keys and a test for formats that allow several items in one file.
 * The stored choices are bit sets, which loading turns into radio buttons and check boxes and
 * saving adds up again. What the file group shows depends on the format, the selected radio and,
 * at launch, the flags set while loading. Pass the format in before loading or saving, because
 * both consult it.
 */
#include "ConfsSheetsTemplateDlg.h"

#include <comdef.h>

#include <initializer_list>

#include "ConversionIds.h"
#include "SetupResources.h"
#include "TaskText.h"

namespace {

constexpr int kOutputGroup = 1;
constexpr int kFileGroup = 2;

// The prompt entry counts as capable, so the file choice stays available while the format is still
// open.
bool IsMultiConfigurationFormat(long format) {
    return format == OutputFormatPrompt || format == OutputFormatVistral || format == OutputFormatVistralHtml;
}

bool IsMultiSheetFormat(long format) {
    switch (format) {
        case OutputFormatPrompt:
        case OutputFormatPdf:
        case OutputFormatDxf:
        case OutputFormatDwg:
        case OutputFormatVistral:
        case OutputFormatVistralHtml:
            return true;
        default:
            return false;
    }
}

bool IsPaperSpaceFormat(long format) { return format == OutputFormatDxf || format == OutputFormatDwg; }

const OutputPageIds kConfsPage{
    .templateId = IDD_CONFS_TEMPLATE,
    .section = L"ConfsTemplateDlg",
    .outputGroup = IDC_CONFS_GROUP,
    .all = IDC_CONFS_ALL,
    .lastActive = IDC_CONFS_LAST,
    .named = IDC_CONFS_NAMED,
    .name = IDC_CONFS_NAME,
    .outputUser = IDC_CONFS_OUTPUT_USER,
    .fileGroup = IDC_CONFS_FILE_GROUP,
    .oneEach = IDC_CONFS_ONE_EACH,
    .allInOne = IDC_CONFS_ALL_IN_ONE,
    .fileUser = IDC_CONFS_FILE_USER,
    .paperSpace = 0,
    .outputKey = taskvalue::kOutputConfs,
    .nameKey = taskvalue::kNamedConf,
    .fileKey = taskvalue::kFileConfs,
    .isMultiFileFormat = &IsMultiConfigurationFormat,
};

const OutputPageIds kSheetsPage{
    .templateId = IDD_SHEETS_TEMPLATE,
    .section = L"SheetsTemplateDlg",
    .outputGroup = IDC_SHEETS_GROUP,
    .all = IDC_SHEETS_ALL,
    .lastActive = IDC_SHEETS_LAST,
    .named = IDC_SHEETS_NAMED,
    .name = IDC_SHEETS_NAME,
    .outputUser = IDC_SHEETS_OUTPUT_USER,
    .fileGroup = IDC_SHEETS_FILE_GROUP,
    .oneEach = IDC_SHEETS_ONE_EACH,
    .allInOne = IDC_SHEETS_ALL_IN_ONE,
    .fileUser = IDC_SHEETS_FILE_USER,
    .paperSpace = IDC_SHEETS_PAPER_SPACE,
    .outputKey = taskvalue::kOutputSheets,
    .nameKey = taskvalue::kNamedSheet,
    .fileKey = taskvalue::kFileSheets,
    .isMultiFileFormat = &IsMultiSheetFormat,
};

// The result goes into a fresh variant, so the caller's value stays as it was despite the cast. A
// failed conversion is thrown, not returned.
_variant_t Converted(const VARIANT& value, VARTYPE type) {
    _variant_t result;
    const HRESULT hr = VariantChangeType(&result, const_cast<VARIANT*>(&value), 0, type);
    if (FAILED(hr)) _com_issue_error(hr);
    return result;
}

}  // namespace

long TaskValueAsLong(const VARIANT& value) {
    return value.vt == VT_I4 ? value.lVal : Converted(value, VT_I4).lVal;
}

bool TaskValueAsBool(const VARIANT& value) {
    if (value.vt == VT_BOOL) return value.boolVal != VARIANT_FALSE;
    return Converted(value, VT_BOOL).boolVal == VARIANT_TRUE;
}

// The length comes from SysStringLen, so text with embedded null characters is kept whole. A null
// BSTR gives an empty string.
CString TaskValueAsText(const VARIANT& value) {
    const _variant_t text = value.vt == VT_BSTR ? _variant_t(value) : Converted(value, VT_BSTR);
    return text.bstrVal ? CString(text.bstrVal, static_cast<int>(SysStringLen(text.bstrVal))) : CString();
}

// The descriptor is kept by reference and must outlive the page; the two passed in are namespace
// constants.
COutputTemplateDlg::COutputTemplateDlg(const OutputPageIds& ids, bool launchMode)
    : CTaskDialog(ids.templateId, nullptr), ids_(ids), launchMode_(launchMode) {
    for (int radio : {ids_.all, ids_.lastActive, ids_.named})
        MapCommand(radio, BN_CLICKED, &COutputTemplateDlg::UpdateControls);
}

CConfsTemplateDlg::CConfsTemplateDlg(bool launchMode) : COutputTemplateDlg(kConfsPage, launchMode) {}

CSheetsTemplateDlg::CSheetsTemplateDlg(bool launchMode) : COutputTemplateDlg(kSheetsPage, launchMode) {}

BOOL COutputTemplateDlg::OnInitDialog() {
    CTaskDialog::OnInitDialog();
    VelmoraStringFileScope strings;
    mbInitStrWnd(m_hWnd, ids_.section, TRUE, L"", L"", L"");
    for (int id : {ids_.all, ids_.named, ids_.lastActive, ids_.name, ids_.outputGroup})
        mvAddControl(kOutputGroup, id);
    for (int id : {ids_.oneEach, ids_.allInOne, ids_.fileUser, ids_.fileGroup}) mvAddControl(kFileGroup, id);
    // The range covers just the first radio, so nothing here relies on the three ids being
    // consecutive; LoadSettings sets them one by one for the same effect.
    CheckRadioButton(ids_.all, ids_.all, ids_.all);
    CheckRadioButton(ids_.oneEach, ids_.allInOne, ids_.oneEach);
    SetDlgItemText(ids_.name, TaskText(54, L"Default"));
    // Taken before UpdateControls, which may move the check box to the paper-space box's place;
    // afterwards the template position could no longer be read.
    if (ids_.paperSpace) fileUserPlace_ = moGetCtrlPos(ids_.fileUser);
    UpdateControls();
    return TRUE;
}

void COutputTemplateDlg::SetFormat(long format) {
    format_ = format;
    ArrangeFileGroup();
}

void COutputTemplateDlg::UpdateControls() {
    ::EnableWindow(::GetDlgItem(m_hWnd, ids_.name), IsDlgButtonChecked(ids_.named) == BST_CHECKED);
    ArrangeFileGroup();
}

void COutputTemplateDlg::ArrangeFileGroup() {
    // At launch a file choice that is not the user's stays hidden, whatever the format.
    if (!ids_.isMultiFileFormat(format_) || (launchMode_ && !fileChoice_)) {
        mvShowGroup(kFileGroup, false);
        // The paper-space box is not a member of the file group, so it has to be hidden and shown
        // separately.
        if (ids_.paperSpace) mbShowCtrl(ids_.paperSpace, false);
        return;
    }
    mvShowGroup(kFileGroup, true);
    const bool lastActive = IsDlgButtonChecked(ids_.lastActive) == BST_CHECKED;
    if (ids_.paperSpace) {
        // Without the paper-space box its user check box takes the box's place.
        const bool paperSpace = !lastActive && IsPaperSpaceFormat(format_);
        MoveFileUserCheck(paperSpace ? fileUserPlace_ : moGetCtrlPos(ids_.paperSpace));
        mbShowCtrl(ids_.paperSpace, paperSpace);
    }
    // The last active item alone gives one file, so the group is greyed but keeps its place.
    mvEnableGroup(kFileGroup, !lastActive);
    // Showing the group above brought its user check box back, and that box belongs to setup.
    if (launchMode_) mbShowCtrl(ids_.fileUser, false);
}

void COutputTemplateDlg::MoveFileUserCheck(const RECT& place) {
    ::SetWindowPos(::GetDlgItem(m_hWnd, ids_.fileUser), nullptr, place.left, place.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void COutputTemplateDlg::LoadSettings(IUnknown* task) {
    _variant_t value;
    // With no stored value the user may change the choice. The same default applies to the files
    // below.
    long output = OutputUserMayChange;
    if (GetTaskValue(task, ids_.outputKey, &value)) {
        output = TaskValueAsLong(value);
        // The named bit wins over the last-active bit; with neither set, the choice is all.
        const int chosen = (output & OutputNamed)        ? ids_.named
                           : (output & OutputLastActive) ? ids_.lastActive
                                                         : ids_.all;
        for (int radio : {ids_.all, ids_.lastActive, ids_.named})
            CheckDlgButton(radio, radio == chosen ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(ids_.outputUser, (output & OutputUserMayChange) ? BST_CHECKED : BST_UNCHECKED);
    } else {
        CheckDlgButton(ids_.outputUser, BST_CHECKED);
    }
    if ((output & OutputNamed) && GetTaskValue(task, ids_.nameKey, &value))
        SetDlgItemText(ids_.name, TaskValueAsText(value));

    long files = FileConfsUserMayChange;
    if (GetTaskValue(task, ids_.fileKey, &value)) {
        files = TaskValueAsLong(value);
        CheckRadioButton(ids_.oneEach, ids_.allInOne,
                         (files & FileConfsAllInOneFile) ? ids_.allInOne : ids_.oneEach);
        CheckDlgButton(ids_.fileUser, (files & FileConfsUserMayChange) ? BST_CHECKED : BST_UNCHECKED);
        if (ids_.paperSpace)
            CheckDlgButton(ids_.paperSpace, (files & FileSheetsPaperSpace) ? BST_CHECKED : BST_UNCHECKED);
    } else {
        CheckDlgButton(ids_.fileUser, BST_CHECKED);
    }
    // Must run before UpdateControls, which hides the file group at launch unless fileChoice_ has
    // been set here.
    if (launchMode_) RestrictToUserChoices(output, files);
    UpdateControls();
}

// Hides what the user may not change and shortens the page. Say the output group spans 10 to 110
// and the file group 120 to 200. If the output is fixed, the file group moves by 10 - 120 = -110
// and the page loses 115, including the constant 5. If the files are fixed, dy is 110 - 200 = -90
// and the page loses 95.
void COutputTemplateDlg::RestrictToUserChoices(long output, long files) {
    RECT page, upper, lower;
    GetWindowRect(&page);
    ::GetWindowRect(::GetDlgItem(m_hWnd, ids_.outputGroup), &upper);
    ::GetWindowRect(::GetDlgItem(m_hWnd, ids_.fileGroup), &lower);
    mbShowCtrl(ids_.outputUser, false);
    mbShowCtrl(ids_.fileUser, false);
    bool shrink = false;
    int dy = 0;
    if (!(output & OutputUserMayChange)) {
        // The file group moves up to where the output group began.
        dy = upper.top - lower.top;
        shrink = true;
        mvMoveGroup(kFileGroup, 0, dy);
        mvShowGroup(kOutputGroup, false);
    } else {
        outputChoice_ = true;
    }
    if (!(files & FileConfsUserMayChange)) {
        mvShowGroup(kFileGroup, false);
        // Replaces a dy set above. Both rectangles were measured before any move, so the result is
        // the same whether or not the file group has moved.
        dy = upper.bottom - lower.bottom;
        shrink = true;
    } else {
        fileChoice_ = true;
    }
    if (shrink)
        SetWindowPos(nullptr, 0, 0, page.right - page.left, page.bottom - page.top - 5 + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void COutputTemplateDlg::SaveSettings(IUnknown* task) {
    auto checked = [this](int id) { return IsDlgButtonChecked(id) == BST_CHECKED; };
    long output = checked(ids_.named) ? OutputNamed : checked(ids_.all) ? OutputAll : OutputLastActive;
    if (checked(ids_.outputUser)) output += OutputUserMayChange;
    SetTaskValue(task, ids_.outputKey, _variant_t(output, VT_I4));
    if (output > 7) {
        CString name;
        GetDlgItemText(ids_.name, name);
        SetTaskValue(task, ids_.nameKey, _variant_t(static_cast<const wchar_t*>(name)));
    }
    // One file for all is stored just when it can apply: not for the last active item, and not for
    // a format without that ability, even if the hidden radio is still checked.
    long files = FileConfsOneFileEach;
    if (!(output & OutputLastActive) && ids_.isMultiFileFormat(format_) && checked(ids_.allInOne))
        files = FileConfsAllInOneFile;
    if (ids_.paperSpace && IsPaperSpaceFormat(format_) && checked(ids_.paperSpace))
        files += FileSheetsPaperSpace;
    if (checked(ids_.fileUser)) files += FileConfsUserMayChange;
    SetTaskValue(task, ids_.fileKey, _variant_t(files, VT_I4));
}
