// The whole program runs in a single-threaded apartment, as the vault client's thread does, with
// the client installed: the host records that the manager builds (selections, command items)
// take their record info from the client's registered type library.
#include <gtest/gtest.h>
#include <objbase.h>

#include <memory>

#include "ClientInstallation.h"
#include "TempFolder.h"
#include "test_support.h"

namespace {

// vdx.tlb beside the program when the build put it there, else in the build tree.
std::wstring VdxTypeLibrary() {
    const std::wstring beside = standin::TypeLibBesideProgram();
    if (GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES) return beside;
    return velmoratest::ProgramFolder() + L"..\\..\\platform\\vdx\\vdx.tlb";
}

class VdxManagerEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_TRUE(base_.created());
        const HRESULT hr = standin::ClientInstallation::Install(base_.path(), VdxTypeLibrary(), &client_);
        ASSERT_EQ(S_OK, hr) << "installing the client from " << velmoratest::Narrow(VdxTypeLibrary())
                            << ": 0x" << std::hex << hr;
    }
    void TearDown() override {
        client_.reset();
        CoUninitialize();
    }

  private:
    standin::TempFolder base_;
    std::unique_ptr<standin::ClientInstallation> client_;
};

testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new VdxManagerEnvironment);

}  // namespace
