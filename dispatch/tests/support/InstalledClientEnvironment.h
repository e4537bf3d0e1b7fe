// The world of a test program whose tests need the vault client installed: a single-threaded
// apartment as on the vault client's thread, and the client installed with the add-in started
// on it, as Dispatch.dll's entry does when the client loads it, so that the texts come from the
// installed client's string files and the localised dialogs find their second base. A program
// registers it once:
//     testing::Environment* const g_environment =
//         testing::AddGlobalTestEnvironment(new InstalledClientEnvironment);
#pragma once
#include <gtest/gtest.h>
#include <objbase.h>

#include <memory>

#include "ClientInstallation.h"
#include "DispatchModule.h"
#include "TempFolder.h"

class InstalledClientEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(base_.created());
        HRESULT hr =
            standin::ClientInstallation::Install(base_.path(), standin::TypeLibBesideProgram(), &client_);
        ASSERT_EQ(S_OK, hr) << "client installation: " << std::hex << hr;
        ASSERT_TRUE(theApp.InitInstance());
    }
    void TearDown() override {
        client_.reset();
        CoUninitialize();
    }

  private:
    standin::TempFolder base_;
    std::unique_ptr<standin::ClientInstallation> client_;
};
