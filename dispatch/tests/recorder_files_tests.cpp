// The file and folder commands and the change recorder: with Tempotrace.dll in the client's install
// folder a vault folder created and a vault file deleted are reported after the vault made them; a
// copy, a change on the disk or a vault change that did not happen tells the recorder nothing.
#include <gtest/gtest.h>
#include <objbase.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ClientInstallation.h"
#include "FileCommands.h"
#include "TempFolder.h"
#include "TempotraceLog.h"
#include "commands_runtime_fixture.h"

namespace runtimetest {
namespace {

using Lines = std::vector<std::wstring>;

class RecordedFileCommands : public RunTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_TRUE(log_.Created());
        ASSERT_TRUE(base_.created());
        ASSERT_TRUE(outside_.created());
        HRESULT hr =
            standin::ClientInstallation::Install(base_.path(), standin::TypeLibBesideProgram(), &client_,
                                                 standin::ClientOptions{.tempotrace = true});
        ASSERT_EQ(S_OK, hr) << "client installation: " << std::hex << hr;
        RunTest::SetUp();
        parts_ = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
        bracket_ = Model().AddFile(parts_, L"Bracket.prt", 1, "bracket");
        ASSERT_NE(0, bracket_);
    }
    void TearDown() override {
        client_.reset();
        CoUninitialize();
    }

    // Runs the one command; answers the lines the recorder wrote meanwhile.
    template <class Command, class... Args>
    Lines RunAlone(Args&&... args) {
        run_.action.Commands().clear();
        run_.Add<Command>().Set(std::forward<Args>(args)...);
        const std::size_t earlier = log_.Lines().size();
        EXPECT_TRUE(run_.Run());
        const Lines lines = log_.Lines();
        return Lines(lines.begin() + static_cast<std::ptrdiff_t>(earlier), lines.end());
    }

    std::wstring Root() { return Model().RootPath(); }
    std::wstring PartsPath() { return Root() + L"\\Parts"; }
    std::wstring BracketPath() { return PartsPath() + L"\\Bracket.prt"; }

    standin::TempFolder base_;
    standin::TempFolder outside_;
    testwin::TempotraceLog log_;
    std::unique_ptr<standin::ClientInstallation> client_;
    long parts_ = 0;
    long bracket_ = 0;
};

TEST_F(RecordedFileCommands, AVaultFolderCreatedIsReportedWithTheFolderThatReceivedIt) {
    run_.context.currentFolderId = parts_;
    struct Case {
        const char* what;
        std::wstring pattern;
        Lines told;
    } cases[] = {
        {"below a named folder",
         PartsPath() + L"\\New",
         {L"IsEnabled",
          L"ReportFolderAdded\tAdd new folder through dispatch\t" + PartsPath() + L"\t" + Root() + L"\t8"}},
        {"a name alone, below the current folder",
         L"Fresh",
         {L"IsEnabled",
          L"ReportFolderAdded\tAdd new folder through dispatch\t" + PartsPath() + L"\t" + Root() + L"\t8"}},
        {"a vault folder that exists", PartsPath() + L"\\New", {}},
        {"on the disk", outside_.path() + L"\\made", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.told, RunAlone<CmdCreateFolder>(c.pattern.c_str())) << c.what;
    }
    EXPECT_NE(0, Model().FolderIdAt(PartsPath() + L"\\Fresh"));
}

TEST_F(RecordedFileCommands, AVaultFileDeletedIsReportedAsADeletionFromTheVault) {
    const std::wstring loose = outside_.path() + L"\\loose.txt";
    std::ofstream(loose.c_str(), std::ios::binary) << "loose";
    struct Case {
        const char* what;
        std::wstring path;
        bool fromVault;
        Lines told;
    } cases[] = {
        {"from the vault",
         BracketPath(),
         true,
         {L"IsEnabled", L"ReportFilesDeleted\tDeleting file through Dispatch\t{" + BracketPath() + L"}\t" +
                            Root() + L"\ttrue"}},
        {"no longer a vault file, so not deleted", BracketPath(), true, {}},
        {"from the disk", loose, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.told, RunAlone<CmdDeleteFile>(c.path.c_str(), c.fromVault)) << c.what;
    }
    EXPECT_FALSE(Model().File(bracket_)) << "gone from the vault";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(loose.c_str())) << "gone from the disk";
}

// A copy into a vault folder adds a file there, but copies are not the recorder's business.
TEST_F(RecordedFileCommands, ACopyIntoAVaultFolderIsNotReported) {
    const std::wstring source = outside_.path() + L"\\a.txt";
    std::ofstream(source.c_str(), std::ios::binary) << "a";
    EXPECT_EQ(Lines{}, RunAlone<CmdCopyFile>(source.c_str(), (PartsPath() + L"\\Copy.prt").c_str()));
    EXPECT_NE(0, Model().FileIdAt(PartsPath() + L"\\Copy.prt"));
}

}  // namespace
}  // namespace runtimetest
