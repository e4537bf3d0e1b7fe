/*
 * Loads eight paper, orientation and scale values from a task into fields and the paper combo box,
 * and writes them back. LoadSettings records its outcome in loadResult_, and SaveSettings writes
 * nothing if that is a failure. The combo box must be filled by OnInitDialog before a load can
 * select a paper in it, and its item data, not its position, carries the paper id. A load also
 * sets enablePending_, which the next paint uses to bring the scale controls in line with the
 * scale mode.
 */
#include "PaperSizeDlg.h"

#include <comdef.h>

#include <functional>
#include <utility>

#include "DataExchange.h"
#include "PaperSizeTable.h"
#include "PathPageValues.h"
#include "PrinterPaperIds.h"
#include "SetupResources.h"
#include "TaskValues.h"

namespace {

constexpr PaperSizeId kA4 = 10;
constexpr int kScaleMax = 999;

// The sizes the pages offer: those with a printer of their own but "Default".
bool IsOfferedPaper(PaperSizeId id) { return id != -1 && id != 1 && id != 11 && id != 12; }

// The comparison yields a bool, so the variant is a VT_BOOL and not a number: 1 gives true, 0
// gives false.
_variant_t Bool(int checked) { return _variant_t(checked > 0); }

}  // namespace

CPaperSizeDlg::CPaperSizeDlg(CWnd* parent) : CSetupPage(IDD_PAPER_SIZE_PAGE, parent) {
    MapCommand(IDC_PAPERSIZE_PORTRAIT, BN_CLICKED, &CPaperSizeDlg::OnPortrait);
    MapCommand(IDC_PAPERSIZE_LANDSCAPE, BN_CLICKED, &CPaperSizeDlg::OnLandscape);
    MapCommand(IDC_PAPERSIZE_SCALE_FIT, BN_CLICKED, &CPaperSizeDlg::OnScaleFit);
    MapCommand(IDC_PAPERSIZE_SCALE_SET, BN_CLICKED, &CPaperSizeDlg::OnScaleSet);
    MapMessage(WM_PAINT, &CPaperSizeDlg::OnPaint);
}

void CPaperSizeDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Radio(dx, IDC_PAPERSIZE_PORTRAIT, orientation_);
    DDX_Control(dx, IDC_PAPERSIZE_SIZE, paperCombo_);
    DDX_Check(dx, IDC_PAPERSIZE_USE_DRAWING, useDrawingSettings_);
    DDX_Check(dx, IDC_PAPERSIZE_USER_SIZE, userSizeChange_);
    DDX_Check(dx, IDC_PAPERSIZE_USER_ORIENTATION, userOrientationChange_);
    DDX_Check(dx, IDC_PAPERSIZE_USER_SCALE, userScaleChange_);
    DDX_Text(dx, IDC_PAPERSIZE_SCALE_VALUE, scaleValue_);
    DDX_Radio(dx, IDC_PAPERSIZE_SCALE_FIT, scaleMode_);
}

BOOL CPaperSizeDlg::OnInitDialog() {
    VelmoraStringFileScope strings;
    const BOOL result = CSetupPage::OnInitDialog();
    InitStrings(L"PaperSizeDlg");
    for (const PaperSize& paper : PaperSizeTable) {
        if (!IsOfferedPaper(paper.id)) continue;
        // The item index is not the paper id: with id 1 left out, "B" (id 2) is already the second
        // size added. The id therefore travels as item data.
        const int item = paperCombo_.AddString(paper.name);
        paperCombo_.SetItemData(item, static_cast<DWORD_PTR>(paper.id));
        // A4 is preselected so that a task without a stored size still leaves a selection for
        // SaveSettings to read.
        if (paper.id == kA4) paperCombo_.SetCurSel(item);
    }
    // UDM_SETRANGE takes the upper limit in the low word, so MAKELPARAM(999, 0) means 0 to 999.
    if (HWND spin = ::GetDlgItem(m_hWnd, IDC_PAPERSIZE_SCALE_SPIN)) {
        ::SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(kScaleMax, 0));
        ::SendMessageW(spin, UDM_SETBUDDY,
                       reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_PAPERSIZE_SCALE_VALUE)), 0);
    }
    return result;
}

HRESULT CPaperSizeDlg::LoadSettings(IVdxTaskProperties* task) {
    // Until the values are read the controls hold no stored state: a save must not write them.
    loadResult_ = E_UNEXPECTED;
    try {
        // Raised inside the try, so that a null task is also recorded in loadResult_.
        if (!task) _com_issue_error(E_POINTER);
        loadResult_ = ReadValues(task);
    } catch (const _com_error& error) {
        // The code is kept before the error goes on to the caller; a later SaveSettings returns
        // it.
        loadResult_ = error.Error();
        throw;
    }
    return loadResult_;
}

// Stored values of another type are converted, booleans and the scale included: a boolean
// VT_I4 65536 is true and a scale stored as text "250" is 250.
HRESULT CPaperSizeDlg::ReadValues(IVdxTaskProperties* task) {
    // Each step pairs a value name with the code that stores it. The scale flag is turned round:
    // true selects index 0, scale to fit, and false selects index 1.
    const std::pair<const wchar_t*, std::function<void(const VARIANT&)>> steps[] = {
        {taskvalue::kUseDrawingInfo, [&](const VARIANT& v) { useDrawingSettings_ = BoolOfValue(v); }},
        {taskvalue::kDefaultPaperSize, [&](const VARIANT& v) { SelectPaper(LongOfValue(v)); }},
        {taskvalue::kUserSizeChange, [&](const VARIANT& v) { userSizeChange_ = BoolOfValue(v); }},
        {taskvalue::kDefaultOrientation, [&](const VARIANT& v) { orientation_ = LongOfValue(v); }},
        {taskvalue::kUserOrientationChange,
         [&](const VARIANT& v) { userOrientationChange_ = BoolOfValue(v); }},
        {taskvalue::kScaleFit, [&](const VARIANT& v) { scaleMode_ = BoolOfValue(v) ? 0 : 1; }},
        {taskvalue::kScaleValue, [&](const VARIANT& v) { scaleValue_ = LongOfValue(v); }},
        {taskvalue::kUserScaleChange, [&](const VARIANT& v) { userScaleChange_ = BoolOfValue(v); }},
    };
    HRESULT firstFailure = S_OK;
    HRESULT hr = S_OK;
    for (const auto& [name, apply] : steps) {
        _variant_t value;
        hr = task->GetValue(_bstr_t(name), value.GetAddress());
        // An absent value answers S_FALSE and leaves the field alone.
        if (hr == S_OK) apply(value);
        // A failed read does not stop the loop. If the second and fifth reads fail, the other six
        // are still applied and the second's code is returned.
        if (FAILED(hr) && SUCCEEDED(firstFailure)) firstFailure = hr;
    }
    UpdateData(FALSE);
    // The enabling is left to OnPaint, which reads scaleMode_ when the page is next drawn.
    enablePending_ = true;
    return FAILED(firstFailure) ? firstFailure : hr;
}

// An id that is not in the list, such as 11, matches no item and leaves the selection unchanged.
void CPaperSizeDlg::SelectPaper(long paperId) {
    for (int item = 0; item < paperCombo_.GetCount(); ++item) {
        if (static_cast<long>(paperCombo_.GetItemData(item)) != paperId) continue;
        paperCombo_.SetCurSel(item);
        return;
    }
}

HRESULT CPaperSizeDlg::SaveSettings(IVdxTaskProperties* task) {
    // loadResult_ starts as S_OK, so a page that was never loaded may write its defaults.
    if (FAILED(loadResult_)) return loadResult_;
    if (!task) _com_issue_error(E_POINTER);
    // No field mirrors the paper selection, so it is read from the combo box; the other values
    // come from fields that the data exchange must have filled before.
    const long paper = static_cast<long>(paperCombo_.GetItemData(paperCombo_.GetCurSel()));
    const std::pair<const wchar_t*, _variant_t> writes[] = {
        {taskvalue::kUseDrawingInfo, Bool(useDrawingSettings_)},
        {taskvalue::kDefaultPaperSize, _variant_t(paper, VT_I4)},
        {taskvalue::kUserSizeChange, Bool(userSizeChange_)},
        {taskvalue::kDefaultOrientation, _variant_t(static_cast<long>(orientation_), VT_I4)},
        {taskvalue::kUserOrientationChange, Bool(userOrientationChange_)},
        {taskvalue::kScaleFit, _variant_t(scaleMode_ == 0)},
        {taskvalue::kScaleValue, _variant_t(static_cast<long>(scaleValue_), VT_I4)},
        {taskvalue::kUserScaleChange, Bool(userScaleChange_)},
    };
    HRESULT hr = S_OK;
    for (const auto& [name, value] : writes) {
        hr = task->SetValue(_bstr_t(name), value);
        // Writes made before the failure stay in the task.
        if (FAILED(hr)) break;
    }
    return hr;
}

void CPaperSizeDlg::EnableScaleValue(bool enable) {
    for (int id : {IDC_PAPERSIZE_SCALE_VALUE, IDC_PAPERSIZE_SCALE_SPIN, IDC_PAPERSIZE_USER_SCALE})
        mbEnableCtrl(id, enable);
}

LRESULT CPaperSizeDlg::OnPaint(WPARAM, LPARAM) {
    if (enablePending_) {
        EnableScaleValue(scaleMode_ != 0);
        // Cleared so that later paints do not repeat the enabling until another load asks for it.
        enablePending_ = false;
    }
    return Default();
}
