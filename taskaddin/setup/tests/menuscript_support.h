// The fixture of the menu command and script page tests.
#pragma once
#include "Dialog.h"
#include "setup_support.h"

namespace menuscripttest {

class PageTest : public setuptest::SetupPageTest {
  protected:
    void SetUp() override {
        SetupPageTest::SetUp();
        // The host stands for the client's modeless setup dialog: when a message box of a page
        // closes, the host is activated again, and a modal script must not take it for a modal.
        SetPropW(HostWindow(), CDialog::kDialogTemplateProperty, reinterpret_cast<HANDLE>(1));
    }
    void TearDown() override {
        RemovePropW(HostWindow(), CDialog::kDialogTemplateProperty);
        SetupPageTest::TearDown();
    }
};

}  // namespace menuscripttest
