// (to be written)
#include "AsmPartTemplateDlg.h"

#include "SetupResources.h"

CAsmPartTemplateDlg::CAsmPartTemplateDlg(UINT templateId, IVdxVault5* vault, bool launchMode)
    : CTaskDialog(templateId, nullptr), vault_(vault), launchMode_(launchMode) {}

void CAsmPartTemplateDlg::LoadSettings(IUnknown*) {}
void CAsmPartTemplateDlg::SaveSettings(IUnknown*) {}
bool CAsmPartTemplateDlg::NoViewsSelected() const { return false; }
void CAsmPartTemplateDlg::mvOnBlobTextChanged(Blob&) {}

CAsmTemplateDlg::CAsmTemplateDlg(IVdxVault5* vault, bool launchMode)
    : CAsmPartTemplateDlg(IDD_ASM_TEMPLATE, vault, launchMode) {}

CPartTemplateDlg::CPartTemplateDlg(IVdxVault5* vault, bool launchMode)
    : CAsmPartTemplateDlg(IDD_PART_TEMPLATE, vault, launchMode) {}
