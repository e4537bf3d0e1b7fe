/*
 * Moves values between dialog members and their controls, one step per call, in the direction
 * m_bSaveAndValidate gives. An exchange step prepares its control, which the CDataExchange object
 * remembers, then writes the member into it on loading or reads and converts its content on
 * saving. A step that refuses its input calls Fail, which uses the remembered control for the
 * focus and leaves by exception, so later steps do not run. DDV checks prepare nothing and act on
 * the control remembered last, so each belongs directly after the DDX call for its value.
 */
#include "DataExchange.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <limits>

HWND CDataExchange::PrepareCtrl(int id) {
    m_lastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    m_lastWasEdit = false;
    return m_lastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    // PrepareCtrl clears m_lastWasEdit, so the flag has to be set after this call.
    HWND control = PrepareCtrl(id);
    m_lastWasEdit = true;
    return control;
}

void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_lastControl) {
        ::SetFocus(m_lastControl);
        if (m_lastWasEdit) ::SendMessageW(m_lastControl, EM_SETSEL, 0, -1);
    }
    throw CUserException();
}

namespace {

// A missing control yields an empty text, which the number parsers then refuse because nothing was
// converted.
CString ControlText(HWND control) {
    CString text;
    if (control) CWnd::FromHandle(control)->GetWindowText(text);
    return text;
}

// The text must be a whole number, surrounding blanks allowed; anything else is refused.
bool ParseWhole(const CString& text, bool isSigned, long long& value) {
    const wchar_t* start = text.GetString();
    wchar_t* end = nullptr;
    errno = 0;
    // Through the cast an unsigned number above LLONG_MAX turns negative, and ExchangeWhole then
    // refuses it as below the minimum of 0.
    value = isSigned ? std::wcstoll(start, &end, 10) : static_cast<long long>(std::wcstoull(start, &end, 10));
    if (end == start || errno == ERANGE) return false;
    while (*end == L' ' || *end == L'\t') ++end;
    if (*end != L'\0') return false;
    if (!isSigned) {
        // wcstoull takes a minus sign and negates in unsigned arithmetic: "-18446744073709551615"
        // would come out as 1 and pass the range check, so the sign itself is refused.
        for (const wchar_t* p = start; p < end; ++p)
            if (*p == L'-') return false;
    }
    return true;
}

template <class T>
void ExchangeWhole(CDataExchange* dx, int id, T& value, bool isSigned) {
    HWND control = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        CString text;
        if (isSigned)
            text.Format(L"%lld", static_cast<long long>(value));
        else
            text.Format(L"%llu", static_cast<unsigned long long>(value));
        ::SetWindowTextW(control, text);
        return;
    }
    long long parsed = 0;
    // Parsing in 64 bits lets the bounds of T be compared before narrowing: 4294967296 typed for a
    // UINT exceeds 4294967295 and is refused instead of being stored as 0.
    if (!ParseWhole(ControlText(control), isSigned, parsed) ||
        parsed < static_cast<long long>(std::numeric_limits<T>::min()) ||
        parsed > static_cast<long long>(std::numeric_limits<T>::max())) {
        AfxMessageBox(isSigned ? L"Please enter an integer." : L"Please enter a positive integer.",
                      MB_ICONEXCLAMATION);
        dx->Fail();
    }
    value = static_cast<T>(parsed);
}

// The text must be a number in the C notation that fits a float, surrounding blanks allowed.
bool ParseFloat(const CString& text, float& value) {
    const wchar_t* start = text.GetString();
    wchar_t* end = nullptr;
    errno = 0;
    const double parsed = std::wcstod(start, &end);
    if (end == start || errno == ERANGE) return false;
    while (*end == L' ' || *end == L'\t') ++end;
    // wcstod also accepts infinity and NaN. The comparison is negated because <= is false for a
    // NaN, which is thus refused together with infinity and 1e39.
    if (*end != L'\0' || !(std::fabs(parsed) <= std::numeric_limits<float>::max())) return false;
    value = static_cast<float>(parsed);
    return true;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = ControlText(control);
    else
        ::SetWindowTextW(control, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeWhole(dx, id, value, true); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { ExchangeWhole(dx, id, value, false); }
void DDX_Text(CDataExchange* dx, int id, long& value) { ExchangeWhole(dx, id, value, true); }
void DDX_Text(CDataExchange* dx, int id, DWORD& value) { ExchangeWhole(dx, id, value, false); }

void DDX_Text(CDataExchange* dx, int id, float& value) {
    HWND control = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        CString text;
        text.Format(L"%.*g", std::numeric_limits<float>::digits10, static_cast<double>(value));
        ::SetWindowTextW(control, text);
        return;
    }
    float parsed = 0;
    if (!ParseFloat(ControlText(control), parsed)) {
        AfxMessageBox(L"Please enter a number.", MB_ICONEXCLAMATION);
        dx->Fail();
    }
    value = parsed;
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
    } else {
        // Anything but the three states reads as unchecked.
        int state = value >= BST_UNCHECKED && value <= BST_INDETERMINATE ? value : BST_UNCHECKED;
        ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(state), 0);
    }
}

// Only radio buttons are counted: in a group of a radio button, a label and a second radio button,
// the second has index 1. On loading, an index without a button, such as -1, clears the group.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) value = -1;
    int index = 0;
    // The group runs from the first button up to the next control that starts a group.
    for (HWND button = control; button; button = ::GetWindow(button, GW_HWNDNEXT)) {
        // The first button normally carries WS_GROUP itself, so it is exempt; otherwise the walk
        // would stop before it began.
        if (button != control && (::GetWindowLongPtrW(button, GWL_STYLE) & WS_GROUP)) break;
        if (!(::SendMessageW(button, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED && value == -1) value = index;
        } else {
            ::SendMessageW(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // Later exchanges find the object bound and return here, leaving the remembered control as it
    // was.
    if (control.m_hWnd) return;
    HWND window = dx->PrepareCtrl(id);
    if (!window || !control.SubclassWindow(window)) dx->Fail();
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    if (!dx->m_bSaveAndValidate) {
        // The control of the DDX_Text just before.
        if (HWND control = dx->LastControl())
            ::SendMessageW(control, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
        return;
    }
    // A text of exactly maxChars passes. A refused text is already in the member if DDX_Text
    // stored it before.
    if (value.GetLength() > maxChars) {
        CString message;
        message.Format(L"Enter no more than %d characters.", maxChars);
        AfxMessageBox(message, MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
    // Both bounds are allowed: with 0 and 3600, 3600 passes and 3601 is refused. Loading skips the
    // check, so a member outside the range is still shown.
    if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
    CString message;
    message.Format(L"Enter an integer between %d and %d.", minValue, maxValue);
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    dx->Fail();
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
    if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
    CString message;
    message.Format(L"Enter a positive integer between %u and %u.", minValue, maxValue);
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    dx->Fail();
}
