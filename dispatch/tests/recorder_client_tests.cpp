// The change recorder client as the check-in command uses it: against the client installed with
// and without Tempotrace.dll, reading what the recorder was told from its log.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ClientInstallation.h"
#include "TempFolder.h"
#include "TempotraceClient.h"
#include "TempotraceLog.h"

namespace {

using Lines = std::vector<std::wstring>;

constexpr wchar_t kFile[] = L"C:\\Vault\\Parts\\Bracket.prt";
constexpr int kCheckInFlags = 0x228;
const std::wstring kBegin = L"BeginOperation\t{C:\\Vault\\Parts\\Bracket.prt}\t552\t0";

class RecorderClient : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_TRUE(base_.created());
        ASSERT_TRUE(log_.Created());
    }
    void TearDown() override {
        client_.reset();
        CoUninitialize();
    }
    void Install(bool tempotrace) {
        HRESULT hr =
            standin::ClientInstallation::Install(base_.path(), standin::TypeLibBesideProgram(), &client_,
                                                 standin::ClientOptions{.tempotrace = tempotrace});
        ASSERT_EQ(S_OK, hr) << "client installation: " << std::hex << hr;
    }
    std::wstring InstallFolder() const { return client_->Folders().install; }

    // The check-in's frame: the announcement lives across the vault's check-in.
    Lines CheckIn(bool* announced) {
        Lines duringCheckIn;
        {
            TempotraceOperation operation({kFile}, kCheckInFlags);
            *announced = operation.Announced();
            duringCheckIn = log_.Lines();
        }
        return duringCheckIn;
    }

    standin::TempFolder base_;
    testwin::TempotraceLog log_;
    std::unique_ptr<standin::ClientInstallation> client_;
};

TEST_F(RecorderClient, AnnouncesTheCheckInAndEndsItAfterwards) {
    Install(true);
    ASSERT_TRUE(TempotraceClient().Recorder()) << "no recorder in " << InstallFolder();
    bool announced = false;
    EXPECT_EQ((Lines{L"IsEnabled", kBegin}), CheckIn(&announced));
    EXPECT_TRUE(announced);
    EXPECT_EQ((Lines{L"IsEnabled", kBegin, L"EndOperation"}), log_.Lines());
}

TEST_F(RecorderClient, ARecorderThatIsNotEnabledIsAskedAndToldNothing) {
    Install(true);
    log_.SetEnabled(false);
    EXPECT_FALSE(TempotraceClient().IsEnabled());
    bool announced = true;
    CheckIn(&announced);
    EXPECT_FALSE(announced);
    EXPECT_EQ((Lines{L"IsEnabled", L"IsEnabled"}), log_.Lines());
}

TEST_F(RecorderClient, WithoutTheLibraryThereIsNoRecorder) {
    Install(false);
    EXPECT_EQ(nullptr, TempotraceClient().Recorder());
    EXPECT_FALSE(TempotraceClient().IsEnabled());
    bool announced = true;
    CheckIn(&announced);
    EXPECT_FALSE(announced);
    EXPECT_TRUE(log_.Lines().empty());
}

// A file of that name that is no library, or a library without the export: no recorder, silently.
TEST_F(RecorderClient, AFileThatGivesNoRecorderIsPassedOver) {
    Install(false);
    const std::wstring recorder = InstallFolder() + L"Tempotrace.dll";
    struct Case {
        const wchar_t* what;
        bool (*make)(const std::wstring& folder, const std::wstring& recorder);
    };
    const Case cases[] = {
        {L"not a library",
         [](const std::wstring&, const std::wstring& path) {
             std::ofstream(std::filesystem::path(path), std::ios::binary) << "MZ but nothing else";
             return true;
         }},
        {L"a library without GetTempotrace",
         [](const std::wstring& folder, const std::wstring& path) {
             return CopyFileW((folder + L"Alertine.dll").c_str(), path.c_str(), FALSE) != FALSE;
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.make(InstallFolder(), recorder)) << c.what;
        EXPECT_EQ(nullptr, TempotraceClient().Recorder()) << c.what;
        bool announced = true;
        CheckIn(&announced);
        EXPECT_FALSE(announced) << c.what;
        // The client let the library go again.
        EXPECT_TRUE(DeleteFileW(recorder.c_str())) << c.what << ": " << GetLastError();
    }
    EXPECT_TRUE(log_.Lines().empty());
}

}  // namespace
