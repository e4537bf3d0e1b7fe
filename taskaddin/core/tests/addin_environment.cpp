// Every test runs in a single-threaded apartment, as the vault client's thread is.
#include <gtest/gtest.h>
#include <objbase.h>

namespace {

class ComEnvironment : public testing::Environment {
  public:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
};

testing::Environment* const g_com = testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace
