/*
 * Moves a format's options between the task's stored values and the members of its dialog.
 * GetOptionMap supplies, for each key, a type tag and an untyped pointer; ReadOption and
 * WriteOption switch on the tag to cast that pointer, so a tag that does not fit its member
 * corrupts memory. Loading goes from task to members to controls, and OnOK goes the opposite way.
 * Failures travel as _com_error up to LoadOptions or OnOK, which record the code and show the
 * message.
 */
#include "ConvOpDlg.h"

#include <comdef.h>

#include "ErrorMessages.h"
#include "TaskText.h"
#include "TaskValues.h"

namespace {

constexpr wchar_t kStlAngleKey[] = L"StlCustomAngle";
constexpr double kSmallestAngle = 0.49999943;
constexpr double kLargestAngle = 30.0000057;

// A copy of value converted to type; a conversion that fails is raised.
_variant_t Converted(const VARIANT& value, VARTYPE type) {
    // Starts empty and owns the converted value, so text made by the conversion is freed with it.
    _variant_t result;
    const HRESULT hr = VariantChangeType(&result, const_cast<VARIANT*>(&value), 0, type);
    if (FAILED(hr)) _com_issue_error(hr);
    return result;
}

void ShowVaultError(HRESULT hr) { AfxMessageBox(GetVaultErrorText(hr), MB_OK); }

}  // namespace

CConvOpDlg::CConvOpDlg(UINT templateId, IUnknown* task, const CString& optionsText, CWnd* parent)
    : CTaskDialog(templateId, parent), task_(task), optionsText_(optionsText) {}

BOOL CConvOpDlg::OnInitDialog() {
    const BOOL result = CTaskDialog::OnInitDialog();
    LoadOptions(false);
    return result;
}

void CConvOpDlg::LoadOptions(bool reset) {
    OptionMap map;
    GetOptionMap(map, reset);
    loadResult_ = S_OK;
    try {
        // A reset reads nothing: GetOptionMap has already assigned the members, and the stored
        // values stay as they were until OnOK writes.
        if (!reset)
            for (const auto& [key, entry] : map) ReadOption(key, entry);
        AfterLoadOptions();
    } catch (const _com_error& error) {
        loadResult_ = error.Error();
        ShowVaultError(loadResult_);
    }
    // UpdateData comes first because UpdateControls of a dialog may read the check boxes that it
    // has just set.
    if (m_hWnd) {
        UpdateData(FALSE);
        UpdateControls();
    }
}

void CConvOpDlg::ReadOption(const std::wstring& key, const OptionEntry& entry) {
    _variant_t value;
    // A key without a stored value leaves the member alone, so the value from the constructor
    // serves as the default.
    if (!GetTaskValue(task_, key.c_str(), &value)) return;
    switch (entry.type) {
        case VT_I4:
            *static_cast<INT32*>(entry.member) = value.vt == VT_I4 ? value.lVal : Converted(value, VT_I4).lVal;
            break;
        case VT_R8:
            *static_cast<double*>(entry.member) = value.vt == VT_R8 ? value.dblVal : Converted(value, VT_R8).dblVal;
            break;
        case VT_BOOL: {
            const bool on = value.vt == VT_BOOL ? value.boolVal != 0 : Converted(value, VT_BOOL).boolVal == VARIANT_TRUE;
            *static_cast<BOOL*>(entry.member) = on ? 1 : 0;
            break;
        }
        case VT_LPWSTR: {
            // Any length; a stored value of another type is converted to text, or reported.
            const _variant_t text = value.vt == VT_BSTR ? value : Converted(value, VT_BSTR);
            *static_cast<CString*>(entry.member) =
                text.bstrVal ? CString(text.bstrVal, static_cast<int>(SysStringLen(text.bstrVal))) : CString();
            break;
        }
        default:
            break;
    }
}

void CConvOpDlg::OnOK() {
    // The controls are read before the map is built, so that whatever GetOptionMap computes from
    // the members sees the user's last edits.
    if (m_hWnd) UpdateData(TRUE);
    OptionMap map;
    GetOptionMap(map, false);
    error_ = FALSE;
    writeResult_ = S_OK;
    // Checked before the first write, so a refusal leaves the stored options whole and the dialog
    // open.
    if (!AngleAccepted(map)) {
        error_ = TRUE;
        writeResult_ = kOptionRefused;
        return;
    }
    try {
        for (const auto& [key, entry] : map) WriteOption(key, entry);
    } catch (const _com_error& error) {
        writeResult_ = error.Error();
        ShowVaultError(writeResult_);
    }
    if (m_hWnd) CDialog::OnOK();
}

bool CConvOpDlg::AngleAccepted(const OptionMap& map) {
    auto angle = map.find(kStlAngleKey);
    if (angle == map.end()) return true;
    const double degrees = *static_cast<const double*>(angle->second.member);
    // Both limits are accepted: 30.0 passes and 30.1 is refused. A NaN fails both comparisons and
    // is refused too.
    if (degrees >= kSmallestAngle && degrees <= kLargestAngle) return true;
    AfxMessageBox(TaskText(197, L"Please enter angle tolerance value greater than or equal to 0.49999943 and "
                                L"less than or equal to 30.0000057"),
                  MB_OK);
    return false;
}

void CConvOpDlg::WriteOption(const std::wstring& key, const OptionEntry& entry) {
    _variant_t value;
    switch (entry.type) {
        case VT_I4:
            value = _variant_t(static_cast<long>(*static_cast<const INT32*>(entry.member)), VT_I4);
            break;
        case VT_R8:
            value = _variant_t(*static_cast<const double*>(entry.member));
            break;
        case VT_BOOL:
            // The comparison yields a bool, which _variant_t stores as VT_BOOL; the BOOL itself is
            // an int and would be stored as a number.
            value = _variant_t(*static_cast<const BOOL*>(entry.member) != 0);
            break;
        case VT_LPWSTR:
            value = _variant_t(static_cast<const wchar_t*>(*static_cast<const CString*>(entry.member)));
            break;
        default:
            return;
    }
    SetTaskValue(task_, key.c_str(), value);
}

void CConvOpDlg::SelectComboByItemData(CComboBox& combo, DWORD value) {
    const int count = combo.GetCount();
    for (int index = 0; index < count; ++index) {
        // Item data is as wide as a pointer, so it is cut to 32 bits to compare equal to value in
        // a 64-bit process too.
        if (static_cast<DWORD>(combo.GetItemData(index)) == value) {
            combo.SetCurSel(index);
            return;
        }
    }
}
