// The file and folder commands run against the stand-in's vault and the disk of the Wine prefix:
// copy, delete, create folder, move file and move folder, their effects read back from both, their
// failures through the stand-in's knobs, and paths into which values bring a way out.
#include <comutil.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ConfinedPath.h"
#include "FileCommands.h"
#include "Registry.h"
#include "Texts.h"
#include "VaultErrors.h"
#include "VaultFileCommands.h"
#include "commands_fixture.h"

namespace {

using commandtest::CommandTest;
using commandtest::Entries;
using commandtest::Exists;
using commandtest::ReadFile;
using commandtest::Str;
using commandtest::SystemText;
using commandtest::WriteFile;

constexpr wchar_t kNamespaceKey[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise\\Namespace";
constexpr wchar_t kClearDuplicateVars[] = L"ClearDuplicateVarsForDispatch";

// The user's ClearDuplicateVarsForDispatch for the life of the object: absent, or the number.
class DuplicateVarsSetting {
  public:
    // The old value is deleted first, so that nullopt really means absent even if an earlier run
    // left a number behind; the delete's own error for a missing value does not matter. The checks
    // are EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow.
    explicit DuplicateVarsSetting(std::optional<DWORD> value) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kNamespaceKey, kClearDuplicateVars);
        if (!value) return;
        Registry key;
        EXPECT_TRUE(key.Open(HKEY_CURRENT_USER, kNamespaceKey, KEY_WRITE, true));
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key.Key(), kClearDuplicateVars, 0, REG_DWORD,
                                                reinterpret_cast<const BYTE*>(&*value), sizeof(DWORD)));
    }
    // Leaves the value absent, whatever the constructor found, so the next setting starts from
    // nothing.
    ~DuplicateVarsSetting() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kNamespaceKey, kClearDuplicateVars); }
    // A copy that ended first would delete the registry value while the original still counts on
    // it.
    DuplicateVarsSetting(const DuplicateVarsSetting&) = delete;
    DuplicateVarsSetting& operator=(const DuplicateVarsSetting&) = delete;
};

// The process's current directory for the life of the object.
class CurrentDirectory {
  public:
    // The old directory must be read before the new one is set, as it is what the destructor goes
    // back to.
    explicit CurrentDirectory(const std::wstring& directory) {
        GetCurrentDirectoryW(MAX_PATH, saved_);
        EXPECT_TRUE(SetCurrentDirectoryW(directory.c_str()));
    }
    // Windows does not remove a directory that is the current one of a process, so a test that
    // stands in a temporary folder has to step out of it before the folder is cleaned up. A local
    // object in the test body does that before TearDown runs.
    ~CurrentDirectory() { SetCurrentDirectoryW(saved_); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

  private:
    wchar_t saved_[MAX_PATH] = {};
};

class FileCommands : public CommandTest {
  protected:
    bool Copy(const std::wstring& source, const std::wstring& target) {
        auto& command = Make<CmdCopyFile>();
        command.Set(source.c_str(), target.c_str());
        return command.Run(&context);
    }
    // With fromVault false the path is deleted on the disk, with true it is looked up and removed
    // in the vault; there is no falling back from one to the other.
    bool Delete(const std::wstring& path, bool fromVault) {
        auto& command = Make<CmdDeleteFile>();
        command.Set(path.c_str(), fromVault);
        return command.Run(&context);
    }
    bool CreateFolder(const std::wstring& path) {
        auto& command = Make<CmdCreateFolder>();
        command.Set(path.c_str());
        return command.Run(&context);
    }
    bool Move(const std::wstring& source, const std::wstring& target) {
        auto& command = Make<CmdMoveFile>();
        command.Set(source.c_str(), target.c_str());
        return command.Run(&context);
    }
    bool MoveFolderTo(const std::wstring& source, const std::wstring& target) {
        auto& command = Make<CmdMoveFolder>();
        command.Set(source.c_str(), target.c_str());
        return command.Run(&context);
    }
    // Gives the logged arguments of one vault call, oldest first. Comparing the whole vector
    // therefore checks the number and order of the calls as well as their arguments. The log goes
    // back to its last Clear, not to the last command.
    std::vector<std::wstring> ArgsOf(const wchar_t* call) const {
        std::vector<std::wstring> args;
        for (const standin::Call& logged : client->Log().CallsTo(call)) args.push_back(logged.args);
        return args;
    }
    std::wstring Id(long id) const { return std::to_wstring(id); }
};

// ---- copy file

TEST_F(FileCommands, CopyOnTheDiskFollowsItsPaths) {
    WriteFile(outside + L"\\a.txt", "a");
    WriteFile(Drawings() + L"\\loose.txt", "loose");
    ASSERT_TRUE(CreateDirectoryW((outside + L"\\sub").c_str(), nullptr));
    // The order of the cases matters: the second overwrites sub\a.txt, which the first has just
    // made with the content "a", and so must leave "old" there. A name alone is read differently
    // on the two sides: as a source, loose.txt is found in the vault folder Drawings although the
    // process stands in the outside folder, while as a target, c.txt lands in the process's
    // current directory.
    struct Case {
        const char* what;
        std::wstring source;
        std::wstring target;
        std::wstring copy;
        std::string content;
    } cases[] = {
        {"into a folder, keeping the name", outside + L"\\a.txt", outside + L"\\sub\\",
         outside + L"\\sub\\a.txt", "a"},
        {"over a file that exists", outside + L"\\loose.txt.bak", outside + L"\\sub\\a.txt",
         outside + L"\\sub\\a.txt", "old"},
        {"a name alone from the current vault folder", L"loose.txt", outside + L"\\b.txt",
         outside + L"\\b.txt", "loose"},
        {"to a name alone in the current directory", outside + L"\\a.txt", L"c.txt", outside + L"\\c.txt",
         "a"},
        {"a vault file whose local copy is missing, fetched first", L"%PathToSelectedFile%", outside + L"\\",
         outside + L"\\Bracket.prt", "bracket v1"},
    };
    // The table above holds only paths, so the files it names can be set up here, as long as that
    // happens before the loop.
    WriteFile(outside + L"\\loose.txt.bak", "old");
    // Without its local copy the selected file cannot simply be copied from the disk, so the last
    // case has to get it from the vault first.
    client->Model().RemoveLocalCopy(bracketId);
    CurrentDirectory directory(outside);
    for (const Case& c : cases) {
        // An earlier copy has already set the flag, and the check below would pass on that old
        // value.
        action.refresh = false;
        EXPECT_TRUE(Copy(c.source, c.target)) << c.what << "\n" << boxes.Summary();
        EXPECT_EQ(c.content, ReadFile(c.copy)) << c.what;
        EXPECT_TRUE(action.refresh) << c.what;
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Summary();
    EXPECT_EQ("bracket v1", ReadFile(BracketPath())) << "the local copy is back";
    EXPECT_EQ(std::vector<std::wstring>{Id(bracketId) + L", 0, " + BracketPath() + L", 1, "},
              ArgsOf(L"IVdxFile::GetLocalVersion"))
        << "fetched once, for the copy whose local copy was missing";
}

// The flags differ by 16 alone: 1 when the setting is 0, and 1 + 16 = 17 when it is absent or any
// other number, for which 5 stands. So a missing setting acts like one that is switched on.
TEST_F(FileCommands, CopyIntoAVaultFolderAddsTheFileWithTheDuplicateVariablesFlagOfTheSetting) {
    WriteFile(outside + L"\\a.txt", "a");
    struct Case {
        std::optional<DWORD> setting;
        const wchar_t* name;
        long flags;
    } cases[] = {{std::nullopt, L"Absent.prt", 17}, {0, L"Off.prt", 1}, {5, L"On.prt", 17}};
    for (const Case& c : cases) {
        // Lives for one round of the loop, so each case has its own setting in the registry before
        // the copy runs and none is left for the next.
        DuplicateVarsSetting setting(c.setting);
        // Cleared so that the comparison below sees the AddFileCopy of this round alone.
        client->Log().Clear();
        action.refresh = false;
        EXPECT_TRUE(Copy(outside + L"\\a.txt", Parts() + L"\\" + c.name)) << c.name << "\n"
                                                                          << boxes.Summary();
        const long added = client->Model().FileIdAt(Parts() + L"\\" + c.name);
        // Stops the test here on failure, since the next line follows the pointer that the model
        // returns for this id.
        ASSERT_NE(0, added) << c.name << " is in the vault";
        EXPECT_EQ(partsId, client->Model().File(added)->folderId);
        EXPECT_EQ("a", ReadFile(Parts() + L"\\" + c.name));
        EXPECT_EQ(std::vector<std::wstring>{Id(partsId) + L", " + outside + L"\\a.txt, " + c.name + L", " +
                                            std::to_wstring(c.flags)},
                  ArgsOf(L"IVdxFolder::AddFileCopy"));
        EXPECT_TRUE(action.refresh);
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Summary();
}

TEST_F(FileCommands, CopyFailuresAreToldAndCopyNothing) {
    WriteFile(outside + L"\\a.txt", "a");
    const std::wstring heading = L"Error copying file";
    struct Case {
        const char* what;
        const wchar_t* fault;
        HRESULT code;
        std::wstring source;
        std::wstring target;
        std::wstring message;
        // Failing at the copy or the add itself still asks for a refresh, while failing in an
        // earlier lookup does not.
        bool refresh;
    } cases[] = {
        {"a source that is not there", nullptr, S_OK, outside + L"\\missing.txt", outside + L"\\copy.txt",
         heading + L" : " + outside + L"\\missing.txt\n" + SystemText(ERROR_FILE_NOT_FOUND), true},
        {"the vault refuses the add", L"IVdxFolder::AddFileCopy", E_ACCESSDENIED, outside + L"\\a.txt",
         Parts() + L"\\copy.txt", heading + L"\nCause:" + VaultText(E_ACCESSDENIED), true},
        {"the target folder's lookup fails", L"IVdxVault5::GetFolderFromPath", E_FAIL, outside + L"\\a.txt",
         Parts() + L"\\copy.txt", heading + L"\nCause:" + VaultText(E_FAIL), false},
        {"the target folder's lookup succeeds without a folder", L"IVdxVault5::GetFolderFromPath", S_OK,
         outside + L"\\a.txt", Parts() + L"\\copy.txt", heading + L"\nCause:" + VaultText(E_POINTER), false},
        {"the source's lookup succeeds without a file", L"IVdxVault5::GetFileFromPath", S_OK,
         outside + L"\\a.txt", outside + L"\\copy.txt", heading + L"\nCause:" + VaultText(E_POINTER), false},
    };
    for (const Case& c : cases) {
        // A fault stays armed until it is cleared, so the one from the case before must go before
        // the next is set.
        client->Log().ClearFaults();
        if (c.fault) client->Log().Fail(c.fault, c.code);
        action.refresh = false;
        EXPECT_FALSE(Copy(c.source, c.target)) << c.what;
        EXPECT_EQ(std::vector<std::wstring>{c.message}, TakeBoxes()) << c.what;
        EXPECT_EQ(c.refresh, action.refresh) << c.what;
        // The target is looked for on the disk and, in the next line, in the vault's model, as a
        // half-done add could leave a trace in just one of them.
        EXPECT_FALSE(Exists(c.target)) << c.what;
        EXPECT_EQ(0, client->Model().FileIdAt(c.target)) << c.what;
    }
}

// ---- delete file

TEST_F(FileCommands, DeleteRemovesAFileFromTheDiskOrFromTheVault) {
    const std::wstring readOnly = outside + L"\\read-only.txt";
    WriteFile(readOnly, "r");
    // Windows refuses to delete a file that has the read-only attribute, so this passes only if
    // the command deals with the attribute as well.
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(Delete(readOnly, false));
    EXPECT_FALSE(Exists(readOnly));
    EXPECT_TRUE(action.refresh);

    action.refresh = false;
    EXPECT_TRUE(Delete(L"%PathToSelectedFile%", true));
    EXPECT_FALSE(client->Model().File(bracketId)) << "gone from the vault";
    EXPECT_EQ(std::vector<std::wstring>{Id(partsId) + L", " + Id(bracketId) + L", 1"},
              ArgsOf(L"IVdxFolder::RemoveFile"));
    EXPECT_TRUE(action.refresh);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Summary();
}

// Unlike copying, creating and moving, a failed deletion shows no message; the false result is the
// only sign of it. The second case asks the vault for a file that exists on the disk alone, and
// that file must still be there at the end.
TEST_F(FileCommands, AFailedDeletionTellsNothingAndChangesNothing) {
    const std::wstring loose = outside + L"\\loose.txt";
    WriteFile(loose, "l");
    struct Case {
        const char* what;
        const wchar_t* fault;
        HRESULT code;
        std::wstring path;
        bool fromVault;
    } cases[] = {
        {"a file that is not on the disk", nullptr, S_OK, outside + L"\\missing.txt", false},
        {"a file that is not in the vault", nullptr, S_OK, loose, true},
        {"the vault refuses the deletion", L"IVdxFolder::RemoveFile", E_ACCESSDENIED, BracketPath(), true},
        {"the lookup succeeds without a file", L"IVdxVault5::GetFileFromPath", S_OK, BracketPath(), true},
    };
    for (const Case& c : cases) {
        client->Log().ClearFaults();
        if (c.fault) client->Log().Fail(c.fault, c.code);
        EXPECT_FALSE(Delete(c.path, c.fromVault)) << c.what;
        // The flag is not reset in the loop, because no case may set it; once set, it would fail
        // every case that follows.
        EXPECT_FALSE(action.refresh) << c.what;
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Summary();
    EXPECT_TRUE(Exists(loose));
    EXPECT_TRUE(client->Model().File(bracketId));
}

// ---- create folder

TEST_F(FileCommands, CreateFolderAddsAVaultFolderOrMakesOneOnTheDisk) {
    ASSERT_TRUE(CreateDirectoryW((outside + L"\\there").c_str(), nullptr));
    // The third case repeats the first on purpose: the folder now exists, so the command succeeds
    // without adding it or asking for a refresh. Disk folders succeed without a refresh too,
    // whether they are new or already there.
    struct Case {
        const char* what;
        std::wstring pattern;
        long parentId;  // 0: on the disk
        std::wstring made;
        bool refresh;
    } cases[] = {
        {"below a vault folder", Parts() + L"\\New", partsId, Parts() + L"\\New", true},
        {"a name alone, below the current folder", L"Fresh", drawingsId, Drawings() + L"\\Fresh", true},
        {"a vault folder that exists", Parts() + L"\\New", partsId, Parts() + L"\\New", false},
        {"on the disk", outside + L"\\made", 0, outside + L"\\made", false},
        {"on the disk, where it exists", outside + L"\\there", 0, outside + L"\\there", false},
    };
    for (const Case& c : cases) {
        action.refresh = false;
        EXPECT_TRUE(CreateFolder(c.pattern)) << c.what << "\n" << boxes.Summary();
        EXPECT_TRUE(Exists(c.made)) << c.what;
        // Used only to tell vault folders from disk folders, since the latter have no id in the
        // model. That the parent is the right one is proved by the logged AddSubFolder calls after
        // the loop.
        if (c.parentId) {
            EXPECT_NE(0, client->Model().FolderIdAt(c.made)) << c.what;
        }
        EXPECT_EQ(c.refresh, action.refresh) << c.what;
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Summary();
    EXPECT_EQ((std::vector<std::wstring>{Id(partsId) + L", New, 0", Id(drawingsId) + L", Fresh, 0"}),
              ArgsOf(L"IVdxFolder::AddSubFolder"))
        << "nothing added for the folder that exists";
}

TEST_F(FileCommands, CreateFolderToldEveryFailureOfItsLookupsAndAdd) {
    const std::wstring heading = L"Error creating folder";
    // The vault's reason follows the heading on a line of its own without the word "Cause:" that
    // copying and moving put before it, and a disk failure shows the heading alone. The plain name
    // "New" is needed to reach GetObjectById, as only a name without a folder makes the command
    // ask for the current one. In the last case a is missing, so a\b\c cannot be made, and a must
    // not be made on the way either.
    struct Case {
        const char* what;
        const wchar_t* fault;
        HRESULT code;
        std::wstring pattern;
        std::wstring message;
    } cases[] = {
        {"the add fails", L"IVdxFolder::AddSubFolder", E_ACCESSDENIED, Parts() + L"\\New",
         heading + L"\n" + VaultText(E_ACCESSDENIED)},
        {"the sub-folder lookup fails", L"IVdxFolder::GetSubFolder", E_FAIL, Parts() + L"\\New",
         heading + L"\n" + VaultText(E_FAIL)},
        {"the parent's lookup fails", L"IVdxVault5::GetFolderFromPath", E_FAIL, Parts() + L"\\New",
         heading + L"\n" + VaultText(E_FAIL)},
        {"the parent's lookup succeeds without a folder", L"IVdxVault5::GetFolderFromPath", S_OK,
         Parts() + L"\\New", heading + L"\n" + VaultText(E_POINTER)},
        {"the current folder cannot be had", L"IVdxVault5::GetObjectById", standin::kNotFound, L"New",
         heading + L"\n" + VaultText(standin::kNotFound)},
        {"a disk folder whose parent is missing", nullptr, S_OK, outside + L"\\a\\b\\c", heading},
    };
    for (const Case& c : cases) {
        client->Log().ClearFaults();
        if (c.fault) client->Log().Fail(c.fault, c.code);
        EXPECT_FALSE(CreateFolder(c.pattern)) << c.what;
        EXPECT_EQ(std::vector<std::wstring>{c.message}, TakeBoxes()) << c.what;
        EXPECT_FALSE(action.refresh) << c.what;
    }
    EXPECT_FALSE(Exists(Parts() + L"\\New"));
    EXPECT_FALSE(Exists(Drawings() + L"\\New"));
    EXPECT_FALSE(Exists(outside + L"\\a"));
    // Clearing the faults keeps the logged calls, so this counts over all cases: the first reached
    // the add, and the others stopped before it.
    EXPECT_TRUE(ArgsOf(L"IVdxFolder::AddSubFolder").size() == 1u) << "only the faulted add was tried";
}

// ---- move file and move folder

TEST_F(FileCommands, MoveFileRenamesAndMovesOnTheDisk) {
    WriteFile(outside + L"\\a.txt", "a");
    ASSERT_TRUE(CreateDirectoryW((outside + L"\\sub").c_str(), nullptr));
    // A name alone stays in the source's own folder, whereas a copy to a name alone goes to the
    // process's current directory.
    EXPECT_TRUE(Move(outside + L"\\a.txt", L"b.txt")) << "a name alone renames in the folder";
    EXPECT_EQ("a", ReadFile(outside + L"\\b.txt"));
    EXPECT_TRUE(Move(outside + L"\\b.txt", outside + L"\\sub\\")) << "a folder alone keeps the name";
    EXPECT_EQ("a", ReadFile(outside + L"\\sub\\b.txt"));
    action.refresh = false;
    // Paths that differ only in letter case count as the same file: the command reports success,
    // and the entry keeps its old spelling, b.txt, as the folder listing below confirms.
    EXPECT_TRUE(Move(outside + L"\\sub\\b.txt", outside + L"\\SUB\\B.TXT")) << "letter case only";
    EXPECT_FALSE(action.refresh) << "nothing to do";
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Summary();
    EXPECT_EQ((std::vector<std::wstring>{outside + L"\\sub\\b.txt"}), Entries(outside + L"\\sub"));

    EXPECT_FALSE(Move(outside + L"\\missing.txt", outside + L"\\x.txt"));
    EXPECT_EQ(std::vector<std::wstring>{L"Error moving/renaming file : " + outside + L"\\missing.txt\n" +
                                        SystemText(ERROR_FILE_NOT_FOUND)},
              TakeBoxes());
}

TEST_F(FileCommands, MoveFileRenamesAndMovesInTheVault) {
    const long sheet = client->Model().AddFile(drawingsId, L"Sheet.drw", 1, "sheet");
    ASSERT_NE(0, sheet);
    EXPECT_TRUE(Move(L"Sheet.drw", L"Sheet2.drw")) << "from the current folder\n" << boxes.Summary();
    EXPECT_EQ(L"Sheet2.drw", client->Model().File(sheet)->name);
    EXPECT_EQ("sheet", ReadFile(Drawings() + L"\\Sheet2.drw"));

    action.refresh = false;
    // Both the name and the folder change here, which takes two vault calls, RenameInVault and
    // then MoveToFolder. The sheet above stayed in its folder, so the log below has two renames
    // but only one move.
    EXPECT_TRUE(Move(L"%PathToSelectedFile%", Drawings() + L"\\Moved.prt")) << boxes.Summary();
    EXPECT_EQ(drawingsId, client->Model().File(bracketId)->folderId);
    EXPECT_EQ(L"Moved.prt", client->Model().File(bracketId)->name);
    EXPECT_EQ("bracket v1", ReadFile(Drawings() + L"\\Moved.prt"));
    EXPECT_FALSE(Exists(Parts() + L"\\Bracket.prt"));
    EXPECT_TRUE(action.refresh);
    EXPECT_EQ((std::vector<std::wstring>{Id(sheet) + L", Sheet2.drw, 1", Id(bracketId) + L", Moved.prt, 1"}),
              ArgsOf(L"IVdxFile::RenameInVault"));
    EXPECT_EQ(
        (std::vector<std::wstring>{Id(bracketId) + L", " + Id(partsId) + L", " + Id(drawingsId) + L", 0"}),
        ArgsOf(L"IVdxFile2::MoveToFolder"));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Summary();
}

TEST_F(FileCommands, MoveFileFailuresAreToldAndARenameThatWasDoneStays) {
    const std::wstring heading = L"Error moving/renaming file";
    WriteFile(outside + L"\\a.txt", "a");
    // The cases build on each other. In the first the rename to New.prt succeeds and the move then
    // fails; the rename is not undone, which is why a refresh is asked for and why every later
    // case expects New.prt as the name. Moving a vault file to a path outside the vault is refused
    // with the heading alone.
    struct Case {
        const char* what;
        const wchar_t* fault;
        HRESULT code;
        std::wstring target;
        std::wstring message;
        bool refresh;
        std::wstring bracketName;
    } cases[] = {
        {"the move after the rename fails", L"IVdxFile2::MoveToFolder", E_ACCESSDENIED,
         Drawings() + L"\\New.prt", heading + L"\nCause:" + VaultText(E_ACCESSDENIED), true, L"New.prt"},
        {"the rename fails", L"IVdxFile::RenameInVault", E_ACCESSDENIED, Drawings() + L"\\Other.prt",
         heading + L"\nCause:" + VaultText(E_ACCESSDENIED), false, L"New.prt"},
        {"the file's lookup succeeds without a file", L"IVdxVault5::GetFileFromPath", S_OK,
         Parts() + L"\\x.prt", heading + L"\nCause:" + VaultText(E_POINTER), false, L"New.prt"},
        {"the folder's lookup succeeds without a folder", L"IVdxVault5::GetFolderFromPath", S_OK,
         Parts() + L"\\x.prt", heading + L"\nCause:" + VaultText(E_POINTER), false, L"New.prt"},
        {"out of the vault", nullptr, S_OK, outside + L"\\x.prt", heading, false, L"New.prt"},
    };
    for (const Case& c : cases) {
        client->Log().ClearFaults();
        if (c.fault) client->Log().Fail(c.fault, c.code);
        action.refresh = false;
        // The source is read from the model in each round because the first case renames the file,
        // after which its original path no longer leads to it.
        EXPECT_FALSE(Move(client->Model().File(bracketId)->localPath, c.target)) << c.what;
        EXPECT_EQ(std::vector<std::wstring>{c.message}, TakeBoxes()) << c.what;
        EXPECT_EQ(c.refresh, action.refresh) << c.what;
        EXPECT_EQ(partsId, client->Model().File(bracketId)->folderId) << c.what;
        EXPECT_EQ(c.bracketName, client->Model().File(bracketId)->name) << c.what;
    }
    // Neither a leftover under the old name nor a file at one of the refused targets may exist, in
    // the vault folder or outside.
    EXPECT_EQ((std::vector<std::wstring>{Parts() + L"\\New.prt"}), Entries(Parts()));
    EXPECT_EQ((std::vector<std::wstring>{outside + L"\\a.txt"}), Entries(outside));
}

TEST_F(FileCommands, MoveFolderMovesOnTheDiskOrTellsWhyNot) {
    ASSERT_TRUE(CreateDirectoryW((outside + L"\\one").c_str(), nullptr));
    WriteFile(outside + L"\\one\\in.txt", "in");
    ASSERT_TRUE(CreateDirectoryW((outside + L"\\taken").c_str(), nullptr));
    EXPECT_TRUE(MoveFolderTo(outside + L"\\one", outside + L"\\two"));
    EXPECT_EQ("in", ReadFile(outside + L"\\two\\in.txt"));
    EXPECT_FALSE(Exists(outside + L"\\one"));
    EXPECT_FALSE(action.refresh);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Summary();

    // A target that exists is refused even though it is empty: the folder is neither merged into
    // it nor put below it, and the source stays whole.
    EXPECT_FALSE(MoveFolderTo(outside + L"\\two", outside + L"\\taken"));
    EXPECT_EQ(std::vector<std::wstring>{L"Error moving/renaming folder"}, TakeBoxes());
    EXPECT_TRUE(Exists(outside + L"\\two\\in.txt"));
}

// ---- values that would lead out of the configured path

TEST(ConfinedPath, AValueNamesWhatLiesInsideButNeverLeadsOut) {
    // The flag tells text that a value brought in from text that the action's author wrote. The
    // same characters can be allowed in one and refused in the other, so the path has to keep this
    // mark for each piece.
    struct Piece {
        const wchar_t* text;
        bool inserted;
    };
    // What counts is the path after joining, not the single piece. A written "." followed by an
    // inserted "." makes "..", which is refused, while an inserted ".." followed by ".txt" is only
    // an odd name and passes. Going down first does not help if the value climbs further:
    // a\..\..\x.txt goes down one and up two, and so ends above C:\Out. A forward slash separates
    // like a backslash, and ". ." is treated as a way up too.
    struct Case {
        // A value may not change or complete a root that the written text has begun: after "C:" it
        // would choose the place on the drive, after "\" it would turn the path into a network
        // path, and after "\\server\" it would choose the share. With the share already written,
        // the same kind of value passes. If nothing is written before the value, it may supply the
        // whole root, but still no ".." after it.
        std::vector<Piece> pieces;
        bool confined;
    } cases[] = {
        {{{L"C:\\Out\\", false}, {L"a b&c%d.txt", true}}, true},
        {{{L"C:\\Out\\", false}, {L"sub\\deeper\\x.txt", true}}, true},
        {{{L"C:\\Out\\", false}, {L"..\\x.txt", true}}, false},
        {{{L"C:\\Out\\", false}, {L"a\\..\\..\\x.txt", true}}, false},
        {{{L"C:\\Out\\", false}, {L"..", true}}, false},
        {{{L"C:\\Out\\", false}, {L". .", true}, {L"\\x", false}}, false},
        {{{L"C:\\Out\\.", false}, {L".", true}}, false},
        {{{L"C:\\Out\\", false}, {L"../x", true}}, false},
        {{{L"C:\\Out\\", false}, {L"..", true}, {L".txt", false}}, true},  // the name "...txt"
        {{{L"C:\\Out\\..\\Up\\", false}, {L"x", true}}, true},             // the administrator's own ".."
        {{{L"C:", false}, {L"\\Windows\\x", true}}, false},
        {{{L"\\", false}, {L"\\server\\share\\x", true}}, false},
        {{{L"\\\\server\\", false}, {L"share\\x", true}}, false},
        {{{L"\\\\server\\share\\", false}, {L"x", true}}, true},
        {{{L"out\\", false}, {L"x", true}}, true},
        {{{L"", false}, {L"C:\\Vault\\Parts", true}, {L"\\out.pdf", false}},
         true},  // the root is the value's
        {{{L"", false}, {L"C:\\Vault\\..\\x", true}}, false},
    };
    for (const Case& c : cases) {
        ExpandedText path;
        std::wstring shown;
        for (const Piece& piece : c.pieces) {
            path.Append(piece.inserted ? ExpandedText::Inserted(piece.text)
                                       : ExpandedText::Written(piece.text));
            // Puts inserted pieces in brackets, so that a failure shows where each came from, as
            // in C:\Out\[..\x.txt].
            shown += piece.inserted ? L"[" + std::wstring(piece.text) + L"]" : std::wstring(piece.text);
        }
        EXPECT_EQ(c.confined, IsConfinedPath(path)) << shown;
    }
}

// File names, card values and answers with "..\\", "&", "|", quote, "%", CR or LF through copy,
// delete, create folder and the moves: refused, or a name inside the folder the action gives;
// nothing outside it is ever written, moved or deleted.
TEST_F(FileCommands, ValuesThatWouldLeadOutAreRefusedAndNothingLeavesTheConfiguredFolder) {
    const std::wstring target = outside + L"\\target";
    WriteFile(outside + L"\\a.txt", "a");
    WriteFile(outside + L"\\victim.txt", "victim");
    const std::vector<std::wstring> untouched{outside + L"\\a.txt", outside + L"\\victim.txt"};
    const std::wstring refused =
        L"A value put into this path would lead outside the path that the action gives, so "
        L"the command did nothing:\n";
    const std::wstring values[] = {L"..\\victim.txt",
                                   L"..\\..\\Outside\\victim.txt",
                                   L"sub\\..\\..\\victim.txt",
                                   L"..",
                                   L"a&b.txt",
                                   L"a|b.txt",
                                   L"a\"b.txt",
                                   L"%NameOfSelectedFile%.txt",
                                   L"50%.txt",
                                   L"a\rb.txt",
                                   L"a\nb.txt",
                                   L"\\\\server\\share\\x.txt"};
    // One pattern serves every command; the value reaches it as the answer for %Answer%, so the
    // dangerous part is always inserted and never written.
    const std::wstring pattern = target + L"\\%Answer%";
    struct Command {
        const char* what;
        std::function<bool()> run;
    };
    // Each command takes the pattern on one side and harmless paths in the target folder or the
    // witness a.txt on the other, so a refusal can only come from the value.
    const Command commands[] = {
        {"copy to", [&] { return Copy(outside + L"\\a.txt", pattern); }},
        {"copy from", [&] { return Copy(pattern, target + L"\\copy.txt"); }},
        {"delete", [&] { return Delete(pattern, false); }},
        {"create folder", [&] { return CreateFolder(pattern); }},
        {"move file to", [&] { return Move(target + L"\\m.txt", pattern); }},
        {"move file from", [&] { return Move(pattern, target + L"\\moved.txt"); }},
        {"move folder to", [&] { return MoveFolderTo(target + L"\\dir", pattern); }},
    };
    for (const Command& command : commands) {
        for (const std::wstring& value : values) {
            // A folder of its own for each case, with what the commands take from it.
            std::error_code ignored;
            // The form with an error code does not throw. If something could not be removed, the
            // folder still exists and the CreateDirectoryW below stops the test.
            std::filesystem::remove_all(target, ignored);
            ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
            ASSERT_TRUE(CreateDirectoryW((target + L"\\dir").c_str(), nullptr));
            WriteFile(target + L"\\m.txt", "m");
            // No variable may be left from the round before, or the pattern could be filled with
            // the previous value.
            action.Variables().clear();
            Answer(L"Answer", value);
            const std::string shown = std::string(command.what) + " " + testing::PrintToString(value);

            const bool done = command.run();
            // Taken in every round, even where nothing is compared, so that a message from one
            // value does not turn up under the next.
            const std::vector<std::wstring> shownBoxes = TakeBoxes();
            // Only values with ".." must be refused, and the message then shows the path with the
            // value filled in. For the others the result is left open, since a name with "&" is
            // valid on Windows and one with "|" or a quote is not; what holds for all of them is
            // that the files beside the target stay as they were.
            if (value.find(L"..") != std::wstring::npos) {
                EXPECT_FALSE(done) << shown;
                EXPECT_EQ(std::vector<std::wstring>{refused + target + L"\\" + value}, shownBoxes) << shown;
                EXPECT_EQ("m", ReadFile(target + L"\\m.txt")) << shown << ": refused before anything";
                EXPECT_TRUE(Exists(target + L"\\dir")) << shown;
            }
            std::vector<std::wstring> beside = Entries(outside);
            // Drops the target folder's own entries, where the commands may work freely; rfind
            // with position 0 matches only at the start of the path.
            std::erase_if(beside, [&](const std::wstring& entry) { return entry.rfind(target, 0) == 0; });
            EXPECT_EQ(untouched, beside) << shown;
            EXPECT_EQ("victim", ReadFile(outside + L"\\victim.txt")) << shown;
            EXPECT_EQ("a", ReadFile(outside + L"\\a.txt")) << shown;
        }
    }

    // A card value and a file name that the host hands over are values as well.
    client->Model().SetCardValue(bracketId, 1, L"Code", L"", _variant_t(L"..\\..\\victim.txt"));
    EXPECT_FALSE(Copy(outside + L"\\a.txt", target + L"\\%Code%"));
    // Replaces the name of the selected file, so %NameOfSelectedFile% now carries the way out.
    files.names[0] = L"..\\victim.txt";
    EXPECT_FALSE(Delete(target + L"\\%NameOfSelectedFile%", false));
    EXPECT_EQ(2u, TakeBoxes().size());
    EXPECT_EQ("victim", ReadFile(outside + L"\\victim.txt"));
}

}  // namespace
