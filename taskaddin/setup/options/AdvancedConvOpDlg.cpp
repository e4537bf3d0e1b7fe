/*
 * Hosts one format's option dialog, chosen by format id through OptionsOf, which also decides the
 * help section and whether a format has options at all. With a window, OnInitDialog creates the
 * option dialog and EmbedOptions sizes the frame around it; OK and reset are then passed on to it.
 * Without one, WriteOptionsHeadless makes the same kind of dialog object, loads it and runs its
 * OnOK. Either way SetSecondPointer comes first, before the options are loaded or the window is
 * created, and options_ owns the dialog.
 */
#include "AdvancedConvOpDlg.h"

#include <algorithm>
#include <cwctype>

#include "ConvOpDWG_DXFDlg.h"
#include "ConvOpFormatDlgs.h"
#include "ConvOpSTLDlg.h"
#include "Glimpane.h"
#include "OptionIds.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"

namespace {

// The format's name in a format list text such as "IGES (*.igs)": the text before the opening
// parenthesis, trimmed; empty when there is no parenthesis.
CString FormatNameOf(const CString& optionsText) {
    const int parenthesis = optionsText.Find(L'(');
    if (parenthesis < 0) return CString();
    // For "IGES (*.igs)" the parenthesis is at 5 and last moves back to 4, so Mid takes the 4
    // characters "IGES".
    int first = 0;
    int last = parenthesis;
    while (first < last && std::iswspace(optionsText[first])) ++first;
    while (last > first && std::iswspace(optionsText[last - 1])) --last;
    return optionsText.Mid(first, last - first);
}

// The option dialog of a format, from the table of output formats.
FormatOptions OptionsOf(long formatId) {
    for (const OutputFormatInfo& format : OutputFormatTable())
        if (format.id == formatId) return format.options;
    // An id missing from the table counts as a format without options, not as an error.
    return FormatOptions::None;
}

const wchar_t* HelpSectionOf(long formatId) {
    switch (OptionsOf(formatId)) {
        case FormatOptions::Acis:
            return L"ConvOpACISDlg";
        case FormatOptions::Pdf:
            return L"ConvOpPDFDlg";
        case FormatOptions::TiffPsd:
            return L"ConvOpTifPsdDlg";
        case FormatOptions::DxfDwg:
            return L"ConvOpDWG_DXFDlg";
        case FormatOptions::Vistral:
            return L"ConvOpVistralDlg";
        case FormatOptions::Iges:
            return L"ConvOpIGESDlg";
        case FormatOptions::Parasolid:
            return L"ConvOpParasolidDlg";
        case FormatOptions::Step:
            return L"ConvOpStepDlg";  // the help's name, not the dialog's layout section
        case FormatOptions::Stl:
            return L"ConvOpSTLDlg";
        case FormatOptions::Vrml:
            return L"ConvOpVRMLDlg";
        case FormatOptions::None:
            break;
    }
    return L"AdvancedConvOpDlg";
}

// Outer sizes, borders included, so that differences between windows fit the outer size that
// SetWindowPos takes.
SIZE WindowSize(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

CAdvancedConvOpDlg::CAdvancedConvOpDlg(IUnknown* task, long formatId, const CString& optionsText,
                                       IVdxVault5* vault, CWnd* parent, bool embedded)
    : CTaskDialog(IDD_ADVANCED_CONVOP, parent),
      formatId_(formatId),
      task_(task),
      vault_(vault),
      optionsText_(optionsText),
      embedded_(embedded) {
    MapCommand(IDC_ADVCONVOP_RESET_ALL, BN_CLICKED, &CAdvancedConvOpDlg::OnResetAll);
    MapCommand(IDC_ADVCONVOP_HELP, BN_CLICKED, &CAdvancedConvOpDlg::OnHelp);
    MapSize(&CAdvancedConvOpDlg::OnSize);
}

// The option dialog goes first: its window is a child of the frame's.
CAdvancedConvOpDlg::~CAdvancedConvOpDlg() { options_.reset(); }

// The caller owns the result, but the dialog gets this frame as its parent and so must not outlive
// it.
std::unique_ptr<CConvOpDlg> CAdvancedConvOpDlg::CreateOptionsDialog() {
    IUnknown* task = task_;
    switch (OptionsOf(formatId_)) {
        case FormatOptions::Acis:
            return std::make_unique<CConvOpACISDlg>(task, optionsText_, this);
        case FormatOptions::Pdf:
            return std::make_unique<CConvOpPDFDlg>(task, optionsText_, this);
        case FormatOptions::TiffPsd:
            return std::make_unique<CConvOpTifPsdDlg>(task, optionsText_, this);
        case FormatOptions::DxfDwg:
            return std::make_unique<CConvOpDWG_DXFDlg>(task, optionsText_, this);
        case FormatOptions::Vistral:
            return std::make_unique<CConvOpVistralDlg>(task, optionsText_, this, formatId_);
        case FormatOptions::Iges:
            return std::make_unique<CConvOpIGESDlg>(task, optionsText_, this);
        case FormatOptions::Parasolid:
            return std::make_unique<CConvOpParasolidDlg>(task, optionsText_, this);
        case FormatOptions::Step:
            return std::make_unique<CConvOpSTEPDlg>(task, optionsText_, this);
        case FormatOptions::Stl:
            return std::make_unique<CConvOpSTLDlg>(task, optionsText_, this);
        case FormatOptions::Vrml:
            return std::make_unique<CConvOpVRMLDlg>(task, optionsText_, this);
        case FormatOptions::None:
            break;
    }
    return nullptr;
}

HRESULT CAdvancedConvOpDlg::WriteOptionsHeadless() {
    options_ = CreateOptionsDialog();
    if (!options_) return S_OK;
    options_->SetSecondPointer(vault_);
    options_->LoadOptions(false);
    // Writing after a failed read would put constructor defaults over stored values that were
    // never read; the user was told of the failure, and the save fails with it.
    if (FAILED(options_->LoadResult())) return options_->LoadResult();
    // OnOK runs here without a window; the DWG/DXF dialog, for one, then skips its check of the
    // ticked entities, as its list of them is filled only in OnInitDialog.
    options_->OnOK();
    return options_->WriteResult();
}

bool CAdvancedConvOpDlg::HasOptions(long formatId) { return OptionsOf(formatId) != FormatOptions::None; }

BOOL CAdvancedConvOpDlg::OnInitDialog() {
    const BOOL result = CTaskDialog::OnInitDialog();
    CString title;
    title.Format(TaskText(22, L"Advanced Scripting Options (%s)"),
                 static_cast<const wchar_t*>(FormatNameOf(optionsText_)));
    SetWindowText(title);

    // Stays pushed until this function returns, so that the option dialog is also created with the
    // string file in place; InitStrings would pop it right away.
    VelmoraStringFileScope strings;
    mbInitStrWnd(m_hWnd, L"AdvancedConvOpDlg", TRUE, L"", L"", L"");
    // Anchored before EmbedOptions resizes the frame, so that OnSize can move the buttons along
    // with its edges.
    mvFixCtrl(IDOK, AnchorRight | AnchorBottom);
    mvFixCtrl(IDCANCEL, AnchorRight | AnchorBottom);
    mvFixCtrl(IDC_ADVCONVOP_HELP, AnchorRight | AnchorBottom);
    mvFixCtrl(IDC_ADVCONVOP_RESET_ALL, AnchorLeft | AnchorBottom);

    options_ = CreateOptionsDialog();
    if (!options_) return result;
    options_->SetSecondPointer(vault_);
    if (!embedded_) {
        // No caller shows the frame without its option dialog inside.
        options_->CreateChild(nullptr);
        return FALSE;
    }
    if (options_->CreateChild(this)) EmbedOptions();
    return result;
}

// The frame keeps its space around the placeholder and swaps the placeholder's size for the option
// dialog's. A frame of 500 by 400 with a placeholder of 460 by 300 and options of 480 by 350
// becomes 500 - 460 + 480 = 520 wide and 400 - 300 + 350 = 450 high; the width does not go below
// the scaled 480.
void CAdvancedConvOpDlg::EmbedOptions() {
    options_->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    const SIZE frame = WindowSize(m_hWnd);
    const SIZE placeholder = WindowSize(::GetDlgItem(m_hWnd, IDC_ADVCONVOP_PLACEHOLDER));
    const SIZE options = WindowSize(options_->m_hWnd);
    const int width = std::max<int>(frame.cx - placeholder.cx + options.cx, CDPIHelper::get()->scaleX(480));
    const int height = frame.cy - placeholder.cy + options.cy;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CAdvancedConvOpDlg::OnSize(UINT, int, int) {
    Default();
    // A size message can come while the window is being created, before OnInitDialog has set up
    // the StrWnd part.
    if (mbIsStrWndInitialized()) mvUpdateFixedCtrls();
}

void CAdvancedConvOpDlg::OnOK() {
    if (!options_) return EndLocalisedDialog(IDOK);
    options_->OnOK();
    // On a refusal the frame stays open, so that the user can correct the options.
    if (!options_->HasError()) EndLocalisedDialog(IDOK);
}

void CAdvancedConvOpDlg::OnCancel() { EndLocalisedDialog(IDCANCEL); }

void CAdvancedConvOpDlg::OnResetAll() {
    if (options_) options_->LoadOptions(true);
}

void CAdvancedConvOpDlg::OnHelp() {
    StrWnd::mzbShowHelp(nullptr, HelpSectionOf(formatId_), kTaskStringFile, 0);
}
