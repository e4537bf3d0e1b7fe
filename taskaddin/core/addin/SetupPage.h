// The base of the pages that the add-in object owns: setup, launch-time and details pages. A
// page is a modeless child dialog of a host window; destroying the object destroys its window.
#pragma once
#include "TaskDialog.h"

class CSetupPage : public CTaskDialog {
  protected:
    CSetupPage(UINT templateId, CWnd* parent) : CTaskDialog(templateId, parent) {}
};
