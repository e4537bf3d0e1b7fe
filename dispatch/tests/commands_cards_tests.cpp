// The set-card-variables command against the vault stand-in: values of every variable type go
// through one card-update batch into the stand-in's card values of files (every configuration or
// the named ones) and folders; the variable's and the targets' problems, every failing host call
// and a host that answers success without the object stop it with their message and nothing
// written; files that need a check-out and documents outside the vault are reported with "OK to
// All" until the action runs again; the vault's failures at commit come together in the errors
// dialog.
#include <ModalScript.h>
#include <UserActions.h>
#include <oleauto.h>

#include <optional>
#include <string>
#include <vector>

#include "DialogResources.h"
#include "LoopCommands.h"
#include "SetCardVarCommand.h"
#include "VaultErrorText.h"
#include "VaultErrors.h"
#include "commands_runtime_fixture.h"

namespace runtimetest {
namespace {

using mfctest::ModalScript;

// The scripts press this button by its id, and the hook below looks for the same id to tell these
// boxes from other dialogs.
constexpr int kOkToAll = 101;

// Expected messages take the vault's wording from here instead of spelling it out, so the tests
// check what the command puts around that wording.
std::wstring VaultText(HRESULT code) { return GetVaultErrorText(code, nullptr).GetString(); }

// "Unexpected error." as ReportVaultError shows it for the code.
std::wstring Unexpected(HRESULT code) {
    // "0x", eight digits and the terminator take 11 characters, so 16 are enough. The cast is
    // needed because HRESULT is signed and %X reads an unsigned value; E_FAIL gives 0x80004005.
    wchar_t hex[16];
    swprintf(hex, 16, L"0x%08X", static_cast<unsigned>(code));
    return L"Unexpected error.\r\n[" + VaultText(code) + L"]\r\n[" + hex + L"]";
}

// The name in this line must match the one that SetUp gives the action. Messages that come without
// this heading, such as the refusal of a path value, are compared without this helper.
std::wstring Boxed(const std::wstring& text) { return L"Action: Deploy\r\n" + text; }

// A value as "vt:text", "(none)" when there is none.
std::wstring Shown(const std::optional<_variant_t>& value) {
    // A missing value must stay distinct from an empty string, which would show as "8:".
    if (!value) return L"(none)";
    _variant_t source(*value), text;
    // The stored type comes first in the result, so the integer 12 of type VT_INT reads "22:12"
    // and the text 12 would read "8:12". A value that has no text form shows its type alone, and
    // the comparison then fails with something readable.
    if (FAILED(VariantChangeType(&text, &source, 0, VT_BSTR))) return L"(vt " + std::to_wstring(value->vt) + L")";
    // The length comes from the BSTR itself, so characters after an embedded null are kept and a
    // null BSTR counts as empty.
    return std::to_wstring(value->vt) + L":" + std::wstring(text.bstrVal, SysStringLen(text.bstrVal));
}

// The texts of the "OK to All" boxes of this thread, read as each goes. The box's icon comes
// before its text among the unnamed statics, so the text is the last non-empty one.
class AlertTexts {
  public:
    // The hook covers the current thread alone, so the object has to be created on the thread that
    // shows the boxes and must live as long as they do. Use one at a time per thread: a second one
    // would redirect t_texts to its own list, and its destructor would leave the first without
    // any.
    AlertTexts() : hook_(SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId())) { t_texts = &texts_; }
    ~AlertTexts() {
        if (hook_) UnhookWindowsHookEx(hook_);
        t_texts = nullptr;
    }
    // A copy would remove the same hook a second time, while t_texts would still point into the
    // original.
    AlertTexts(const AlertTexts&) = delete;
    AlertTexts& operator=(const AlertTexts&) = delete;
    const std::vector<std::wstring>& Texts() const { return texts_; }

  private:
    // The text is read at HCBT_DESTROYWND because the dialog's children still exist at that
    // moment.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t name[16] = {};
        // The code is tested first because wParam is a window handle only for some hook codes.
        // Plain message boxes share the dialog class #32770, so the class name is not enough and
        // the button has to be present too. A longer class name is cut to 15 characters and cannot
        // match by accident.
        if (code == HCBT_DESTROYWND && t_texts && GetClassNameW(window, name, 16) && std::wstring(name) == L"#32770" &&
            GetDlgItem(window, kOkToAll)) {
            std::wstring text;
            // Each non-empty match replaces the one before, which is how the last one wins.
            for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                wchar_t shown[512] = {};
                // The id test leaves out the buttons, whose captions would otherwise replace the
                // text. At most 511 characters are kept, so a longer message would not compare
                // equal.
                if (GetDlgCtrlID(child) == 0xFFFF && GetWindowTextW(child, shown, 512) > 0) text = shown;
            }
            t_texts->push_back(text);
        }
        // A nonzero result would keep the window from being destroyed, so the hook returns what
        // the next one in the chain says and decides nothing itself.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    // A hook procedure gets no pointer of the caller's, so the list has to be reachable through a
    // static. Being per thread, it matches the reach of the hook.
    static inline thread_local std::vector<std::wstring>* t_texts = nullptr;
    HHOOK hook_;
    std::vector<std::wstring> texts_;
};

// The tests lean on the differences between the three files: the bracket is checked out here and
// has two named configurations, while the plate and the gusset are checked out by nobody until a
// test changes that.
class CardsTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        run_.action.SetName(L"Deploy");
        parts_ = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
        bracket_ = Model().AddFile(parts_, L"Bracket.prt");
        plate_ = Model().AddFile(parts_, L"Plate.prt");
        gusset_ = Model().AddFile(parts_, L"Gusset.prt");
        ASSERT_NE(0, gusset_);
        Model().SetConfigurations(bracket_, {L"Default", L"Large"});
        // The second argument is the variable's type, and a command must be given the same number
        // or it stops with the "type has changed" message. Types 1 to 5 are stored as variant
        // types 8, 22, 5, 3 and 7, the numbers that Shown puts before the colon.
        description_ = Model().AddVariable(L"Description", 1);
        quantity_ = Model().AddVariable(L"Quantity", 2);
        weight_ = Model().AddVariable(L"Weight", 3);
        approved_ = Model().AddVariable(L"Approved", 4);
        due_ = Model().AddVariable(L"Due", 5);
        CheckOutHere(bracket_);
    }

    // The user and the computer both have to be the model's own. A check-out by the same user on
    // another computer is refused at commit, as the last test shows.
    void CheckOutHere(long fileId) { ASSERT_TRUE(Model().CheckOutFile(fileId, Model().UserName(), Model().ComputerName())); }
    // The id must belong to an existing file, since the result of the lookup is dereferenced
    // unchecked; the same goes for FolderPath with folders.
    std::wstring PathOf(long fileId) { return Model().File(fileId)->localPath; }
    std::wstring FolderPath(long folderId) { return Model().Folder(folderId)->localPath; }
    // Without a configuration this reads "@", the file's own values, which writing to named
    // configurations leaves alone.
    std::wstring Value(long fileId, const wchar_t* variable, const wchar_t* configuration = L"@") {
        return Shown(Model().CardValue(fileId, 0, variable, configuration));
    }
    // The current document of a menu command on the file (its flag set, as the items named it).
    void SelectDocument(long fileId, bool flag = true) {
        run_.files.Append(Model().File(fileId)->name.c_str(), fileId, flag, parts_);
        run_.context.ResetPositions();
    }

    // The path is handed over as a file or as a folder according to the target, and is dropped for
    // the current document. No configurations means all of them. Each call adds one more command
    // to the action, so tests that call this in a loop run the returned command directly instead
    // of the whole action.
    CmdSetCardVar& Command(unsigned target, const wchar_t* path, const wchar_t* value, const wchar_t* variable,
                           unsigned type, std::vector<CString> configurations = {}) {
        CmdSetCardVar& command = run_.Add<CmdSetCardVar>();
        command.Set(target, target == CmdSetCardVar::TargetFileByPath ? path : L"",
                    target == CmdSetCardVar::TargetFolderByPath ? path : L"", value, variable, type,
                    std::move(configurations));
        return command;
    }

    long parts_ = 0, bracket_ = 0, plate_ = 0, gusset_ = 0;
    long description_ = 0, quantity_ = 0, weight_ = 0, approved_ = 0, due_ = 0;
};

// A date as the user's locale writes it, so that the conversion reads it back.
std::wstring LocalDate(DATE date) {
    // The conversion follows the user's locale in both directions, so a date written out in a test
    // would be read correctly under some locales only.
    _variant_t value(date, VT_DATE);
    _variant_t text;
    VariantChangeType(&text, &value, 0, VT_BSTR);
    return text.bstrVal;
}

TEST_F(CardsTest, EveryTypeIsWrittenOnAFileInAllConfigurationsAndOnAFolder) {
    // A whole number of days has no time part, so the text made from it holds the date alone and
    // converts back to the same value.
    const DATE due = 45352;  // 1 March 2024
    struct Case {
        const wchar_t* variable;
        unsigned type;
        std::wstring value;
        std::wstring expected;  // "vt:text" of the stored value
    } cases[] = {
        {L"Description", 1, L"Bracket by %NameOfLoggedInUser%", L"8:Bracket by Admin"},
        {L"Quantity", 2, L"12", L"22:12"},
        // Double precision: as a single-precision float it would be 1234567.875.
        {L"Weight", 3, L"1234567.891", L"5:1234567.891"},
        {L"Approved", 4, L"True", L"3:1"},
        {L"Approved", 4, L"False", L"3:0"},
        {L"Due", 5, LocalDate(due), L"7:" + LocalDate(due)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(std::wstring(c.variable) + L" = " + c.value));
        CmdSetCardVar& onFile =
            Command(CmdSetCardVar::TargetFileByPath, PathOf(bracket_).c_str(), c.value.c_str(), c.variable, c.type);
        CmdSetCardVar& onFolder = Command(CmdSetCardVar::TargetFolderByPath, FolderPath(parts_).c_str(),
                                          c.value.c_str(), c.variable, c.type);
        // Clearing the log in each pass limits the counts below to the two runs of this case.
        Log().Clear();
        // A script with no expectations stands for a run that must show no box.
        ModalScript script;

        EXPECT_TRUE(onFile.Run(&run_.context));
        EXPECT_TRUE(onFolder.Run(&run_.context));

        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        // One update without a configuration has to reach the file's own values and both named
        // configurations.
        for (const wchar_t* configuration : {L"@", L"Default", L"Large"})
            EXPECT_EQ(c.expected, Value(bracket_, c.variable, configuration)) << Narrow(configuration);
        const long variableId = *Model().VariableId(c.variable);
        EXPECT_EQ(c.expected, Shown(Model().FolderCardValue(parts_, variableId)));
        const std::vector<standin::Call> added = Log().CallsTo(L"IVdxBatchUpdate::SetFileValue");
        ASSERT_EQ(1u, added.size());
        // A null configuration is logged with 3. The next test shows the other form, a
        // configuration's name followed by 0.
        EXPECT_TRUE(added[0].args.ends_with(L", (null), 3")) << Narrow(added[0].args) << ": all configurations";
        // The file command and the folder command commit once each, which makes two.
        EXPECT_EQ(2u, Log().CallsTo(L"IVdxBatchUpdate::Commit").size()) << "one batch per run";
    }
    // The number itself is compared as well, because its text form could hide a small loss of
    // precision.
    EXPECT_EQ(1234567.891, Model().CardValue(bracket_, 0, L"Weight", L"@")->dblVal);
}

TEST_F(CardsTest, NamedConfigurationsOfTheCurrentDocumentGetOneValueEach) {
    SelectDocument(bracket_);
    CmdSetCardVar& command =
        Command(CmdSetCardVar::TargetCurrentDocument, L"", L"%NameOfLoggedInUser%", L"Description", 1,
                {L"Large", L"Default"});
    ModalScript script;

    EXPECT_TRUE(command.Run(&run_.context));

    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    std::vector<std::wstring> added;
    // The calls are collected in the order they were made, so the comparison also requires Large
    // before Default, as the command lists them.
    for (const standin::Call& call : Log().CallsTo(L"IVdxBatchUpdate::SetFileValue")) added.push_back(call.args);
    const std::wstring prefix = std::to_wstring(bracket_) + L", " + std::to_wstring(description_) + L", Admin, ";
    EXPECT_EQ((std::vector<std::wstring>{prefix + L"Large, 0", prefix + L"Default, 0"}), added);
    EXPECT_EQ(L"8:Admin", Value(bracket_, L"Description", L"Large"));
    EXPECT_EQ(L"8:Admin", Value(bracket_, L"Description", L"Default"));
    EXPECT_EQ(L"(none)", Value(bracket_, L"Description")) << "the file's own values stay";
}

// A menu command on a folder: the folder's variable is written; the documents found by walking it
// (their flag false) are skipped without a message, as is a document the vault does not have.
TEST_F(CardsTest, TheSelectedFoldersAreWrittenAndWalkedOrMissingDocumentsSkipped) {
    // The filled folder list and the document flags set this apart from
    // ADocumentOutsideTheVaultIsReportedUntilOkToAll, where no folder is selected and a document
    // with id 0 brings up a box.
    run_.selectedFolders = {parts_};
    SelectDocument(bracket_, false);
    run_.files.Append(L"Loose.prt", 0, true, parts_);
    CmdSetCardVar& command = Command(CmdSetCardVar::TargetCurrentDocument, L"", L"7", L"Quantity", 2);
    ModalScript script;

    EXPECT_TRUE(command.Run(&run_.context));
    // The first run stood on the bracket; this moves to Loose.prt, the document with id 0.
    run_.context.SetPositions(1);
    EXPECT_TRUE(command.Run(&run_.context));

    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(L"22:7", Shown(Model().FolderCardValue(parts_, quantity_)));
    EXPECT_EQ(L"(none)", Value(bracket_, L"Quantity"));
    EXPECT_TRUE(Log().CallsTo(L"IVdxBatchUpdate::SetFileValue").empty());
    EXPECT_FALSE(run_.files.flags[1]) << "a document missing from the vault gets its flag cleared";
}

// Card values holding what a shell, a path or the expansion would take apart are written as
// they are, one value.
TEST_F(CardsTest, ValuesAreWrittenLiterally) {
    AddVariable(L"Typed", Variable::VarTypeStaticString, L"..\\..\\Windows\\system.ini");
    // The cases separate two rules. "%Typed%" is replaced by the variable's value, whose
    // backslashes and dots stay as they are. A doubled percent sign becomes a single one and the
    // result is not expanded again, so "%%Typed%%" ends as "%Typed%".
    struct Case {
        const wchar_t* value;
        const wchar_t* expected;
    } cases[] = {
        {L"..\\..\\Windows\\system.ini", L"..\\..\\Windows\\system.ini"},
        {L"%Typed%", L"..\\..\\Windows\\system.ini"},
        {L"Line 1\r\nLine 2\n", L"Line 1\r\nLine 2\n"},
        {L"100%% & \"quoted\" | more", L"100% & \"quoted\" | more"},
        {L"%%Typed%%", L"%Typed%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.value));
        CmdSetCardVar& command =
            Command(CmdSetCardVar::TargetFileByPath, PathOf(bracket_).c_str(), c.value, L"Description", 1);
        ModalScript script;
        EXPECT_TRUE(command.Run(&run_.context));
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        EXPECT_EQ(std::wstring(L"8:") + c.expected, Value(bracket_, L"Description"));
    }
}

// One row of the table below. The message leaves out the action's heading, which the test adds
// through Boxed.
struct Failure {
    const char* name;
    unsigned target;
    const wchar_t* variable;
    unsigned type;
    const wchar_t* value;
    const wchar_t* call;  // the host call made to fail; null for none
    // With a call named, S_OK means that the call reports success but delivers no object, and the
    // command has to treat that as E_POINTER. Without a call the value is not used.
    HRESULT result;
    std::wstring message;
    std::vector<CString> configurations = {};
};

// Each stops the command with its message before anything is written.
TEST_F(CardsTest, ProblemsAndFailingCallsStopTheCommandWithTheirMessage) {
    // The ".." stands in the path that the action itself gives, not in an inserted value, so the
    // expected answer is that the file doesn't exist and not the refusal tested further down.
    const std::wstring outside = root_.path() + L"\\..\\Outside\\Bracket.prt";
    // The messages about refused values name the file, folder and variable by id, so the ids are
    // needed as text.
    const std::wstring fileId = std::to_wstring(bracket_), folderId = std::to_wstring(parts_);
    const std::wstring variableId = std::to_wstring(quantity_);
    const unsigned file = CmdSetCardVar::TargetFileByPath, folder = CmdSetCardVar::TargetFolderByPath;
    const Failure failures[] = {
        {"unknown variable", file, L"Colour", 1, L"red", nullptr, S_OK,
         L"Error, variable Colour was not found in vault."},
        {"type changed", file, L"Quantity", 1, L"12", nullptr, S_OK,
         L"Error, variable Quantity's type has changed since this command was configured."},
        {"type mismatch", file, L"Quantity", 2, L"12abc", nullptr, S_OK,
         L"Error, could not set variable Quantity, type mismatch.\r\n[" + VaultText(DISP_E_TYPEMISMATCH) +
             L"]\r\n[0x80020005]"},
        {"file outside the vault", file, L"Quantity", 2, L"12", nullptr, S_OK,
         L"Error, file " + outside + L" doesn't exist."},
        {"folder outside the vault", folder, L"Quantity", 2, L"12", nullptr, S_OK,
         L"Error, folder " + root_.path() + L"\\Nowhere doesn't exist."},
        {"file lookup fails", file, L"Quantity", 2, L"12", L"IVdxVault5::GetFileFromPath", E_ACCESSDENIED,
         Unexpected(E_ACCESSDENIED)},
        {"folder lookup fails", folder, L"Quantity", 2, L"12", L"IVdxVault5::GetFolderFromPath", E_ACCESSDENIED,
         Unexpected(E_ACCESSDENIED)},
        {"variable lookup fails", file, L"Quantity", 2, L"12", L"IVdxVariableMgr::GetVariableByName", E_FAIL,
         Unexpected(E_FAIL)},
        {"flags unreadable", file, L"Quantity", 2, L"12", L"IVdxVariable::GetFlags", E_FAIL, Unexpected(E_FAIL)},
        {"no batch", file, L"Quantity", 2, L"12", L"IVdxVault5::CreateUtility", E_OUTOFMEMORY,
         Unexpected(E_OUTOFMEMORY)},
        {"file object fails", file, L"Quantity", 2, L"12", L"IVdxVault5::GetObjectById", E_FAIL, Unexpected(E_FAIL)},
        {"check-out unreadable", file, L"Quantity", 2, L"12", L"IVdxFile::GetLockedByUserId", E_FAIL,
         Unexpected(E_FAIL)},
        {"logged-in user fails", file, L"Quantity", 2, L"12", L"IVdxUserMgr::GetLoggedInUser", E_FAIL,
         Unexpected(E_FAIL)},
        {"file value refused", file, L"Quantity", 2, L"12", L"IVdxBatchUpdate::SetFileValue", E_FAIL,
         L"Error setting variable " + variableId + L" on file " + fileId + L" across all configurations.\r\n[" +
             VaultText(E_FAIL) + L"]\r\n[0x80004005]"},
        {"configuration value refused", file, L"Quantity", 2, L"12", L"IVdxBatchUpdate::SetFileValue", E_FAIL,
         L"Error setting variable " + variableId + L" on file " + fileId + L" on configuration Large.\r\n[" +
             VaultText(E_FAIL) + L"]\r\n[0x80004005]",
         {L"Large"}},
        {"folder value refused", folder, L"Quantity", 2, L"12", L"IVdxBatchUpdate::SetFolderValue", E_FAIL,
         L"Error setting folder variable - " + folderId + L" " + variableId + L".\r\n[" + VaultText(E_FAIL) +
             L"]\r\n[0x80004005]"},
        {"commit fails", file, L"Quantity", 2, L"12", L"IVdxBatchUpdate::Commit", E_FAIL, Unexpected(E_FAIL)},
        // A host that answers success without the object asked for.
        {"variable without object", file, L"Quantity", 2, L"12", L"IVdxVariableMgr::GetVariableByName", S_OK,
         Unexpected(E_POINTER)},
        {"batch without object", file, L"Quantity", 2, L"12", L"IVdxVault5::CreateUtility", S_OK,
         Unexpected(E_POINTER)},
        {"file object without object", file, L"Quantity", 2, L"12", L"IVdxVault5::GetObjectById", S_OK,
         Unexpected(E_POINTER)},
        {"logged-in user without object", file, L"Quantity", 2, L"12", L"IVdxUserMgr::GetLoggedInUser", S_OK,
         Unexpected(E_POINTER)},
        {"commit without errors array", file, L"Quantity", 2, L"12", L"IVdxBatchUpdate::Commit", S_OK,
         Unexpected(E_POINTER)},
    };
    for (const Failure& c : failures) {
        SCOPED_TRACE(c.name);
        // Two rows are recognised by their names and get a path of their own, so renaming them
        // here or in the table alone would point them at existing targets. The comparison goes
        // through std::string because comparing two char pointers would compare addresses.
        const std::wstring path = c.name == std::string("file outside the vault") ? outside
                                  : c.target == folder                             ? FolderPath(parts_)
                                                                                   : PathOf(bracket_);
        const std::wstring target =
            c.name == std::string("folder outside the vault") ? root_.path() + L"\\Nowhere" : path;
        CmdSetCardVar& command = Command(c.target, target.c_str(), c.value, c.variable, c.type, c.configurations);
        // The fault is set after the command is built and lifted right after the run, so it
        // affects neither the checks nor the next row.
        if (c.call) Log().Fail(c.call, c.result);
        ModalScript script;
        script.ExpectMessageBox(IDOK, L"Dispatch", Boxed(c.message));

        EXPECT_FALSE(command.Run(&run_.context));

        Log().ClearFaults();
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        // Without this guard a run that showed no box would read past the end of an empty list,
        // when the script has already reported the failure.
        if (!script.MessageBoxes().empty()) {
            EXPECT_EQ(UINT(MB_ICONERROR), script.MessageBoxes()[0].style);
        }
        // No row may write, so "(none)" holds through the whole loop, and a value that slipped in
        // would show in the later rows too.
        EXPECT_EQ(L"(none)", Value(bracket_, L"Quantity"));
        EXPECT_EQ(L"(none)", Shown(Model().FolderCardValue(parts_, quantity_)));
    }
}

// A user's answer, the selected file's name or a card value put into a target path: refused with
// the file commands' message before the vault is asked when it would add a ".." segment or change
// the written root (a drive made rooted, a share); a value naming something inside still works.
TEST_F(CardsTest, ValuesThatWouldLeadATargetPathOutAreRefusedAndNothingIsWritten) {
    SelectDocument(bracket_);
    Variable& answer = AddVariable(L"Answer", Variable::VarTypeRuntimeVariable);
    const std::wstring parts = FolderPath(parts_), bracket = PathOf(bracket_);
    // Cutting the folder's path at its last backslash gives the folder above it, so "Parts" as a
    // value leads back to the same folder.
    const std::wstring vaultRoot = parts.substr(0, parts.rfind(L'\\'));
    // The drive without a backslash, such as "C:", is a relative path. A value starting with a
    // backslash turns it into a full path, which is the change of root that one case tries.
    const std::wstring drive = bracket.substr(0, 2);
    ASSERT_EQ(L':', drive[1]) << Narrow(bracket);
    const std::wstring refused =
        L"A value put into this path would lead outside the path that the action gives, so the command did "
        L"nothing:\n";
    const unsigned file = CmdSetCardVar::TargetFileByPath, folder = CmdSetCardVar::TargetFolderByPath;
    enum Source { kAnswer, kFileName, kCardValue };
    struct Case {
        const char* what;
        unsigned target;
        Source source;
        std::wstring pattern;
        std::wstring value;
        bool refused;
    } cases[] = {
        {"answer with a parent segment", file, kAnswer, parts + L"\\%Answer%", L"..\\Parts\\Bracket.prt", true},
        {"file name with a parent segment", folder, kFileName, parts + L"\\%NameOfSelectedFile%", L"..\\Parts",
         true},
        {"card value with a parent segment", file, kCardValue, parts + L"\\%Code%",
         L"sub\\..\\..\\Parts\\Bracket.prt", true},
        {"answer that roots the drive", file, kAnswer, drive + L"%Answer%", bracket.substr(2), true},
        {"card value that makes a share", folder, kCardValue, L"\\%Code%", L"\\server\\share\\Parts", true},
        // Last: they write.
        {"harmless answer", file, kAnswer, parts + L"\\%Answer%", L"Bracket.prt", false},
        {"harmless card value", folder, kCardValue, vaultRoot + L"\\%Code%", L"Parts", false},
    };
    bool fileWritten = false, folderWritten = false;  // a written value stays for the later cases
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three sources are set in every pass, so that only the one under test carries the
        // value and nothing is left from the case before.
        answer.SetValue(c.source == kAnswer ? c.value.c_str() : L"");
        run_.files.names[0] = c.source == kFileName ? c.value.c_str() : L"Bracket.prt";
        Model().SetCardValue(bracket_, 1, L"Code", L"", _variant_t(c.source == kCardValue ? c.value.c_str() : L""));
        CmdSetCardVar& command = Command(c.target, c.pattern.c_str(), L"5", L"Quantity", 2);
        Log().Clear();
        ModalScript script;
        if (c.refused) {
            // Each pattern ends with its placeholder, so the expanded path is the part before the
            // first percent sign plus the value. For the share case a single backslash and
            // "\server\share\Parts" join to "\\server\share\Parts".
            const std::wstring pattern = c.pattern.substr(0, c.pattern.find(L'%'));
            script.ExpectMessageBox(IDOK, L"Dispatch", refused + pattern + c.value);
        }

        EXPECT_EQ(!c.refused, command.Run(&run_.context));

        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        if (c.refused) {
            if (!script.MessageBoxes().empty()) {
                EXPECT_EQ(UINT(MB_ICONWARNING), script.MessageBoxes()[0].style);
            }
            // The log was cleared just before the run, so an empty list proves that the refusal
            // came before either lookup.
            EXPECT_TRUE(Log().CallsTo(L"IVdxVault5::GetFileFromPath").empty());
            EXPECT_TRUE(Log().CallsTo(L"IVdxVault5::GetFolderFromPath").empty());
        }
        // Once set, these stay set: the harmless answer writes the file, and the harmless card
        // value after it must still find 22:5 there while it writes the folder.
        fileWritten = fileWritten || (!c.refused && c.target == file);
        folderWritten = folderWritten || (!c.refused && c.target == folder);
        EXPECT_EQ(fileWritten ? L"22:5" : L"(none)", Value(bracket_, L"Quantity"));
        EXPECT_EQ(folderWritten ? L"22:5" : L"(none)", Shown(Model().FolderCardValue(parts_, quantity_)));
    }
}

// Three documents in a loop, two of them not checked out by anybody, for a variable that needs a
// check-out: "OK to All" on the first such box silences the second; the next run of the action
// shows it again, and OK leaves it on.
TEST_F(CardsTest, OkToAllSilencesTheCheckOutMessageForTheRestOfTheRun) {
    // The bracket, the only one that can be written, stands between the other two, so the loop has
    // to go on after a message and still write it.
    for (long id : {plate_, bracket_, gusset_}) run_.files.Append(Model().File(id)->name.c_str(), id, true, parts_);
    run_.context.ResetPositions();
    run_.Add<CmdAllDocuments>();
    Command(CmdSetCardVar::TargetCurrentDocument, L"", L"5", L"Quantity", 2);
    run_.Add<CmdEndAllDocuments>();
    const std::wstring plate = Boxed(
        L"Cannot set card variables for file Plate.prt, you must check out the file before this command will run.");
    const std::wstring gusset = Boxed(
        L"Cannot set card variables for file Gusset.prt, you must check out the file before this command will run.");
    AlertTexts texts;
    ModalScript script;
    // The first answer belongs to the plate in the first run and silences the gusset there. The
    // other two belong to the plate and the gusset in the second run, which gives the order plate,
    // plate, gusset.
    script.ExpectMessageBox(kOkToAll, L"Dispatch");
    script.ExpectMessageBox(IDOK, L"Dispatch");
    script.ExpectMessageBox(IDOK, L"Dispatch");

    run_.Run();
    // The first run has moved through the documents, so the second needs the positions put back to
    // meet them again.
    run_.context.ResetPositions();
    run_.Run();

    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ((std::vector<std::wstring>{plate, plate, gusset}), texts.Texts());
    EXPECT_EQ(L"22:5", Value(bracket_, L"Quantity"));
    EXPECT_EQ(L"(none)", Value(plate_, L"Quantity"));
    EXPECT_EQ(L"(none)", Value(gusset_, L"Quantity"));
}

TEST_F(CardsTest, AVariableThatNeedsNoCheckOutIsWrittenOnAFileNobodyHas) {
    ASSERT_TRUE(Model().SetVariableFlags(quantity_, 4));
    CmdSetCardVar& command = Command(CmdSetCardVar::TargetFileByPath, PathOf(plate_).c_str(), L"3", L"Quantity", 2);
    ModalScript script;

    EXPECT_TRUE(command.Run(&run_.context));

    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    // The command keeps the flags it read from the host during the run, and they have to be the
    // ones set above.
    EXPECT_EQ(4u, command.variableFlags);
    EXPECT_EQ(L"22:3", Value(plate_, L"Quantity"));
}

// A document without a vault id: the box with "OK to All" until the next run of the action.
TEST_F(CardsTest, ADocumentOutsideTheVaultIsReportedUntilOkToAll) {
    // The lists are filled by hand, and unlike SelectDocument this adds no flag for the document.
    run_.files.names.push_back(L"Loose.prt");
    run_.files.fileIds.push_back(0);
    run_.files.folderIds.push_back(parts_);
    run_.context.ResetPositions();
    CmdSetCardVar& command = Command(CmdSetCardVar::TargetCurrentDocument, L"", L"5", L"Quantity", 2);
    const std::wstring text = Boxed(L"Cannot set file card variable for file Loose.prt. The file must be added to "
                                    L"the vault before this command will run.");
    AlertTexts texts;
    ModalScript script;
    script.ExpectMessageBox(IDOK, L"Dispatch");
    script.ExpectMessageBox(kOkToAll, L"Dispatch");
    script.ExpectMessageBox(IDOK, L"Dispatch");

    // Four runs bring three boxes: the first is answered with OK and leaves the message on, the
    // second with "OK to All", the third is silent, and the one after Reset shows it again. The
    // command is run directly here, so the test has to call Reset itself.
    for (int run = 0; run < 3; ++run) command.Run(&run_.context);
    command.Reset();
    command.Run(&run_.context);

    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ((std::vector<std::wstring>{text, text, text}), texts.Texts());
    EXPECT_TRUE(Log().CallsTo(L"IVdxBatchUpdate::SetFileValue").empty());
}

// What the vault could not write at commit: one failure in a plain box, three in the errors
// dialog (two configurations of a file checked out on another computer, a folder it does not
// have); the values it could write stay written.
TEST_F(CardsTest, TheVaultsFailuresAtCommitAreShownTogether) {
    // The user is the logged-in one and only the computer differs, so the command does not ask for
    // a check-out and the refusal comes from the vault at commit.
    ASSERT_TRUE(Model().CheckOutFile(plate_, Model().UserName(), L"ELSEWHERE"));
    const std::wstring refused = VaultText(standin::kVdxCheckedOutByOther);
    SelectDocument(plate_);
    run_.selectedFolders = {parts_};
    CmdSetCardVar& one = Command(CmdSetCardVar::TargetCurrentDocument, L"", L"9", L"Quantity", 2);
    ModalScript script;
    script.ExpectMessageBox(IDOK, L"Dispatch", Boxed(L"Error setting variable for file Plate.prt. " + refused));

    // The run counts as failed although the folder's value was written, because the file in the
    // same batch was refused.
    EXPECT_FALSE(one.Run(&run_.context));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(L"22:9", Shown(Model().FolderCardValue(parts_, quantity_)));

    run_.selectedFolders = {parts_, 999};
    // Two configurations of the plate fail and so does folder 999, which makes three failures,
    // while the Parts folder succeeds.
    CmdSetCardVar& three =
        Command(CmdSetCardVar::TargetCurrentDocument, L"", L"8", L"Quantity", 2, {L"Default", L"Large"});
    // The texts are copied while the dialog is open, since its controls are gone once Run returns.
    std::wstring action, commandText, variable, errors;
    ModalScript dialogScript;
    dialogScript.ExpectDialog(IDD_DISPLAY_ERRORS, [&](HWND dialog) {
        action = mfctest::GetText(dialog, IDC_ERRORS_ACTION);
        commandText = mfctest::GetText(dialog, IDC_ERRORS_COMMAND);
        variable = mfctest::GetText(dialog, IDC_ERRORS_VARIABLE);
        errors = mfctest::GetText(dialog, IDC_ERRORS_TEXT);
    });

    EXPECT_FALSE(three.Run(&run_.context));

    // This has to stop the test on failure, because the next line reads the first record.
    ASSERT_TRUE(dialogScript.Verify()) << Narrow(dialogScript.Summary());
    EXPECT_EQ(L"Dispatch Errors", dialogScript.Records()[0].caption);
    EXPECT_EQ(L"Deploy", action);
    EXPECT_EQ(L"Set Variables", commandText);
    EXPECT_EQ(L"Quantity", variable);
    // The line does not name the configuration, so the failures for Default and Large give the
    // same text twice.
    const std::wstring fileLine = L"Error setting variable for file Plate.prt. " + refused + L"\r\n\r\n";
    EXPECT_EQ(fileLine + fileLine + L"Error getting file object for file 999. " + VaultText(standin::kNotFound) +
                  L"\r\n\r\n",
              errors);
    // The 8 has replaced the 9 from the first command, so the value was stored by this batch and
    // is not left over.
    EXPECT_EQ(L"22:8", Shown(Model().FolderCardValue(parts_, quantity_)));
}

}  // namespace
}  // namespace runtimetest
