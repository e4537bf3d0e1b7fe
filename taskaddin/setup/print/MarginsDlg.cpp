/*
 * Moves thirteen print values between a task and the page's controls, with the member fields in
 * between. LoadSettings fills the fields through ReadValues and refreshes the controls if the
 * window exists; SaveSettings writes the fields back through WriteValues, but only after a load
 * that succeeded. Margins, header and footer each have a radio group whose index is stored as a
 * number and decides, in ApplyEnabling, whether that section's edits can be used. loadResult_
 * links the two directions, so a load has to come before a save.
 */
#include "MarginsDlg.h"

#include <comdef.h>

#include <utility>

#include "DataExchange.h"
#include "MarginsFilesIds.h"
#include "PrintPageValues.h"
#include "SetupResources.h"
#include "TaskValues.h"

namespace {

using namespace taskvalue;

// The three radio buttons of a group, by the index that the group's field holds.
struct ChoiceIds {
    UINT byIndex[3];
};
// In the tab order "Prompt the user" (266) follows "Use printer's margins" (267).
constexpr ChoiceIds kMarginChoices{{IDC_MARGINS_PRINTER, IDC_MARGINS_PROMPT, IDC_MARGINS_ALWAYS}};
constexpr ChoiceIds kHeaderChoices{{IDC_MARGINS_HEADER_NONE, IDC_MARGINS_HEADER_PROMPT, IDC_MARGINS_HEADER_ALWAYS}};
constexpr ChoiceIds kFooterChoices{{IDC_MARGINS_FOOTER_NONE, IDC_MARGINS_FOOTER_PROMPT, IDC_MARGINS_FOOTER_ALWAYS}};

// Turns a button id into the index the field stores: 266, the prompt button, gives 1. An id
// outside the group gives 0, the group's first choice.
int IndexOf(const ChoiceIds& choices, UINT id) {
    for (int index = 0; index < 3; ++index)
        if (choices.byIndex[index] == id) return index;
    return 0;
}

}  // namespace

CMarginsDlg::CMarginsDlg(CWnd* parent) : CSetupPage(IDD_MARGINS_PAGE, parent) {
    // The range starts at the prompt button because its id, 266, is below the 267 of the printer
    // button; starting at the group's first button would leave 266 without a handler.
    MapCommandRange(IDC_MARGINS_PROMPT, IDC_MARGINS_ALWAYS, BN_CLICKED, &CMarginsDlg::OnMarginChoice);
    MapCommandRange(IDC_MARGINS_HEADER_NONE, IDC_MARGINS_HEADER_ALWAYS, BN_CLICKED, &CMarginsDlg::OnHeaderChoice);
    MapCommandRange(IDC_MARGINS_FOOTER_NONE, IDC_MARGINS_FOOTER_ALWAYS, BN_CLICKED, &CMarginsDlg::OnFooterChoice);
}

BOOL CMarginsDlg::OnInitDialog() {
    CSetupPage::OnInitDialog();
    InitStrings(L"MarginsDlg");
    // Values loaded before the window existed take effect on the edits here, since ReadValues
    // skips this step without a window.
    ApplyEnabling();
    return TRUE;
}

void CMarginsDlg::DoDataExchange(CDataExchange* dx) {
    // Each radio group is named by its button for index 0, which for the margins is not the one
    // with the lowest id.
    DDX_Radio(dx, IDC_MARGINS_PRINTER, marginType_);
    DDX_Radio(dx, IDC_MARGINS_HEADER_NONE, headerType_);
    DDX_Radio(dx, IDC_MARGINS_FOOTER_NONE, footerType_);
    DDX_Text(dx, IDC_MARGINS_TOP, marginTop_);
    DDX_Text(dx, IDC_MARGINS_BOTTOM, marginBottom_);
    DDX_Text(dx, IDC_MARGINS_LEFT, marginLeft_);
    DDX_Text(dx, IDC_MARGINS_RIGHT, marginRight_);
    DDX_Text(dx, IDC_MARGINS_HEADER_LEFT, headerLeft_);
    DDX_Text(dx, IDC_MARGINS_HEADER_CENTER, headerCenter_);
    DDX_Text(dx, IDC_MARGINS_HEADER_RIGHT, headerRight_);
    DDX_Text(dx, IDC_MARGINS_FOOTER_LEFT, footerLeft_);
    DDX_Text(dx, IDC_MARGINS_FOOTER_CENTER, footerCenter_);
    DDX_Text(dx, IDC_MARGINS_FOOTER_RIGHT, footerRight_);
}

HRESULT CMarginsDlg::LoadSettings(IVdxTaskProperties* task) {
    if (!task) _com_issue_error(E_POINTER);
    loadResult_ = E_UNEXPECTED;  // until the values are read (a raised error leaves it so)
    loadResult_ = ReadValues(task);
    return loadResult_;
}

// The tables pair each value name with a reference to its member, so the loops assign straight
// into the page. A failing read returns at once: fields read before it already hold new values,
// while the controls are not refreshed.
HRESULT CMarginsDlg::ReadValues(IVdxTaskProperties* task) {
    struct Type {
        const wchar_t* name;
        int& field;
    };
    struct Margin {
        const wchar_t* name;
        float& field;
    };
    struct Text {
        const wchar_t* name;
        CString& field;
    };
    const Type types[] = {{kMarginType, marginType_}, {kHeaderType, headerType_}, {kFooterType, footerType_}};
    const Margin margins[] = {{kMarginTop, marginTop_},
                              {kMarginBottom, marginBottom_},
                              {kMarginRight, marginRight_},
                              {kMarginLeft, marginLeft_}};
    const Text texts[] = {{kHeaderLeft, headerLeft_},     {kHeaderCenter, headerCenter_},
                          {kHeaderRight, headerRight_},   {kFooterLeft, footerLeft_},
                          {kFooterCenter, footerCenter_}, {kFooterRight, footerRight_}};
    _variant_t value;
    HRESULT hr = S_OK;
    for (const Type& type : types) {
        hr = ReadValueAs(task, type.name, VT_I4, value);
        if (FAILED(hr)) return hr;
        // A task without stored choices asks the user at launch.
        if (hr == S_OK) type.field = V_I4(&value);
        // S_FALSE passes the FAILED test, so an absent choice has to be handled by itself.
        if (hr == S_FALSE) type.field = MarginsAskAtLaunch;
    }
    for (const Margin& margin : margins) {
        hr = ReadValueAs(task, margin.name, VT_R4, value);
        if (FAILED(hr)) return hr;
        // An absent margin, like an absent text below, leaves its field as it was: the initial
        // value, or that of an earlier load.
        if (hr == S_OK) margin.field = V_R4(&value);
    }
    for (const Text& text : texts) {
        hr = ReadValueAs(task, text.name, VT_BSTR, value);
        if (FAILED(hr)) return hr;
        // The length comes from the BSTR itself, not from a search for the terminator.
        if (hr == S_OK) text.field = CString(V_BSTR(&value), static_cast<int>(SysStringLen(V_BSTR(&value))));
    }
    if (m_hWnd) {
        UpdateData(FALSE);
        ApplyEnabling();
    }
    // This is the answer of the last read, so a missing right footer text gives S_FALSE, which
    // still counts as a successful load.
    return hr;
}

HRESULT CMarginsDlg::SaveSettings(IVdxTaskProperties* task) {
    // A page that could not read the stored values never writes its defaults over them.
    HRESULT hr = loadResult_;
    if (SUCCEEDED(hr)) {
        if (!task) _com_issue_error(E_POINTER);
        hr = WriteValues(task);
    }
    // Reached by a failed load as well as a failed write, so the user also learns why nothing was
    // saved.
    if (FAILED(hr)) ShowHostError(m_hWnd, hr);
    return hr;
}

HRESULT CMarginsDlg::WriteValues(IVdxTaskProperties* task) {
    // All variants are built before the first write. The order decides what a failed save leaves
    // behind: if the top margin fails, the three types are already stored and nothing after them
    // is. The types match those ReadValues asks for: VT_I4, VT_R4 and VT_BSTR.
    const std::pair<const wchar_t*, _variant_t> values[] = {
        {kMarginType, _variant_t(long(marginType_), VT_I4)},
        {kHeaderType, _variant_t(long(headerType_), VT_I4)},
        {kFooterType, _variant_t(long(footerType_), VT_I4)},
        {kMarginTop, _variant_t(marginTop_)},
        {kMarginBottom, _variant_t(marginBottom_)},
        {kMarginLeft, _variant_t(marginLeft_)},
        {kMarginRight, _variant_t(marginRight_)},
        {kHeaderLeft, _variant_t(static_cast<const wchar_t*>(headerLeft_))},
        {kHeaderCenter, _variant_t(static_cast<const wchar_t*>(headerCenter_))},
        {kHeaderRight, _variant_t(static_cast<const wchar_t*>(headerRight_))},
        {kFooterLeft, _variant_t(static_cast<const wchar_t*>(footerLeft_))},
        {kFooterCenter, _variant_t(static_cast<const wchar_t*>(footerCenter_))},
        {kFooterRight, _variant_t(static_cast<const wchar_t*>(footerRight_))},
    };
    HRESULT hr = S_OK;
    for (const auto& [name, value] : values) {
        hr = task->SetValue(_bstr_t(name), value);
        if (FAILED(hr)) return hr;
    }
    return hr;
}

void CMarginsDlg::OnMarginChoice(UINT id) {
    // The field is set from the button's id without a data exchange, so a click does not parse the
    // number edits.
    marginType_ = IndexOf(kMarginChoices, id);
    ApplyEnabling();
}

void CMarginsDlg::OnHeaderChoice(UINT id) {
    headerType_ = IndexOf(kHeaderChoices, id);
    ApplyEnabling();
}

void CMarginsDlg::OnFooterChoice(UINT id) {
    footerType_ = IndexOf(kFooterChoices, id);
    ApplyEnabling();
}

// Each section depends on its own type alone. Disabled edits keep their contents, and WriteValues
// stores those fields too.
void CMarginsDlg::ApplyEnabling() {
    for (int id : {IDC_MARGINS_TOP, IDC_MARGINS_BOTTOM, IDC_MARGINS_LEFT, IDC_MARGINS_RIGHT})
        mbEnableCtrl(id, marginType_ == MarginsCustom);
    for (int id : {IDC_MARGINS_HEADER_LEFT, IDC_MARGINS_HEADER_CENTER, IDC_MARGINS_HEADER_RIGHT})
        mbEnableCtrl(id, headerType_ == HeaderFooterAlways);
    for (int id : {IDC_MARGINS_FOOTER_LEFT, IDC_MARGINS_FOOTER_CENTER, IDC_MARGINS_FOOTER_RIGHT})
        mbEnableCtrl(id, footerType_ == HeaderFooterAlways);
}
