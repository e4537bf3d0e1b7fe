// The vault file commands: get, check out, move file and move folder, each run against the
// stand-in's vault and the disk and read back from both; every failing host call shows its
// heading with the vault's text for the code, and nothing is half done.
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "MessageBoxes.h"
#include "VaultFileCommands.h"
#include "commands_runtime_fixture.h"

namespace runtimetest {
namespace {

using dispatchtest::MessageBoxes;

// The literal does not fit a signed 32-bit value and is therefore unsigned; the cast turns it into
// the negative HRESULT that failure codes are.
constexpr HRESULT kFileIsLocked = static_cast<HRESULT>(0x80040211);

// Folders count as well as files, since any attributes at all mean that the path exists.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Reads in binary mode, so line ends are not converted. A file that is missing or empty gives an
// empty string, which no expected content here equals.
std::string ReadFile(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every test starts with Plate.txt in the Parts folder at version 3, next to an empty Archive
// folder. Most tests build a command and call its Run directly with the run's context; those that
// need the whole action go through run_.Run().
class VaultFilesTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_TRUE(boxes_.Installed());
        parts_ = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
        archive_ = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Archive");
        plate_ = Model().AddFile(parts_, L"Plate.txt", 3, "plate v3");
        ASSERT_NE(0, plate_);
        // Both folder paths end with a backslash, so a file name can be appended directly.
        partsPath_ = root_.path() + L"\\Parts\\";
        archivePath_ = root_.path() + L"\\Archive\\";
        platePath_ = partsPath_ + L"Plate.txt";
    }
    // The command is added to the action of the run. The check-out command takes a single path, so
    // the choice must be made at compile time: an ordinary if would also have to compile the
    // two-argument Set for it.
    template <class Command>
    Command& Add(const std::wstring& first, const std::wstring& second = {}) {
        Command& command = run_.Add<Command>();
        if constexpr (std::is_same_v<Command, CmdLockFile>)
            command.Set(first.c_str());
        else
            command.Set(first.c_str(), second.c_str());
        return command;
    }
    // heading + "\n" + the vault's description of the code.
    std::wstring Report(const std::wstring& heading, HRESULT code) {
        // The expected text is asked of the same vault that the command uses, so the tests hold no
        // wording of their own for a code. The _bstr_t objects free the strings they are given.
        _bstr_t name, description;
        EXPECT_EQ(S_OK,
                  vault_->GetErrorNameAndDescription(code, name.GetAddress(), description.GetAddress()));
        return heading + L"\n" + std::wstring(description);
    }
    std::wstring Cause(HRESULT code) {
        // The heading has 26 characters and the line break is at index 26, so inserting at 27 puts
        // "Cause:" at the start of the second line, right before the vault's text.
        return Report(L"Error moving/renaming file", code).insert(27, L"Cause:");
    }
    std::wstring LastBox() const { return boxes_.Boxes().empty() ? L"(none)" : boxes_.Boxes().back().text; }

    MessageBoxes boxes_;
    long parts_ = 0, archive_ = 0, plate_ = 0;
    std::wstring partsPath_, archivePath_, platePath_;
};

// ---- get file

TEST_F(VaultFilesTest, GetFileFetchesTheLatestVersionWhenTheLocalCopyIsMissingOrOlderAndAsked) {
    // A missing copy is fetched even when refreshing is not asked for; an old copy at version 1
    // stays at 1 unless it is, and then becomes 3.
    struct Case {
        bool refreshOlder;
        long localVersion;  // 0: no local copy
        long expected;
        bool fetched;
    } cases[] = {{false, 0, 3, true}, {false, 1, 1, false}, {true, 1, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localVersion);
        if (c.localVersion == 0)
            Model().RemoveLocalCopy(plate_);
        else
            ASSERT_EQ(S_OK, Model().WriteLocalCopy(plate_, c.localVersion));
        // The flag and the log are reset for each case, so both the refresh and the number of
        // calls below belong to this run alone.
        run_.action.refresh = false;
        Log().Clear();
        CmdGetFile command(&run_.action);
        command.Set(L"%Folder%Plate.txt", c.refreshOlder);
        // The variable is added only after Set has taken the path, so its name must be replaced
        // when the command runs.
        AddVariable(L"Folder", Variable::VarTypeStaticString, partsPath_.c_str());

        EXPECT_TRUE(command.Run(&run_.context));

        EXPECT_EQ(c.expected, Model().LocalVersion(plate_));
        EXPECT_EQ(c.fetched, run_.action.refresh);
        EXPECT_EQ(c.fetched ? 1u : 0u, Log().CallsTo(L"IVdxFile::GetLocalVersion").size());
        if (c.fetched) {
            // The call must name the file by its id first and the folder it lies in as the third
            // argument.
            EXPECT_EQ(std::to_wstring(plate_) + L", 0, " + std::to_wstring(parts_) + L", 1, ",
                      Log().CallsTo(L"IVdxFile::GetLocalVersion")[0].args);
        }
        run_.action.Variables().clear();
    }
    EXPECT_TRUE(boxes_.Boxes().empty()) << Narrow(boxes_.Summary());
}

TEST_F(VaultFilesTest, GetFileReportsAFailingCallWithTheVaultsTextAndFetchesNothing) {
    // With no local copy every case has something to fetch, so a version still at 0 afterwards
    // shows that the failing call stopped the command.
    Model().RemoveLocalCopy(plate_);
    struct Case {
        const wchar_t* call;  // null: a path outside the vault
        HRESULT code;         // S_OK: success without the object
        HRESULT shown;
    } cases[] = {
        {nullptr, S_FALSE, S_FALSE},
        {L"IVdxVault5::GetFileFromPath", E_ACCESSDENIED, E_ACCESSDENIED},
        {L"IVdxVault5::GetFileFromPath", S_OK, E_POINTER},
        {L"IVdxFolder::GetId", E_FAIL, E_FAIL},
        {L"IVdxFile::GetLocalVersion", E_ACCESSDENIED, E_ACCESSDENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call ? Narrow(c.call) : "outside");
        CmdGetFile command(&run_.action);
        // The path climbs out of the vault's root with "..", so it names a place that the vault
        // does not hold.
        command.Set(c.call ? platePath_.c_str() : (root_.path() + L"\\..\\Elsewhere.txt").c_str(), false);
        // A call that reports success but hands back no object has to be told as E_POINTER, not as
        // success.
        if (c.call && c.code == S_OK) Log().Hollow(c.call);
        if (c.call && c.code != S_OK) Log().Fail(c.call, c.code);

        EXPECT_FALSE(command.Run(&run_.context));
        // The faults go before Report asks the vault for its text, so that the check itself runs
        // against a working vault.
        Log().ClearFaults();

        EXPECT_EQ(Report(L"Error getting file", c.shown), LastBox());
        EXPECT_EQ(0, Model().LocalVersion(plate_));
        EXPECT_FALSE(run_.action.refresh);
    }
    // No box is cleared between the cases, so the total proves one box for each of the five.
    EXPECT_EQ(5u, boxes_.Boxes().size());
}

// ---- check out

TEST_F(VaultFilesTest, CheckOutChecksTheFileOutIntoItsFolder) {
    // Goes through the whole action rather than the command alone, so the refresh flag is seen as
    // it stands after a complete run.
    Add<CmdLockFile>(platePath_);

    EXPECT_TRUE(run_.Run());

    EXPECT_TRUE(boxes_.Boxes().empty()) << Narrow(boxes_.Summary());
    EXPECT_EQ(Model().UserName(), Model().CheckedOutUser(plate_));
    EXPECT_EQ(parts_, Model().CheckedOutFolderId(plate_));
    EXPECT_TRUE(run_.action.refresh);
    // The file was not checked out before the run, so there is no earlier check-out to keep.
    EXPECT_FALSE(run_.action.keptCheckedOut);
}

TEST_F(VaultFilesTest, CheckOutReportsAFailingCallAndChecksNothingOut) {
    // The faults follow the command's steps: finding the file, reading its folder's id, and the
    // check-out itself. At each one the heading is the same and the file stays free.
    struct Case {
        const wchar_t* call;
        HRESULT code;
        HRESULT shown;
    } cases[] = {
        {L"IVdxVault5::GetFileFromPath", E_ACCESSDENIED, E_ACCESSDENIED},
        {L"IVdxVault5::GetFileFromPath", S_OK, E_POINTER},
        {L"IVdxFolder::GetId", E_FAIL, E_FAIL},
        {L"IVdxFile::CheckOut", E_ACCESSDENIED, E_ACCESSDENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.call));
        CmdLockFile command(&run_.action);
        command.Set(platePath_.c_str());
        if (c.code == S_OK)
            Log().Hollow(c.call);
        else
            Log().Fail(c.call, c.code);

        EXPECT_FALSE(command.Run(&run_.context));
        Log().ClearFaults();

        EXPECT_EQ(Report(L"Error checking out file", c.shown), LastBox());
        EXPECT_FALSE(Model().IsCheckedOut(plate_));
        EXPECT_FALSE(run_.action.refresh);
    }
}

// Before a state change a file the user has checked out here is kept so; a check-out of anyone
// else, or of the user elsewhere, is the file being locked. The current user is user 1: a user
// id above 0 is a check-out.
TEST_F(VaultFilesTest, BeforeAStateChangeCheckOutKeepsTheUsersOwnCheckOutAndRefusesAnyOther) {
    const long ann = Model().AddUser(L"Ann");
    ASSERT_NE(0, ann);
    // Only the first row, the same user on the same computer in the file's own folder, is kept.
    // Each other row changes exactly one of the three. The last has the right user and computer,
    // but the check-out was made in the root folder instead of Parts.
    struct Case {
        const wchar_t* user;      // null: the current user
        const wchar_t* computer;  // null: this computer
        long folder;              // 0: the file's own
        bool kept;
    } cases[] = {
        {nullptr, nullptr, 0, true},
        {L"Ann", nullptr, 0, false},
        {nullptr, L"FARAWAY", 0, false},
        {nullptr, nullptr, standin::VaultModel::kRootFolderId, false},
    };
    run_.context.beforeStateChange = true;
    for (const Case& c : cases) {
        // A new file for each case, numbered by its place in the array (File0.txt, File1.txt and
        // so on), so that no check-out carries over from the case before.
        const long file = Model().AddFile(parts_, L"File" + std::to_wstring(&c - cases) + L".txt");
        ASSERT_TRUE(Model().CheckOutFile(file, c.user ? c.user : Model().UserName(),
                                         c.computer ? c.computer : Model().ComputerName(), c.folder));
        run_.action.refresh = false;
        run_.action.keptCheckedOut = false;
        // The boxes pile up over the cases, so the count before the run is kept to see whether
        // this run added one.
        const std::size_t boxes = boxes_.Boxes().size();
        CmdLockFile command(&run_.action);
        command.Set(Model().File(file)->localPath.c_str());

        EXPECT_EQ(c.kept, command.Run(&run_.context));

        EXPECT_EQ(c.kept, run_.action.keptCheckedOut);
        EXPECT_EQ(c.kept, run_.action.refresh);
        if (!c.kept) {
            ASSERT_EQ(boxes + 1, boxes_.Boxes().size());
            EXPECT_EQ(Report(L"Error checking out file", kFileIsLocked), LastBox());
        } else {
            EXPECT_EQ(boxes, boxes_.Boxes().size()) << Narrow(boxes_.Summary());
        }
    }
    // Neither keeping nor refusing may try a check-out in the vault: the decision comes from the
    // state that was read.
    EXPECT_TRUE(Log().CallsTo(L"IVdxFile::CheckOut").empty());
}

TEST_F(VaultFilesTest, BeforeAStateChangeANotCheckedOutFileIsCheckedOutAndAFailingStateReadStops) {
    run_.context.beforeStateChange = true;
    CmdLockFile command(&run_.action);
    command.Set(platePath_.c_str());
    // If the command cannot tell who holds the file, it must stop there instead of trying the
    // check-out.
    Log().Fail(L"IVdxFile::GetLockedByUserId", E_ACCESSDENIED);
    EXPECT_FALSE(command.Run(&run_.context));
    Log().ClearFaults();
    ASSERT_EQ(1u, boxes_.Boxes().size());
    // A result of 0 means that the box begins with this text; what follows the path is left open.
    EXPECT_EQ(0u, LastBox().find(L"Error generating parameter file.\n\n Failed to check if the file '" +
                                 platePath_));
    EXPECT_FALSE(Model().IsCheckedOut(plate_));

    // The same command object runs a second time with the fault gone. It now checks the file out
    // itself, which does not count as a kept check-out.
    EXPECT_TRUE(command.Run(&run_.context));
    EXPECT_TRUE(Model().IsCheckedOut(plate_));
    EXPECT_FALSE(run_.action.keptCheckedOut);
}

// The flag that keeps a file checked out belongs to one run: the next run of the action starts
// without it.
TEST_F(VaultFilesTest, AKeptCheckOutIsForgottenWhenTheNextRunStarts) {
    ASSERT_TRUE(Model().CheckOutFile(plate_, Model().UserName(), Model().ComputerName()));
    Add<CmdLockFile>(platePath_);
    // This stays set for the second run as well, so only the start of a new run can account for
    // the flag being gone.
    run_.context.beforeStateChange = true;
    EXPECT_TRUE(run_.Run());
    EXPECT_TRUE(run_.action.keptCheckedOut);

    const long other = Model().AddFile(parts_, L"Other.txt");
    // The first command is taken out, because running it again would find its check-out still
    // there and set the flag anew.
    run_.action.Commands().clear();
    Add<CmdLockFile>(partsPath_ + L"Other.txt");
    EXPECT_TRUE(run_.Run());
    EXPECT_TRUE(Model().IsCheckedOut(other));
    EXPECT_FALSE(run_.action.keptCheckedOut);
}

// ---- move file

TEST_F(VaultFilesTest, MoveFileRenamesAndMovesInTheVaultAsTheTargetSays) {
    // The rows build on one another: Plate.txt is renamed in Parts, moved to Archive under its new
    // name, and then moved back and renamed in one step. A target with no folder renames in place,
    // and one ending in a backslash keeps the name.
    struct Case {
        const wchar_t* source;  // relative to the vault root; a bare name is in the current folder
        const wchar_t* target;
        const wchar_t* folder;  // where the file is afterwards
        const wchar_t* name;
    } cases[] = {
        {L"Parts\\Plate.txt", L"Renamed.txt", L"Parts", L"Renamed.txt"},
        {L"Parts\\Renamed.txt", L"Archive\\", L"Archive", L"Renamed.txt"},
        {L"Renamed.txt", L"Parts\\Plate.txt", L"Parts", L"Plate.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.target));
        // A bare name is passed on as it is, to be found through the current folder set below; in
        // the last row that is Archive.
        const std::wstring source = std::wcschr(c.source, L'\\') ? root_.path() + L"\\" + c.source : c.source;
        run_.context.currentFolderId = Model().File(plate_)->folderId;
        run_.action.refresh = false;
        CmdMoveFile command(&run_.action);
        // The joined target path is a temporary that lives until the end of this statement, which
        // covers the call to Set.
        command.Set(source.c_str(),
                    std::wcschr(c.target, L'\\') ? (root_.path() + L"\\" + c.target).c_str() : c.target);

        EXPECT_TRUE(command.Run(&run_.context));

        const std::wstring now = root_.path() + L"\\" + c.folder + L"\\" + c.name;
        // The id must be the one the file had from the start: it was moved, not copied and created
        // anew.
        EXPECT_EQ(plate_, Model().FileIdAt(now));
        EXPECT_EQ("plate v3", ReadFile(now));
        EXPECT_TRUE(run_.action.refresh);
    }
    EXPECT_TRUE(boxes_.Boxes().empty()) << Narrow(boxes_.Summary());
}

// Source and target are compared without regard to case, in the folder part as well as the name,
// so no rename reaches the vault and nothing needs a refresh.
TEST_F(VaultFilesTest, MoveFileWithOnlyTheCaseChangedDoesNothing) {
    CmdMoveFile command(&run_.action);
    command.Set(platePath_.c_str(), (root_.path() + L"\\PARTS\\plate.TXT").c_str());
    EXPECT_TRUE(command.Run(&run_.context));
    EXPECT_TRUE(Log().CallsTo(L"IVdxFile::RenameInVault").empty());
    EXPECT_FALSE(run_.action.refresh);
    EXPECT_EQ(platePath_, Model().File(plate_)->localPath);
}

TEST_F(VaultFilesTest, AFailingMoveAfterARenameKeepsTheRenameRefreshesAndSaysWhy) {
    // The command renames first and moves second. With only the move failing, the file ends up as
    // New.txt in Parts: the rename is not taken back, and since the vault did change, the refresh
    // is still asked for.
    Log().Fail(L"IVdxFile2::MoveToFolder", E_ACCESSDENIED);
    CmdMoveFile command(&run_.action);
    command.Set(platePath_.c_str(), (archivePath_ + L"New.txt").c_str());

    EXPECT_FALSE(command.Run(&run_.context));

    EXPECT_EQ(Cause(E_ACCESSDENIED), LastBox());
    EXPECT_EQ(plate_, Model().FileIdAt(partsPath_ + L"New.txt"));
    EXPECT_TRUE(run_.action.refresh);
}

TEST_F(VaultFilesTest, MoveFileReportsAFailingVaultCallAndMovesNothing) {
    // Both the file and the target folder are looked up before the rename, so a failure in either
    // leaves the file untouched. A rename that fails ends the command before the move.
    struct Case {
        const wchar_t* call;
        HRESULT code;  // S_OK: success without the object
        HRESULT shown;
    } cases[] = {
        {L"IVdxFile::RenameInVault", E_ACCESSDENIED, E_ACCESSDENIED},
        {L"IVdxVault5::GetFileFromPath", E_FAIL, E_FAIL},
        {L"IVdxVault5::GetFileFromPath", S_OK, E_POINTER},
        {L"IVdxVault5::GetFolderFromPath", S_OK, E_POINTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.call));
        run_.action.refresh = false;
        CmdMoveFile command(&run_.action);
        command.Set(platePath_.c_str(), (archivePath_ + L"New.txt").c_str());
        if (c.code == S_OK)
            Log().Hollow(c.call);
        else
            Log().Fail(c.call, c.code);

        EXPECT_FALSE(command.Run(&run_.context));
        Log().ClearFaults();

        EXPECT_EQ(Cause(c.shown), LastBox());
        // The vault's own record and the disk are both checked, as a move could leave the two
        // apart.
        EXPECT_EQ(platePath_, Model().File(plate_)->localPath);
        EXPECT_TRUE(Exists(platePath_));
        EXPECT_FALSE(run_.action.refresh);
    }
}

TEST_F(VaultFilesTest, MoveFileBetweenTheVaultAndTheDiskIsRefusedAndOnTheDiskItMovesTheFile) {
    standin::TempFolder outside;
    const std::wstring loose = outside.path() + L"\\Loose.txt";
    // The stream is a temporary, closed at the end of the statement, so no open handle stands in
    // the way of the move later on.
    std::ofstream(std::filesystem::path(loose)) << "loose";
    // Both directions are tried: out of the vault, and from the disk into it.
    for (const auto& [source, target] : {std::pair{platePath_, outside.path() + L"\\Plate.txt"},
                                         std::pair{loose, partsPath_ + L"Loose.txt"}}) {
        CmdMoveFile command(&run_.action);
        command.Set(source.c_str(), target.c_str());
        EXPECT_FALSE(command.Run(&run_.context));
        // The refusal shows the heading alone, with no cause below it, because no call has failed.
        EXPECT_EQ(L"Error moving/renaming file", LastBox());
        EXPECT_TRUE(Exists(source));
        EXPECT_FALSE(Exists(target));
    }

    CmdMoveFile command(&run_.action);
    // On the disk a bare target name also means the source's own folder, so the file becomes
    // Moved.txt beside where it was.
    command.Set(loose.c_str(), L"Moved.txt");
    EXPECT_TRUE(command.Run(&run_.context));
    EXPECT_EQ("loose", ReadFile(outside.path() + L"\\Moved.txt"));
    EXPECT_TRUE(run_.action.refresh);

    // A failing move on the disk names the file and the system's reason.
    command.Set(loose.c_str(), L"Again.txt");
    // The file was renamed to Moved.txt just above, so the source is gone and the system has a
    // reason to give.
    EXPECT_FALSE(command.Run(&run_.context));
    EXPECT_EQ(0u, LastBox().find(L"Error moving/renaming file : " + loose + L"\n")) << Narrow(LastBox());
    // The box must be longer than the heading line, which shows that a reason follows without
    // fixing the system's wording.
    EXPECT_LT((L"Error moving/renaming file : " + loose + L"\n").size(), LastBox().size());
}

// ---- move folder

TEST_F(VaultFilesTest, MoveFolderMovesOnTheDiskAndRefusesAnExistingTarget) {
    standin::TempFolder outside;
    const std::wstring source = outside.path() + L"\\Old", target = outside.path() + L"\\New";
    ASSERT_TRUE(CreateDirectoryW(source.c_str(), nullptr));
    std::ofstream(std::filesystem::path(source + L"\\Inside.txt")) << "inside";
    AddVariable(L"Base", Variable::VarTypeStaticString, outside.path().c_str());
    CmdMoveFolder& command = Add<CmdMoveFolder>(L"%Base%\\Old", L"%Base%\\New");

    EXPECT_TRUE(command.Run(&run_.context));
    EXPECT_EQ("inside", ReadFile(target + L"\\Inside.txt"));
    EXPECT_FALSE(Exists(source));
    // Unlike a file moved on the disk, a folder moved there does not ask for a refresh.
    EXPECT_FALSE(run_.action.refresh);

    // The source is made again, so that the second run can fail only because the target now
    // exists.
    ASSERT_TRUE(CreateDirectoryW(source.c_str(), nullptr));
    EXPECT_FALSE(command.Run(&run_.context));
    EXPECT_EQ(L"Error moving/renaming folder", LastBox());
    EXPECT_TRUE(Exists(source));
    // The folder that stood at the target keeps its content: the refused move neither replaced it
    // nor merged into it.
    EXPECT_EQ("inside", ReadFile(target + L"\\Inside.txt"));
}

}  // namespace
}  // namespace runtimetest
