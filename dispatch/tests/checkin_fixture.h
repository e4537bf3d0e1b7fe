// What the check-in command's tests share: a vault with the file Parts\Bracket.prt checked out by
// the logged-in user (user 1) on this computer, its local copy changed since version 1, and one
// check-in command in the running action.
#pragma once
#include <fstream>
#include <string>

#include "CheckInCommand.h"
#include "commands_runtime_fixture.h"

namespace runtimetest {

class CheckInTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        parts_ = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
        bracket_ = Model().AddFile(parts_, L"Bracket.prt", 1, "version 1");
        ASSERT_NE(0, bracket_);
        CheckOutHere(bracket_, "changed");
    }

    std::wstring PartsPath() const { return root_.path() + L"\\Parts"; }
    std::wstring BracketPath() const { return PartsPath() + L"\\Bracket.prt"; }

    // Checked out by the logged-in user here, with a local copy that holds `content`.
    void CheckOutHere(long fileId, const char* content) {
        ASSERT_TRUE(Model().CheckOutFile(fileId, Model().UserName(), Model().ComputerName()));
        std::ofstream(Model().File(fileId)->localPath.c_str(), std::ios::binary | std::ios::trunc) << content;
    }

    CmdUnlockFile& AddCheckIn(const std::wstring& file, const wchar_t* comment = L"",
                              bool overwrite = false) {
        CmdUnlockFile& command = run_.Add<CmdUnlockFile>();
        command.Set(file.c_str(), comment, overwrite);
        return command;
    }

    long parts_ = 0;
    long bracket_ = 0;
};

}  // namespace runtimetest
