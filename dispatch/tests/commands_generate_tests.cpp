// The generate command: the template's lines written expanded, read back from the disk, and the
// vault around the output (added, checked out and in, or refused) read back from the stand-in; a
// failing vault step or file stops it with its message and leaves nothing half done, and a value
// put into a path never leads the output out of the folder the administrator named.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CmdVaultHelpers.h"
#include "GenerateFileCommand.h"
#include "MessageBoxes.h"
#include "VaultErrors.h"
#include "commands_runtime_fixture.h"

namespace runtimetest {
namespace {

using dispatchtest::MessageBoxes;

// The comment the command gives its own check-ins, for a new vault file as for an existing one;
// the tests compare it with what the model recorded.
constexpr wchar_t kComment[] = L"Checked in by Tavorin Dispatch.";

// Binary mode keeps "\r\n" as two characters, so the tests can compare line ends exactly. A file
// that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces what the file held and writes "\r\n" unchanged. The stream closes when the function
// returns, so a command run afterwards finds the whole content on the disk. A failed write is not
// reported here.
void WriteFile(const std::wstring& path, const std::string& content) {
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    file << content;
}

// True for a folder as well as a file; a path whose attributes cannot be read counts as absent.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The names directly inside the folder, without their path and without descending into subfolders.
// A folder that cannot be opened throws, which fails the test instead of passing as an empty list.
std::vector<std::wstring> Listing(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

// Sets two places side by side: outer_ holds the template and the plain folder Out, while Parts
// lies in the vault under root_. A test picks the vault steps it provokes by placing its output in
// out_ or in partsPath_.
class GenerateTest : public RunTest {
  protected:
    void SetUp() override {
        // The base goes first, because the variables, the model and root_ used further down belong
        // to it.
        RunTest::SetUp();
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on half-made
        // folders.
        ASSERT_TRUE(outer_.created());
        ASSERT_TRUE(boxes_.Installed());
        // Out starts empty, so a test can compare its whole listing with the names it expects.
        out_ = outer_.path() + L"\\Out";
        ASSERT_TRUE(CreateDirectoryW(out_.c_str(), nullptr));
        template_ = outer_.path() + L"\\Template.txt";
        // One line carries a variable and the other an escaped percent sign: with Dept set to
        // "R&D" the output must read "Dept=R&D" and "Load=100%", each line ending in "\r\n".
        WriteFile(template_, "Dept=%Dept%\r\nLoad=100%%\r\n");
        AddVariable(L"Dept", Variable::VarTypeStaticString, L"R&D");
        parts_ = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
        ASSERT_NE(0, parts_);
        partsPath_ = root_.path() + L"\\Parts";
    }

    // Queues the command in run_, to be executed by run_.Run(). Tests that need the command's own
    // result build a CmdGenerateFile themselves and call its Run. The order of the arguments
    // differs from Set, which takes the result variable before the two flags.
    CmdGenerateFile& Add(const std::wstring& output, const std::wstring& templ, bool counter = false,
                         bool append = false, const wchar_t* result = L"") {
        CmdGenerateFile& command = run_.Add<CmdGenerateFile>();
        command.Set(output.c_str(), templ.c_str(), result, counter, append);
        return command;
    }
    // The vault's texts for a code as the messages show them.
    std::wstring ErrorText(HRESULT code) {
        _bstr_t name, description;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a string.
        EXPECT_EQ(S_OK,
                  vault_->GetErrorNameAndDescription(code, name.GetAddress(), description.GetAddress()));
        return std::wstring(name) + L"\n" + std::wstring(description);
    }
    // The message of a format with the path and the code's texts.
    std::wstring PathError(const wchar_t* format, const std::wstring& path, HRESULT code) {
        // The format must hold two %s, first for the path and then for the error's name and
        // description.
        CString text;
        text.Format(format, path.c_str(), ErrorText(code).c_str());
        return text.GetString();
    }
    std::wstring Summary() const { return boxes_.Summary(); }

    standin::TempFolder outer_;
    MessageBoxes boxes_;
    std::wstring out_, template_, partsPath_;
    long parts_ = 0;
};

TEST_F(GenerateTest, OutsideTheVaultEveryLineIsWrittenExpandedAndTheResultVariableGetsThePath) {
    // Starts without a value, so the path found in it after the run can only have come from the
    // command.
    Variable& result = AddVariable(L"Written", Variable::VarTypeRuntimeVariable);
    const std::wstring output = out_ + L"\\Param.txt";
    Add(output, template_, false, false, L"Written");

    EXPECT_TRUE(run_.Run());

    EXPECT_EQ("Dept=R&D\r\nLoad=100%\r\n", ReadFile(output));
    EXPECT_TRUE(boxes_.Boxes().empty()) << Narrow(Summary());
    EXPECT_EQ(output, std::wstring(result.GetValue().GetString()));
    EXPECT_TRUE(run_.action.refresh);
    // Neither path is a vault file: no vault step beyond the two look-ups.
    EXPECT_EQ(2u, Log().CallsTo(L"IVdxVault5::GetFileFromPath").size());
    // An output outside the vault must not be added to it, even though its path was looked up.
    EXPECT_TRUE(Log().CallsTo(L"IVdxFolder::AddLocalFile").empty());
}

TEST_F(GenerateTest, AppendKeepsTheOldLinesAndReplaceDropsThem) {
    struct Case {
        bool append;
        std::string expected;
    } cases[] = {{true, "old\r\nDept=R&D\r\nLoad=100%\r\n"}, {false, "Dept=R&D\r\nLoad=100%\r\n"}};
    for (const Case& c : cases) {
        // The flag becomes part of the name, Append1.txt and Append0.txt, so the second case does
        // not start from the first one's output.
        const std::wstring output = out_ + L"\\Append" + std::to_wstring(c.append) + L".txt";
        WriteFile(output, "old\r\n");
        // Built on the stack and run directly: the result checked is that of this command and not
        // of the whole action.
        CmdGenerateFile command(&run_.action);
        command.Set(output.c_str(), template_.c_str(), L"", false, c.append);
        EXPECT_TRUE(command.Run(&run_.context));
        EXPECT_EQ(c.expected, ReadFile(output)) << "append " << c.append;
    }
}

// Needs no fixture, since the function works on the text of the path and the context's counter;
// none of these paths has to exist.
TEST(GenerateCounter, TheNumberGoesBeforeTheNamesExtensionOrAfterANameWithoutOne) {
    struct Case {
        const wchar_t* path;
        const wchar_t* numbered;
    } cases[] = {
        {L"C:\\Out\\Param.txt", L"C:\\Out\\Param0.txt"},
        {L"C:\\Out\\Param.tar.gz", L"C:\\Out\\Param.tar0.gz"},
        // A "." of a folder is no extension of the name.
        {L"C:\\Out.v2\\Param", L"C:\\Out.v2\\Param0"},
        {L"Param", L"Param0"},
        {L".profile", L"0.profile"},
    };
    // The last "." after the last backslash decides the place: "Param.tar.gz" becomes
    // "Param.tar0.gz", while in "C:\Out.v2\Param" the only dot belongs to the folder and the 0
    // goes to the end.
    for (const Case& c : cases) {
        // A new context for each case restarts the counter at 0; a shared one would number the
        // second path with 1.
        ActionData context;
        CString path = c.path;
        // Changes the path in place and moves the counter on, here from 0 to 1, for the next
        // numbered output of the same run.
        CmdVaultHelpers::MakeUniqueFileName(path, &context);
        EXPECT_EQ(std::wstring(c.numbered), path.GetString());
        EXPECT_EQ(1, context.numberingCounter);
    }
}

// Both commands name the same file. They share the run's context, so the first takes 0 and the
// second 1, and neither overwrites the other.
TEST_F(GenerateTest, NumberedOutputsOfOneRunCountOn) {
    Add(out_ + L"\\Param.txt", template_, true);
    Add(out_ + L"\\Param.txt", template_, true);

    EXPECT_TRUE(run_.Run());

    EXPECT_EQ((std::vector<std::wstring>{L"Param0.txt", L"Param1.txt"}), Listing(out_));
}

TEST_F(GenerateTest, ANewOutputInAVaultFolderIsAddedAndCheckedIn) {
    const std::wstring output = partsPath_ + L"\\Param.txt";
    Add(output, template_);

    EXPECT_TRUE(run_.Run());

    EXPECT_TRUE(boxes_.Boxes().empty()) << Narrow(Summary());
    // The id is 0 for a path the vault does not know, so a non-zero id proves that the file was
    // added.
    const long id = Model().FileIdAt(output);
    ASSERT_NE(0, id);
    EXPECT_EQ(parts_, Model().File(id)->folderId);
    EXPECT_FALSE(Model().IsCheckedOut(id));
    // Compares the whole list: the new file has exactly one check-in, the command's own.
    EXPECT_EQ(std::vector<std::wstring>{kComment}, Model().CheckInComments(id));
    // Reads the stored version and not the local file, which shows that the text was written
    // before the check-in.
    EXPECT_EQ("Dept=R&D\r\nLoad=100%\r\n", *Model().VersionContent(id, 1));
}

TEST_F(GenerateTest, AVaultOutputIsCheckedOutWrittenAndCheckedInAsItsNextVersion) {
    const long id = Model().AddFile(parts_, L"Param.txt", 1, "old\r\n");
    Add(partsPath_ + L"\\Param.txt", template_, false, true);

    EXPECT_TRUE(run_.Run());

    EXPECT_TRUE(boxes_.Boxes().empty()) << Narrow(Summary());
    EXPECT_EQ(2, Model().LatestVersion(id));
    // The old line comes first because the command appends; version 2 therefore holds the content
    // of version 1 followed by the template's two lines.
    EXPECT_EQ("old\r\nDept=R&D\r\nLoad=100%\r\n", *Model().VersionContent(id, 2));
    // Looks at the last comment, since the version the file was created with is not the command's
    // work.
    EXPECT_EQ(kComment, Model().CheckInComments(id).back());
    EXPECT_FALSE(Model().IsCheckedOut(id));
}

TEST_F(GenerateTest, AnOutputCheckedOutHereIsOverwrittenAndStaysCheckedOut) {
    const long id = Model().AddFile(parts_, L"Param.txt", 1, "old\r\n");
    // Same user and same computer, made before the run: this check-out belongs to the user, so the
    // command may write the file but must not end it.
    ASSERT_TRUE(Model().CheckOutFile(id, Model().UserName(), Model().ComputerName()));
    Add(partsPath_ + L"\\Param.txt", template_);

    EXPECT_TRUE(run_.Run());

    EXPECT_TRUE(boxes_.Boxes().empty()) << Narrow(Summary());
    EXPECT_EQ("Dept=R&D\r\nLoad=100%\r\n", ReadFile(partsPath_ + L"\\Param.txt"));
    EXPECT_TRUE(Model().IsCheckedOut(id));
    // The new text is on the disk while the vault still has version 1; checking it in is left to
    // the user.
    EXPECT_EQ(1, Model().LatestVersion(id));
    EXPECT_TRUE(Log().CallsTo(L"IVdxFile::CheckOut").empty());
    EXPECT_TRUE(Log().CallsTo(L"IVdxFile::CheckIn").empty());
}

// The current user is user 1: a check-out of theirs elsewhere is a check-out all the same.
TEST_F(GenerateTest, AnOutputCheckedOutOtherwiseIsRefusedAndNotWritten) {
    const long other = Model().AddUser(L"Ann");
    ASSERT_NE(0, other);
    const long anns = Model().AddFile(parts_, L"Anns.txt", 1, "old\r\n");
    const long elsewhere = Model().AddFile(parts_, L"Elsewhere.txt", 1, "old\r\n");
    const long otherFolder = Model().AddFile(parts_, L"OtherFolder.txt", 1, "old\r\n");
    // The three files differ in one respect each: Anns.txt has another user, Elsewhere.txt another
    // computer, and OtherFolder.txt the right user and computer but the root folder instead of
    // Parts.
    ASSERT_TRUE(Model().CheckOutFile(anns, L"Ann", Model().ComputerName()));
    ASSERT_TRUE(Model().CheckOutFile(elsewhere, Model().UserName(), L"FARAWAY"));
    ASSERT_TRUE(Model().CheckOutFile(otherFolder, Model().UserName(), Model().ComputerName(),
                                     standin::VaultModel::kRootFolderId));
    for (const wchar_t* name : {L"Anns.txt", L"Elsewhere.txt", L"OtherFolder.txt"}) {
        const std::wstring output = partsPath_ + L"\\" + name;
        CmdGenerateFile command(&run_.action);
        command.Set(output.c_str(), template_.c_str(), L"", false, false);
        const std::size_t before = boxes_.Boxes().size();

        EXPECT_FALSE(command.Run(&run_.context));

        // The count is asserted before back() is used, because back() on an empty list is
        // undefined.
        ASSERT_EQ(before + 1, boxes_.Boxes().size()) << Narrow(Summary());
        EXPECT_EQ(L"Error generating parameter file.\n\n The file '" + output +
                      L"' is checked out by someone else or in a different folder.",
                  boxes_.Boxes().back().text);
        EXPECT_EQ("old\r\n", ReadFile(output));
    }
    // Checked after the loop, so it covers the three refusals together: the command does not even
    // try to check out a file that is already taken.
    EXPECT_TRUE(Log().CallsTo(L"IVdxFile::CheckOut").empty());
}

TEST_F(GenerateTest, AVaultTemplateIsReadFromItsLatestVersionUnlessCheckedOutHere) {
    const long templ = Model().AddFile(parts_, L"Template.txt", 2, "Vault %Dept%\r\n");
    // With the local copy gone, the template's text can reach the output only if the command
    // fetches it from the vault.
    Model().RemoveLocalCopy(templ);
    const std::wstring output = out_ + L"\\Param.txt";
    Add(output, partsPath_ + L"\\Template.txt");

    EXPECT_TRUE(run_.Run());
    EXPECT_EQ("Vault R&D\r\n", ReadFile(output));
    EXPECT_EQ(1u, Log().CallsTo(L"IVdxFile::GetLocalVersion").size());

    // Checked out here, the local copy is the user's work: it is read as it is.
    ASSERT_TRUE(Model().CheckOutFile(templ, Model().UserName(), Model().ComputerName()));
    // Differs from the vault's text, so the output shows which of the two was read.
    WriteFile(partsPath_ + L"\\Template.txt", "Local\r\n");
    // Runs the same queued command again; it replaces the output, so nothing of "Vault R&D"
    // remains to blur the comparison.
    EXPECT_TRUE(run_.Run());
    EXPECT_EQ("Local\r\n", ReadFile(output));
    // The log still holds the first run's fetch. A count of 1 therefore means that the second run
    // made none, which would have overwritten the user's local text.
    EXPECT_EQ(1u, Log().CallsTo(L"IVdxFile::GetLocalVersion").size()) << Narrow(Summary());
}

// Each failing vault step before the write shows its message and leaves the output and the vault
// as they were: not written, not checked out. A success without the object asked for is a failure.
TEST_F(GenerateTest, AFailingVaultStepBeforeWritingStopsWithItsMessage) {
    // The first two rows show the two kinds of fault on one call: E_ACCESSDENIED is reported as it
    // is, while S_OK without an object must be reported as E_POINTER.
    struct Case {
        const wchar_t* call;
        HRESULT code;         // S_OK: the call answers success without its object
        int nth;              // 2 for the look-up: the template's is the first
        const wchar_t* what;  // the message with the path and the error text; null: the user id message
        bool vaultTemplate;   // the template is a vault file, and the message names it
    } cases[] = {
        {L"IVdxUserMgr::GetLoggedInUser", E_ACCESSDENIED, 0, nullptr, false},
        {L"IVdxUserMgr::GetLoggedInUser", S_OK, 0, nullptr, false},
        {L"IVdxFile::GetLockedByUserId", E_ACCESSDENIED, 0,
         L"Error generating parameter file.\n\n Failed to check if the file '%s' is checked out.\n\n%s",
         false},
        {L"IVdxFile::GetLockedInFolderId", E_FAIL, 0,
         L"Error generating parameter file.\n\n Failed to check if the file '%s' is checked out.\n\n%s",
         false},
        {L"IVdxFile::CheckOut", E_ACCESSDENIED, 0,
         L"Error generating parameter file.\n\n Failed to check out the file '%s'.\n\n%s", false},
        {L"IVdxVault5::GetFileFromPath", E_ACCESSDENIED, 2,
         L"Error generating parameter file.\n\n Failed to access the file '%s'.\n\n%s", false},
        {L"IVdxVault5::GetFileFromPath", S_OK, 2,
         L"Error generating parameter file.\n\n Failed to access the file '%s'.\n\n%s", false},
        {L"IVdxFile::GetLocalVersion", E_ACCESSDENIED, 0,
         L"Error generating parameter file.\n\n Failed getting latest version of file '%s'.\n\n%s", true},
    };
    // Only the row with vaultTemplate uses this file; the others read the template on the disk, so
    // a fault in the fetch does not concern them.
    ASSERT_NE(0, Model().AddFile(parts_, L"Template.txt", 1, "Vault\r\n"));
    const long id = Model().AddFile(parts_, L"Param.txt", 1, "old\r\n");
    const std::wstring output = partsPath_ + L"\\Param.txt";
    // The rows share one output file. Each must leave it at version 1, not checked out and with
    // its old text, as the next row starts from that state.
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.call));
        const std::wstring templatePath = c.vaultTemplate ? partsPath_ + L"\\Template.txt" : template_;
        CmdGenerateFile command(&run_.action);
        command.Set(output.c_str(), templatePath.c_str(), L"", false, false);
        const std::size_t before = boxes_.Boxes().size();
        // Hollow makes the call succeed without delivering its object; Fail makes it return the
        // code.
        if (c.code == S_OK)
            Log().Hollow(c.call, c.nth);
        else
            Log().Fail(c.call, c.code, c.nth);

        EXPECT_FALSE(command.Run(&run_.context));
        // Disarms the fault before the next row, which would otherwise stop at the wrong step.
        Log().ClearFaults();

        ASSERT_EQ(before + 1, boxes_.Boxes().size()) << Narrow(Summary());
        const HRESULT shown = c.code == S_OK ? E_POINTER : c.code;
        // The path in the message is that of the file the step worked on: the template when its
        // fetch failed, otherwise the output. The user id message names no path.
        const std::wstring expected =
            c.what ? PathError(c.what, c.vaultTemplate ? templatePath : output, shown)
                   : L"Error generating parameter file.\n\n Failed to get id of current user.\n\n" +
                         ErrorText(shown);
        EXPECT_EQ(expected, boxes_.Boxes().back().text);
        EXPECT_EQ(L"Dispatch", boxes_.Boxes().back().caption);
        EXPECT_EQ("old\r\n", ReadFile(output));
        // Matters most for the failed template fetch: whatever the command had done for the output
        // by then, no check-out may remain.
        EXPECT_FALSE(Model().IsCheckedOut(id));
        EXPECT_EQ(1, Model().LatestVersion(id));
    }
}

TEST_F(GenerateTest, AFailingStepAfterWritingShowsItsMessageAndTheFileStaysWritten) {
    struct Case {
        const wchar_t* call;
        const wchar_t* name;
        const wchar_t* what;
        bool inVault;  // the output is already a vault file
    } cases[] = {
        {L"IVdxFolder::AddLocalFile", L"New.txt",
         L"Error generating parameter file.\n\n Failed to add the file '%s' to vault.\n\n%s", false},
        {L"IVdxFile::CheckIn", L"Added.txt",
         L"Error generating parameter file.\n\n Failed to check in the file '%s'.\n\n%s", false},
        {L"IVdxFile::CheckIn", L"Known.txt",
         L"Error generating parameter file.\n\n Failed to check in the file '%s'.\n\n%s", true},
    };
    // Each row has its own file name, so a file left behind by one cannot turn the next from a new
    // output into a known one.
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const std::wstring output = partsPath_ + L"\\" + c.name;
        // Known.txt is in the vault beforehand and is checked in as an existing file; Added.txt is
        // not, so its check-in fails after it was successfully added.
        if (c.inVault) Model().AddFile(parts_, c.name, 1, "old\r\n");
        CmdGenerateFile command(&run_.action);
        command.Set(output.c_str(), template_.c_str(), L"", false, false);
        const std::size_t before = boxes_.Boxes().size();
        Log().Fail(c.call, E_ACCESSDENIED);

        // True in spite of the message: the file was written, and a failed vault step after that
        // does not change the command's result.
        EXPECT_TRUE(command.Run(&run_.context));
        Log().ClearFaults();

        ASSERT_EQ(before + 1, boxes_.Boxes().size()) << Narrow(Summary());
        EXPECT_EQ(PathError(c.what, output, E_ACCESSDENIED), boxes_.Boxes().back().text);
        EXPECT_EQ("Dept=R&D\r\nLoad=100%\r\n", ReadFile(output));
    }
}

// A file that cannot be written is never checked in: the check-out made for it is given back and
// the vault file keeps its latest version.
TEST_F(GenerateTest, AFailedWriteUndoesTheCheckOutItMade) {
    const long id = Model().AddFile(parts_, L"Param.txt", 1, "old\r\n");
    const std::wstring output = partsPath_ + L"\\Param.txt";
    // The missing template lies outside the vault, so no vault step reports it. The failure comes
    // when the lines are to be written, after the output was checked out.
    Add(output, outer_.path() + L"\\Missing.txt");

    // The action's run still returns true; the failure shows in the message box and in the state
    // of the vault.
    EXPECT_TRUE(run_.Run());

    ASSERT_EQ(1u, boxes_.Boxes().size()) << Narrow(Summary());
    // Position 0 means that the message begins with this heading. The next check asks for some
    // text after it without fixing the wording.
    EXPECT_EQ(0u, boxes_.Boxes()[0].text.find(L"Error generating parameter file.\n\n")) << Narrow(Summary());
    EXPECT_LT(std::wstring(L"Error generating parameter file.\n\n").size(), boxes_.Boxes()[0].text.size());
    // One check-out was made and none remains, so it was undone and not merely skipped; with no
    // check-in, the vault keeps version 1.
    EXPECT_EQ(1u, Log().CallsTo(L"IVdxFile::CheckOut").size());
    EXPECT_FALSE(Model().IsCheckedOut(id));
    EXPECT_TRUE(Log().CallsTo(L"IVdxFile::CheckIn").empty());
    EXPECT_EQ(1, Model().LatestVersion(id));
    EXPECT_EQ("old\r\n", ReadFile(output));
}

TEST_F(GenerateTest, ANewOutputThatCannotBeWrittenIsNotAdded) {
    const std::wstring output = partsPath_ + L"\\Param.txt";
    Add(output, outer_.path() + L"\\Missing.txt");

    EXPECT_TRUE(run_.Run());

    EXPECT_EQ(1u, boxes_.Boxes().size()) << Narrow(Summary());
    // Id 0: the vault has no file at this path, so the failed write left no empty entry in it.
    EXPECT_EQ(0, Model().FileIdAt(output));
    EXPECT_TRUE(Log().CallsTo(L"IVdxFolder::AddLocalFile").empty());
}

// Values from the person running the action (a prompt's answer) and from the vault (the selected
// file's name) go into the output path as they are: one that would lead the output out of the
// administrator's folder, or onto another root, is refused before anything is touched; anything
// else stays one name inside the folder.
TEST_F(GenerateTest, AValueInAPathNeverLeadsTheOutputOutOfItsFolder) {
    // The text around the variable decides: ".." in "%Answer%.txt" gives "...txt", a plain name
    // that is written, but in "%Answer%" alone it stays ".." and is refused. "sub\..\..\escape"
    // enters one folder and leaves two, so it ends outside Out.
    struct Case {
        const wchar_t* pattern;  // after the Out folder
        const wchar_t* value;
        // For "100%" and "%Dept%" the name keeps the percent signs: a value put into the path is
        // not expanded a second time, so "%Dept%" does not become "R&D".
        const wchar_t* written;  // the name written in Out; null: refused
    } cases[] = {
        {L"\\%Answer%.txt", L"..\\escape", nullptr},
        {L"\\%Answer%.txt", L"..", L"...txt"},
        {L"\\%Answer%", L"..", nullptr},
        {L"\\%Answer%.txt", L"sub\\..\\..\\escape", nullptr},
        {L"\\%Answer%.txt", L".. \\escape", nullptr},
        {L"\\%Answer%.txt", L"../escape", nullptr},
        {L"\\%File%", L"..\\escape.txt", nullptr},
        {L"\\%Answer%.txt", L"100%", L"100%.txt"},
        {L"\\%Answer%.txt", L"%Dept%", L"%Dept%.txt"},
        {L"\\%Answer%.txt", L"a & b | \"c\"", nullptr},
        {L"\\%Answer%.txt", L"line\r\nescape", nullptr},
    };
    Variable& answer = AddVariable(L"Answer", Variable::VarTypeRuntimeVariable);
    AddVariable(L"File", Variable::VarTypeNameOfSelectedFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.value));
        answer.SetValue(c.value);
        // The value also becomes the name of the selected file, which is what %File% yields. The
        // positions are reset after the selection is replaced, so the context does not go on from
        // the previous case.
        run_.files = FileSelection();
        run_.files.Append(c.value, 1001, true, 1);
        run_.context.ResetPositions();
        CmdGenerateFile command(&run_.action);
        command.Set((out_ + c.pattern).c_str(), template_.c_str(), L"", false, false);
        const std::size_t before = boxes_.Boxes().size();

        const bool written = command.Run(&run_.context);

        // A climb of one folder from Out lands in outer_: "Out\..\escape.txt" would be this very
        // file.
        EXPECT_FALSE(Exists(outer_.path() + L"\\escape.txt"));
        EXPECT_FALSE(Exists(outer_.path() + L"\\escape"));
        EXPECT_FALSE(Exists(outer_.path() + L"\\.txt"));
        if (c.written) {
            EXPECT_TRUE(written);
            // The whole listing is compared, so the output has exactly this name and no further
            // file or subfolder came with it.
            EXPECT_EQ(std::vector<std::wstring>{c.written}, Listing(out_));
            EXPECT_EQ(before, boxes_.Boxes().size()) << Narrow(Summary());
        } else {
            EXPECT_FALSE(written);
            EXPECT_TRUE(Listing(out_).empty());
            EXPECT_EQ(before + 1, boxes_.Boxes().size()) << Narrow(Summary());
        }
        // Empties Out for the next case, whose listing must show its own output alone. The names
        // are collected before the first deletion, so the folder is not being read while it
        // changes.
        for (const std::wstring& name : Listing(out_)) DeleteFileW((out_ + L"\\" + name).c_str());
    }
    // Nothing reached the vault: no look-up was made for a refused path.
    EXPECT_TRUE(Log().CallsTo(L"IVdxFile::CheckOut").empty());
}

TEST_F(GenerateTest, ARefusedPathSaysSoAndAValueCannotGiveTheOutputAnotherRoot) {
    Variable& answer = AddVariable(L"Answer", Variable::VarTypeRuntimeVariable);
    // In the first row the pattern's backslash and the value's leading one join to "\\server",
    // turning a path on the current drive into a network path. In the second, "..\..\" climbs one
    // folder above the place where the relative path starts.
    struct Case {
        const wchar_t* pattern;
        const wchar_t* value;
        // The message shows the path with the value put in but the ".." left standing, so the user
        // can see which part led out.
        const wchar_t* expanded;
    } cases[] = {
        {L"\\%Answer%", L"\\server\\share\\x.txt", L"\\\\server\\share\\x.txt"},
        {L"Out\\%Answer%", L"..\\..\\x.txt", L"Out\\..\\..\\x.txt"},
    };
    for (const Case& c : cases) {
        answer.SetValue(c.value);
        CmdGenerateFile command(&run_.action);
        command.Set(c.pattern, template_.c_str(), L"", false, false);
        const std::size_t before = boxes_.Boxes().size();

        EXPECT_FALSE(command.Run(&run_.context));

        ASSERT_EQ(before + 1, boxes_.Boxes().size());
        EXPECT_EQ(
            L"Error generating parameter file.\n\n The path '" + std::wstring(c.expanded) +
                L"' is refused: a value put into it leads out of the folder or drive it names. Nothing was "
                L"written.",
            boxes_.Boxes().back().text);
    }
    // The refusal comes before the look-ups, that of the template included, so a refused path
    // never reaches the vault.
    EXPECT_TRUE(Log().CallsTo(L"IVdxVault5::GetFileFromPath").empty());
}

}  // namespace
}  // namespace runtimetest
