// The world of the command tests: a single-threaded apartment as on the vault client's thread, and
// the client installed with the add-in started on it for the whole program, so that the texts come
// from the client's string files and the localised run-time dialogs find their second base.
#include <gtest/gtest.h>
#include <objbase.h>

#include <memory>

#include "ClientInstallation.h"
#include "DispatchModule.h"
#include "TempFolder.h"

namespace {

class CommandEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(base_.created());
        HRESULT hr =
            standin::ClientInstallation::Install(base_.path(), standin::TypeLibBesideProgram(), &client_);
        ASSERT_EQ(S_OK, hr) << "client installation: " << std::hex << hr;
        // As Dispatch.dll's entry does when the client loads it.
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

testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new CommandEnvironment);

}  // namespace
