// The check-in command and the change recorder: with Tempotrace.dll in the client's install folder
// the check-in asks whether it records, announces the file with the check-in's flags before the
// vault's check-in and ends the announcement after it, also when the check-in fails; without the
// library, or when it does not record, the check-in runs the same without a word to it.
#include <ModalScript.h>
#include <objbase.h>

#include <memory>
#include <string>
#include <vector>

#include "ClientInstallation.h"
#include "TempotraceLog.h"
#include "checkin_fixture.h"

namespace runtimetest {
namespace {

using Lines = std::vector<std::wstring>;

class RecordedCheckIn : public CheckInTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_TRUE(log_.Created());
        CheckInTest::SetUp();
    }
    void TearDown() override {
        Log().Observe(nullptr);
        client_.reset();
        CoUninitialize();
    }
    // Each installation in a folder of its own: a recorder once loaded stays loaded, so its file
    // cannot be replaced.
    void Install(bool tempotrace) {
        client_.reset();
        bases_.push_back(std::make_unique<standin::TempFolder>());
        ASSERT_TRUE(bases_.back()->created());
        HRESULT hr =
            standin::ClientInstallation::Install(bases_.back()->path(), standin::TypeLibBesideProgram(),
                                                 &client_, standin::ClientOptions{.tempotrace = tempotrace});
        ASSERT_EQ(S_OK, hr) << "client installation: " << std::hex << hr;
    }
    // Runs the action; answers what the recorder had been told when the vault's check-in came.
    Lines RunAndWatch() {
        Lines atCheckIn;
        Log().Observe([&](const standin::Call& call) {
            if (call.name == L"IVdxFile::CheckIn") atCheckIn = log_.Lines();
        });
        EXPECT_TRUE(run_.Run());
        Log().Observe(nullptr);
        return atCheckIn;
    }
    std::wstring Begin(int flags) const {
        return L"BeginOperation\t{" + BracketPath() + L"}\t" + std::to_wstring(flags) + L"\t0";
    }

    std::vector<std::unique_ptr<standin::TempFolder>> bases_;
    testwin::TempotraceLog log_;
    std::unique_ptr<standin::ClientInstallation> client_;
};

TEST_F(RecordedCheckIn, TheCheckInIsAnnouncedWithItsFlagsAndEndedAfterTheVaultsCheckIn) {
    Install(true);
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "new version");
        run_.action.Commands().clear();
        AddCheckIn(BracketPath(), L"comment", overwrite);
        CheckOutHere(bracket_, "changed");
        const long before = Model().LatestVersion(bracket_);
        const Lines earlier = log_.Lines();
        const int flags = overwrite ? 0x268 : 0x228;

        const Lines atCheckIn = RunAndWatch();

        Lines expected = earlier;
        expected.insert(expected.end(), {L"IsEnabled", Begin(flags)});
        EXPECT_EQ(expected, atCheckIn);
        expected.push_back(L"EndOperation");
        EXPECT_EQ(expected, log_.Lines());
        EXPECT_EQ(overwrite ? before : before + 1, Model().LatestVersion(bracket_));
        EXPECT_FALSE(Model().IsCheckedOut(bracket_));
    }
}

TEST_F(RecordedCheckIn, AFailedCheckInIsEndedTooAndToldInItsBox) {
    Install(true);
    AddCheckIn(BracketPath());
    Log().Fail(L"IVdxFile::CheckIn", E_ACCESSDENIED);
    mfctest::ModalScript script;
    script.ExpectMessageBox(IDOK, L"Dispatch");

    RunAndWatch();

    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(0u, script.Records()[0].text.find(L"Error checking in file\n")) << Narrow(script.Summary());
    EXPECT_EQ((Lines{L"IsEnabled", Begin(0x228), L"EndOperation"}), log_.Lines());
    EXPECT_TRUE(Model().IsCheckedOut(bracket_));
}

// Without the library nothing is called; a recorder that does not record is asked only; a file
// that is not checked out is passed over before the recorder is asked. The file is checked in
// all the same wherever there is something to check in.
TEST_F(RecordedCheckIn, WithoutARecordingRecorderTheCheckInRunsTheSameUntold) {
    struct Case {
        const char* what;
        bool library;
        bool enabled;
        bool checkedOut;
        Lines told;
    } cases[] = {
        {"no library", false, true, true, {}},
        {"not recording", true, false, true, {L"IsEnabled"}},
        {"not checked out", true, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install(c.library);
        log_.SetEnabled(c.enabled);
        const long file =
            Model().AddFile(parts_, std::wstring(L"Case") + std::to_wstring(&c - cases) + L".prt");
        if (c.checkedOut) CheckOutHere(file, "changed");
        run_.action.Commands().clear();
        AddCheckIn(Model().File(file)->localPath);
        const std::size_t earlier = log_.Lines().size();

        RunAndWatch();

        const Lines lines = log_.Lines();
        EXPECT_EQ(c.told, Lines(lines.begin() + static_cast<std::ptrdiff_t>(earlier), lines.end()));
        EXPECT_EQ(c.checkedOut ? 2 : 1, Model().LatestVersion(file));
        EXPECT_FALSE(Model().IsCheckedOut(file));
    }
}

}  // namespace
}  // namespace runtimetest
