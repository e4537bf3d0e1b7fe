// The check-in command run against the vault stand-in: the file checked in with the expanded
// comment as a new version or over the latest one, read back from the vault; a file that is not
// checked out passed over; each failing vault call told in one box with the vault's text and
// nothing checked in; the before-state-change file that the check-out kept; and values in the path
// that would lead it elsewhere.
#include <ModalScript.h>

#include <optional>
#include <string>
#include <vector>

#include "MessageCommands.h"
#include "VaultErrors.h"
#include "checkin_fixture.h"
#include "ForwardingVault.h"

namespace runtimetest {
namespace {

using mfctest::ModalScript;

constexpr UINT kErrorStyle = MB_OK | MB_ICONEXCLAMATION;

class CheckInRun : public CheckInTest {
  protected:
    // The box of a failure with `code`: the vault's description after the command's own line.
    std::wstring ErrorBox(HRESULT code) {
        _bstr_t name, description;
        EXPECT_EQ(S_OK,
                  vault_->GetErrorNameAndDescription(code, name.GetAddress(), description.GetAddress()));
        return L"Error checking in file\n" + std::wstring(static_cast<const wchar_t*>(description));
    }
    // A message box command after the check-in shows that the action went on.
    void AddNext() { run_.Add<CmdOkMsgBox>().Set(L"next"); }

    // Version 1 as seeded, still checked out: nothing was checked in.
    void ExpectNothingCheckedIn(long fileId) {
        EXPECT_EQ(1, Model().LatestVersion(fileId));
        EXPECT_EQ(std::optional<std::string>("version 1"), Model().VersionContent(fileId, 1));
        EXPECT_TRUE(Model().IsCheckedOut(fileId));
    }
};

TEST_F(CheckInRun, ChecksTheFileInWithTheExpandedCommentAsANewVersionOrOverTheLatest) {
    AddVariable(L"Name", Variable::VarTypeStaticString, L"Bracket");
    AddVariable(L"User", Variable::VarTypeNameOfLoggedInUser);
    struct Case {
        bool overwrite;
        long version;  // the latest version afterwards
        const wchar_t* flags;
    } cases[] = {{false, 2, L"552"}, {true, 1, L"616"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overwrite ? "overwrite" : "new version");
        run_.action.Commands().clear();
        const long file =
            Model().AddFile(parts_, c.overwrite ? L"Plate.prt" : L"Bracket2.prt", 1, "version 1");
        CheckOutHere(file, "changed");
        AddCheckIn(PartsPath() + (c.overwrite ? L"\\Plate.prt" : L"\\%Name%2.prt"), L"R&D: %Name% by %User%",
                   c.overwrite);
        run_.action.refresh = false;
        Log().Clear();

        EXPECT_TRUE(run_.Run());

        EXPECT_FALSE(Model().IsCheckedOut(file));
        ASSERT_EQ(c.version, Model().LatestVersion(file));
        EXPECT_EQ(std::optional<std::string>("changed"), Model().VersionContent(file, c.version));
        const auto version = Model().FileVersion(file, c.version);
        ASSERT_TRUE(version);
        EXPECT_EQ(L"R&D: Bracket by Admin", version->comment);
        EXPECT_EQ(standin::VaultModel::kLoggedInUserId, version->userId);
        EXPECT_TRUE(run_.action.refresh);
        const auto checkIns = Log().CallsTo(L"IVdxFile::CheckIn");
        ASSERT_EQ(1u, checkIns.size());
        EXPECT_EQ(std::to_wstring(file) + L", R&D: Bracket by Admin, " + c.flags, checkIns[0].args);
    }
}

TEST_F(CheckInRun, AFileThatIsNotCheckedOutIsPassedOverWithoutAWord) {
    const long plate = Model().AddFile(parts_, L"Plate.prt", 1, "version 1");
    AddCheckIn(PartsPath() + L"\\Plate.prt", L"comment");
    AddNext();
    ModalScript script;
    script.ExpectMessageBox(IDOK, L"Dispatch", L"next");

    EXPECT_TRUE(run_.Run());

    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_TRUE(Log().CallsTo(L"IVdxFile::CheckIn").empty());
    EXPECT_EQ(1, Model().LatestVersion(plate));
    EXPECT_FALSE(run_.action.refresh);
}

// A file is checked out when a user holds it, the logged-in user (id 1) included; the question
// failing counts as checked out too.
TEST_F(CheckInRun, TheLoggedInUsersFileIsCheckedInAlsoWhenTheQuestionFails) {
    ASSERT_EQ(standin::VaultModel::kLoggedInUserId, Model().UserIdByName(Model().CheckedOutUser(bracket_)));
    AddCheckIn(BracketPath());
    Log().Fail(L"IVdxFile::IsLocked", E_FAIL);
    ModalScript script;

    EXPECT_TRUE(run_.Run());

    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(2, Model().LatestVersion(bracket_));
    EXPECT_FALSE(Model().IsCheckedOut(bracket_));
}

// Each failure: one box with the vault's text of the failing call's code over the client's window,
// nothing checked in, and the action's next command runs.
TEST_F(CheckInRun, AFailingVaultCallIsToldWithTheVaultsTextAndNothingIsCheckedIn) {
    Model().AddUser(L"Ann");
    const long other = Model().AddFile(parts_, L"Others.prt", 1, "version 1");
    ASSERT_TRUE(Model().CheckOutFile(other, L"Ann", L"ELSEWHERE"));
    struct Case {
        const char* what;
        std::wstring path;
        const wchar_t* fault;  // fails with E_ACCESSDENIED
        HRESULT code;          // told in the box
        long fileId;
    } cases[] = {
        {"lookup", BracketPath(), L"IVdxVault5::GetFileFromPath", E_ACCESSDENIED, bracket_},
        {"not in the vault", PartsPath() + L"\\Missing.prt", nullptr, S_FALSE, bracket_},
        {"folder id", BracketPath(), L"IVdxFolder::GetId", E_ACCESSDENIED, bracket_},
        {"check-in", BracketPath(), L"IVdxFile::CheckIn", E_ACCESSDENIED, bracket_},
        {"checked out by another", PartsPath() + L"\\Others.prt", nullptr, standin::kVdxCheckedOutByOther,
         other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_.action.Commands().clear();
        AddCheckIn(c.path, L"comment");
        AddNext();
        run_.action.refresh = false;
        Log().ClearFaults();
        if (c.fault) Log().Fail(c.fault, E_ACCESSDENIED);
        ModalScript script;
        script.ExpectMessageBox(IDOK, L"Dispatch", ErrorBox(c.code));
        script.ExpectMessageBox(IDOK, L"Dispatch", L"next");
        BoxWindows windows;

        EXPECT_TRUE(run_.Run());

        ASSERT_TRUE(script.Verify()) << Narrow(script.Summary());
        EXPECT_EQ(kErrorStyle, script.Records()[0].style);
        ASSERT_FALSE(windows.Boxes().empty());
        EXPECT_EQ(client_.Get(), windows.Boxes()[0].owner);
        Log().ClearFaults();
        EXPECT_EQ(1, Model().LatestVersion(c.fileId));
        EXPECT_TRUE(Model().IsCheckedOut(c.fileId));
        EXPECT_FALSE(run_.action.refresh);
    }

    // Without the vault's texts the box still tells the failure.
    run_.action.Commands().clear();
    AddCheckIn(BracketPath());
    Log().Fail(L"IVdxVault5::GetFileFromPath", E_ACCESSDENIED);
    Log().Fail(L"IVdxVault5::GetErrorNameAndDescription", E_FAIL);
    ModalScript script;
    script.ExpectMessageBox(IDOK, L"Dispatch", L"Error checking in file\n");
    EXPECT_TRUE(run_.Run());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    Log().ClearFaults();
}

// A vault that answers the lookup with S_OK but leaves out the file or its folder: the stand-in's
// vault for every other call.
class VaultWithoutObjects : public ForwardingVault {
  public:
    VaultWithoutObjects(IVdxVault5* inner, bool dropFile) : ForwardingVault(inner), dropFile_(dropFile) {}
    STDMETHODIMP GetFileFromPath(BSTR path, IVdxFile** file, IVdxFolder** folder) override {
        HRESULT hr = inner_->GetFileFromPath(path, file, folder);
        IUnknown** dropped =
            dropFile_ ? reinterpret_cast<IUnknown**>(file) : reinterpret_cast<IUnknown**>(folder);
        if (*dropped) (*dropped)->Release();
        *dropped = nullptr;
        return hr;
    }

  private:
    bool dropFile_;
};

TEST_F(CheckInRun, ALookupThatSucceedsWithoutTheFileOrItsFolderIsAnError) {
    for (bool dropFile : {true, false}) {
        SCOPED_TRACE(dropFile ? "no file" : "no folder");
        VaultWithoutObjects vault(vault_, dropFile);
        run_.context.vault = &vault;
        run_.action.Commands().clear();
        AddCheckIn(BracketPath());
        Log().Clear();
        ModalScript script;
        script.ExpectMessageBox(IDOK, L"Dispatch", ErrorBox(E_POINTER));

        EXPECT_TRUE(run_.Run());

        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        EXPECT_TRUE(Log().CallsTo(L"IVdxFile::CheckIn").empty());
        EXPECT_TRUE(Log().CallsTo(L"IVdxFolder::GetId").empty());
        ExpectNothingCheckedIn(bracket_);
        run_.context.vault = vault_;
    }
}

// The check-out command of a before-state-change run kept the file checked out: the first check-in
// leaves it so and asks for a refresh, the second one checks it in. After the event the flag plays
// no part.
TEST_F(CheckInRun, TheFileThatTheCheckOutKeptStaysCheckedOutForOneCheckInBeforeTheStateChange) {
    CmdUnlockFile& first = AddCheckIn(BracketPath(), L"first");
    CmdUnlockFile& second = AddCheckIn(BracketPath(), L"second");
    run_.context.beforeStateChange = true;
    run_.action.keptCheckedOut = true;

    EXPECT_TRUE(first.Run(&run_.context));
    EXPECT_FALSE(run_.action.keptCheckedOut);
    EXPECT_TRUE(run_.action.refresh);
    ExpectNothingCheckedIn(bracket_);
    EXPECT_TRUE(Log().CallsTo(L"IVdxFile::CheckIn").empty());

    run_.action.refresh = false;
    EXPECT_TRUE(second.Run(&run_.context));
    EXPECT_EQ(2, Model().LatestVersion(bracket_));
    EXPECT_EQ(L"second", Model().FileVersion(bracket_, 2)->comment);
    EXPECT_TRUE(run_.action.refresh);

    // After the event: checked in, the flag left as it is.
    CheckOutHere(bracket_, "again");
    run_.context.beforeStateChange = false;
    run_.action.keptCheckedOut = true;
    EXPECT_TRUE(first.Run(&run_.context));
    EXPECT_EQ(3, Model().LatestVersion(bracket_));
    EXPECT_TRUE(run_.action.keptCheckedOut);
}

// Values from a user's answer in the file's path: kept as one lookup text as they are, or refused
// before the vault is asked when they would add a parent segment or change the written root.
TEST_F(CheckInRun, ValuesInThePathStayOneLookupTextOrAreRefused) {
    const long secret = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Secret");
    const long plan = Model().AddFile(secret, L"Plan.prt", 1, "version 1");
    const long ampersand = Model().AddFile(parts_, L"A&B.prt", 1, "version 1");
    CheckOutHere(plan, "changed");
    CheckOutHere(ampersand, "changed");
    Variable& name = AddVariable(L"Name", Variable::VarTypeRuntimeVariable);
    const std::wstring refused =
        L"Error checking in file\nA value in the file's path leads out of the folder that the action names. "
        L"Nothing was checked in.";
    struct Case {
        const char* what;
        std::wstring written;
        const wchar_t* value;
        bool lookedUp;   // the lookup got the written path with the value as it is
        long checkedIn;  // the file checked in, 0 for none
    } cases[] = {
        {"parent segment", PartsPath() + L"\\%Name%", L"..\\Secret\\Plan.prt", false, 0},
        {"parent segment with slashes", PartsPath() + L"\\%Name%", L"x/../../Secret/Plan.prt", false, 0},
        {"dots and blanks", PartsPath() + L"\\%Name%", L"... \\Secret\\Plan.prt", false, 0},
        {"another root", L"\\%Name%", L"\\server\\share\\Plan.prt", false, 0},
        {"quote and bar", PartsPath() + L"\\%Name%", L"Bracket.prt\" | del x", true, 0},
        {"percent signs", PartsPath() + L"\\%Name%", L"%Name%.prt", true, 0},
        {"line breaks", PartsPath() + L"\\%Name%", L"Bracket.prt\r\nPlan.prt", true, 0},
        {"a dot inside a name", PartsPath() + L"\\%Name%", L"..Bracket.prt", true, 0},
        // Last: it checks the file in.
        {"ampersand", PartsPath() + L"\\%Name%", L"A&B.prt", true, ampersand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_.action.Commands().clear();
        AddCheckIn(c.written, L"comment");
        name.SetValue(c.value);
        Log().Clear();
        ModalScript script;
        std::wstring path = c.written.substr(0, c.written.find(L"%Name%")) + c.value;
        if (!c.lookedUp) {
            script.ExpectMessageBox(IDOK, L"Dispatch", refused);
        } else if (!c.checkedIn) {
            script.ExpectMessageBox(IDOK, L"Dispatch", ErrorBox(S_FALSE));
        }

        EXPECT_TRUE(run_.Run());

        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        const auto lookups = Log().CallsTo(L"IVdxVault5::GetFileFromPath");
        if (c.lookedUp) {
            ASSERT_EQ(1u, lookups.size());
            EXPECT_EQ(path, lookups[0].args);
        } else {
            EXPECT_TRUE(lookups.empty());
        }
        EXPECT_EQ(c.checkedIn ? 1u : 0u, Log().CallsTo(L"IVdxFile::CheckIn").size());
        for (long file : {bracket_, plan, ampersand})
            EXPECT_EQ(file != c.checkedIn, Model().IsCheckedOut(file)) << file;
    }
}

}  // namespace
}  // namespace runtimetest
