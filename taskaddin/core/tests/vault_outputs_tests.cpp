// The outputs of a run: what recording a saved file does to the vault and the disk, the
// end-of-run batch add and check-in with their failure reports, the error log's check-out and
// check-in, and the path helpers.
#include "LocalProcess.h"
#include "vault_fixture.h"

namespace vdxtest {
namespace {

constexpr HRESULT kNameAlreadyExists = static_cast<HRESULT>(0x8004020F);

// Fixture for recorded outputs. Every test gets its own source record, which the helpers pass on
// by address, and a listener that stays idle until StartListener is called, so tests that do not
// look at notifications never start it.
class Outputs : public VdxManagerTest {
  protected:
    void SetUp() override {
        VdxManagerTest::SetUp();
        source.path = PathIn(L"Parts\\Plate.fhdprt");
        source.docId = 1;
        source.projId = 1;
        source.isNative = true;
    }

    // ASSERT_EQ leaves only this helper, so after a failed start the failure is recorded but the
    // test body goes on.
    void StartListener() {
        const HRESULT hr = listener.Start();
        ASSERT_EQ(S_OK, hr) << Hex(hr);
    }
    // Keeps order and repeats, so a test can compare how often a path was announced and in which
    // spelling. A code other than 1 fails the test here, whenever the list is read.
    std::vector<std::wstring> NotifiedPaths() const {
        std::vector<std::wstring> paths;
        for (const standin::LocalNotification& notification : listener.Notifications()) {
            EXPECT_EQ(1u, notification.code);
            paths.push_back(notification.path);
        }
        return paths;
    }

    // Hides the base helper of the same name and hands it the fixture's source. A test that wants
    // another source, or none, has to call RecordOutput itself.
    void Output(const std::wstring& path, const std::wstring& configuration = L"") {
        VdxManagerTest::Output(path, configuration, &source);
    }

    // The index follows the order of recording. An index past the end throws from at(), which
    // fails the test instead of reading beyond the list.
    const VdxManager::File& OutputAt(std::size_t index) const { return manager.Outputs().at(index); }

    VdxManager::File source;
    standin::LocalProcess listener;
};

TEST_F(Outputs, SamePathIsRecordedOnce) {
    Bind(1);
    StartListener();
    const std::wstring path = PathIn(L"Out\\Plate.pdf");
    // RecordOutput takes the source from the manager, so it has to be set before the first
    // recording; without it the record's source is null, as InitForgetsTheLastRun shows.
    manager.SetCurrentSource(&source);
    manager.RecordOutput(path, L"Sheet1", false);
    // The same file in another letter case and, on the next line, through a "." folder. Both must
    // match the first record, whose path and configuration stay as they were: Sheet2 and Sheet3
    // leave no trace.
    manager.RecordOutput(PathIn(L"OUT\\plate.PDF"), L"Sheet2", false);
    manager.RecordOutput(PathIn(L"Out\\.\\Plate.pdf"), L"Sheet3", false);

    ASSERT_EQ(1u, manager.Outputs().size());
    EXPECT_EQ(path, OutputAt(0).path);
    EXPECT_EQ(L"Sheet1", OutputAt(0).outputConfiguration);
    ASSERT_TRUE(OutputAt(0).source);
    EXPECT_EQ(source.path, OutputAt(0).source->path);
    EXPECT_TRUE(OutputAt(0).inVault);
    EXPECT_EQ(0, OutputAt(0).docId);
    // No vault file behind it: the client's local process hears of the path three times.
    EXPECT_EQ(std::vector<std::wstring>(3, path), NotifiedPaths());
}

TEST_F(Outputs, StaleLocalCopiesAreDeletedOnlyInsideTheVault) {
    standin::TempFolder elsewhere;
    // The location alone decides about deletion: inside the vault the copy goes whether read-only
    // or not, outside it stays. The last row guards the prefix comparison, because its path begins
    // with the text of the vault root but goes on with "Old" instead of a backslash.
    struct Case {
        const char* what;
        std::wstring path;
        bool readOnly;
        bool inVault;
        bool deleted;
    } cases[] = {
        {"read-only copy in the vault", PathIn(L"Out\\a.pdf"), true, true, true},
        {"writable copy in the vault", PathIn(L"Out\\b.pdf"), false, true, true},
        {"read-only file outside the vault", elsewhere.path() + L"\\c.pdf", true, false, false},
        {"folder beside the vault sharing its name", root.path() + L"Old\\d.pdf", true, false, false},
    };
    // The folder beside the vault is not below the vault root, so it gets its own guard, which
    // also runs when an ASSERT leaves the test early. The order matters: DeleteFile refuses a
    // read-only file, and RemoveDirectory refuses a folder that is not empty.
    struct Cleanup {
        std::wstring file, folder;
        ~Cleanup() {
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file.c_str());
            RemoveDirectoryW(folder.c_str());
        }
    } besideTheVault{root.path() + L"Old\\d.pdf", root.path() + L"Old"};
    Bind(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Save(c.path, "stale");
        if (c.readOnly) SetFileAttributesW(c.path.c_str(), FILE_ATTRIBUTE_READONLY);
        manager.RecordOutput(c.path, L"", false);
        // The cases share one run and their outputs pile up, so the record of the current case is
        // the last one. The ASSERT keeps back() from being called on an empty list.
        ASSERT_FALSE(manager.Outputs().empty());
        EXPECT_EQ(c.path, manager.Outputs().back().path);
        EXPECT_EQ(c.inVault, manager.Outputs().back().inVault);
        EXPECT_EQ(!c.deleted, Exists(c.path));
        if (!c.deleted) {
            // A file outside the vault must keep its attribute as well as its content. The
            // attribute is then cleared, because a read-only file could not be deleted afterwards.
            EXPECT_EQ(c.readOnly, (GetFileAttributesW(c.path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0);
            SetFileAttributesW(c.path.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
}

TEST_F(Outputs, ExistingVaultFileIsCheckedOutAndGetsANewVersion) {
    const long folder = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Out");
    const long file = Model().AddFile(folder, L"Plate.pdf", 2, "old");
    ASSERT_TRUE(folder && file);
    // With false the existing vault file is kept and checked out for a new version. The next test
    // passes true, and there the file is removed instead. Tests that leave the argument out get
    // the behaviour of false.
    Bind(1, false);
    StartLog();
    StartListener();
    const std::wstring path = PathIn(L"Out\\Plate.pdf");
    Output(path);

    ASSERT_EQ(1u, manager.Outputs().size());
    EXPECT_EQ(file, OutputAt(0).docId);
    EXPECT_EQ(folder, OutputAt(0).projId);
    // The record holds the version found when the output was recorded. The new version, 3, comes
    // only with the check-in in AddOutputs.
    EXPECT_EQ(2, OutputAt(0).version);
    EXPECT_TRUE(OutputAt(0).checkedOut);
    EXPECT_TRUE(Model().IsCheckedOut(file));
    // The vault already holds this file, so the client's local process is told nothing, unlike for
    // a file that is new to the vault.
    EXPECT_TRUE(NotifiedPaths().empty());

    const HRESULT hr = AddOutputs();
    EXPECT_EQ(S_OK, hr) << Hex(hr) << " log: " << LogText();
    // An output that has its document id skips the batch add and only goes through the check-in,
    // which takes the file from version 2 to 3.
    EXPECT_TRUE(ArgsOf(L"IVdxBatchAdd::AddFile").empty());
    EXPECT_EQ(3, Model().LatestVersion(file));
    EXPECT_FALSE(Model().IsCheckedOut(file));
    const std::vector<std::wstring> comments = Model().CheckInComments(file);
    ASSERT_FALSE(comments.empty());
    EXPECT_EQ(L"FERNHOLD Task Add-in", comments.back());
}

TEST_F(Outputs, ReplacedVaultFileLeavesTheVaultAndIsAddedAnew) {
    const long folder = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Out");
    const long old = Model().AddFile(folder, L"Plate.pdf", 2, "old");
    ASSERT_TRUE(folder && old);
    Bind(1, true);
    StartLog();
    StartListener();
    const std::wstring path = PathIn(L"Out\\Plate.pdf");
    Output(path);

    // The removal happens while the output is recorded, not at the end of the run. From here on
    // the record looks like that of a new file, with id 0 and no check-out, so AddOutputs sends it
    // through the batch add.
    EXPECT_FALSE(Model().File(old).has_value());
    ASSERT_EQ(1u, manager.Outputs().size());
    EXPECT_EQ(0, OutputAt(0).docId);
    EXPECT_FALSE(OutputAt(0).checkedOut);
    // Once before the removal, three times after recording.
    EXPECT_EQ(std::vector<std::wstring>(4, path), NotifiedPaths());

    const HRESULT hr = AddOutputs();
    EXPECT_EQ(S_OK, hr) << Hex(hr) << " log: " << LogText();
    const long added = Model().FileIdAt(path);
    EXPECT_NE(0, added);
    // A different id proves that the file was added as a new document and not as a further version
    // of the old one.
    EXPECT_NE(old, added);
    EXPECT_EQ(added, OutputAt(0).docId);
    EXPECT_EQ(folder, OutputAt(0).projId);
    EXPECT_FALSE(Model().IsCheckedOut(added));
}

TEST_F(Outputs, NewOutputsAreAddedInOneBatchAndCheckedIn) {
    standin::TempFolder elsewhere;
    Bind(1);
    StartLog();
    const std::wstring pdf = PathIn(L"Out\\Plate.pdf");
    const std::wstring dxf = PathIn(L"Out\\Flat\\Plate.dxf");
    const std::wstring outside = elsewhere.path() + L"\\Plate.step";
    Output(pdf, L"Default");
    Output(dxf);
    Output(outside);
    // Recorded without a file on the disk. It stays in the list as the fourth output, but the
    // batch, the counts and the results below must leave it out.
    manager.RecordOutput(PathIn(L"Out\\Never saved.pdf"), L"", false);
    ASSERT_EQ(4u, manager.Outputs().size());

    const HRESULT hr = AddOutputs();
    EXPECT_EQ(S_OK, hr) << Hex(hr) << " log: " << LogText();
    // Only the two saved files inside the vault reach the batch, each with its own parent folder.
    // The file outside and the one never saved are missing here.
    EXPECT_EQ((std::vector<std::wstring>{pdf + L", " + PathIn(L"Out") + L", 1",
                                         dxf + L", " + PathIn(L"Out\\Flat") + L", 1"}),
              ArgsOf(L"IVdxBatchAdd::AddFile"));
    EXPECT_EQ(1u, Log().CallsTo(L"IVdxBatchAdd::Commit").size());
    for (std::size_t i : {0u, 1u}) {
        SCOPED_TRACE(i);
        const VdxManager::File& output = OutputAt(i);
        EXPECT_EQ(Model().FileIdAt(output.path), output.docId);
        EXPECT_EQ(Model().FolderIdAt(output.path.substr(0, output.path.find_last_of(L'\\'))), output.projId);
        // The record's flag stays set after the check-in, while the vault no longer has the file
        // checked out. The flag therefore does not tell the present state; that has to be asked of
        // the vault.
        EXPECT_TRUE(output.checkedOut);
        EXPECT_NE(0, output.docId);
        EXPECT_FALSE(Model().IsCheckedOut(output.docId));
    }
    EXPECT_EQ(0, OutputAt(2).docId);
    EXPECT_FALSE(OutputAt(2).checkedOut);
    EXPECT_FALSE(OutputAt(2).inVault);

    // The second argument decides whether files outside the vault count. With true these are the
    // PDF, the DXF and the STEP file, with false only the first two. The first argument concerns
    // logs, as ErrorLogIsCheckedOutAndIn shows.
    EXPECT_EQ(3u, manager.CountExistingOutputs(false, true));
    EXPECT_EQ(2u, manager.CountExistingOutputs(false, false));
    std::vector<VdxResultFile> results;
    EXPECT_EQ(S_OK, manager.CollectResultFiles(results, false));
    ASSERT_EQ(2u, results.size());
    for (std::size_t i : {0u, 1u}) {
        EXPECT_EQ(OutputAt(i).docId, results[i].fileId);
        EXPECT_EQ(1, results[i].kind);
        EXPECT_EQ(OutputAt(i).projId, results[i].folderId);
        // The results carry the version after the check-in, so they can be collected only once
        // AddOutputs has run.
        EXPECT_EQ(Model().LatestVersion(OutputAt(i).docId), results[i].version);
    }
}

TEST_F(Outputs, OutputTheVaultAlreadyHoldsKeepsItsIdsAndIsCheckedIn) {
    Bind(1);
    StartLog();
    const std::wstring path = PathIn(L"Out\\Plate.pdf");
    Output(path);
    // Someone put a file of that name into the vault meanwhile.
    const long folder = Model().FolderIdAt(PathIn(L"Out"));
    const long file = Model().AddFile(folder, L"Plate.pdf", 1, "theirs");
    ASSERT_TRUE(folder && file);
    // The check-out is in the name of the run's own user and computer. AddOutputs has to find the
    // file, take over its ids and check it in, which moves it from version 1 to 2.
    Model().CheckOutFile(file, Model().UserName(), Model().ComputerName());

    const HRESULT hr = AddOutputs();
    EXPECT_EQ(S_OK, hr) << Hex(hr) << " log: " << LogText();
    EXPECT_EQ(file, OutputAt(0).docId);
    EXPECT_EQ(folder, OutputAt(0).projId);
    EXPECT_TRUE(OutputAt(0).checkedOut);
    EXPECT_EQ(2, Model().LatestVersion(file));
    EXPECT_FALSE(Model().IsCheckedOut(file));
}

TEST_F(Outputs, CheckInTakesTheReferencesWhenRefToSourceIsSet) {
    // RefToSource adds a single bit to the flags of the check-in: 65537 is 1 + 65536. A number
    // other than zero must work like a Boolean true, and a missing value like false.
    struct Case {
        const char* what;
        _variant_t refToSource;  // VT_EMPTY: not set
        std::wstring flags;
    } cases[] = {
        {"not set", _variant_t(), L"1"},
        {"false", _variant_t(false), L"1"},
        {"true", _variant_t(true), L"65537"},
        {"true as a number", _variant_t(1L), L"65537"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new task instance for each round, so that a RefToSource set in one round is not still
        // there in the next.
        state = std::make_shared<standin::TaskInstanceState>();
        task = nullptr;
        ASSERT_EQ(S_OK, standIn->CreateTaskInstance(state, &task));
        // An empty variant means that the value is left out altogether, which is a different case
        // from setting it to false.
        if (c.refToSource.vt != VT_EMPTY) SetValue(L"RefToSource", c.refToSource);
        Bind(3);
        StartLog();
        // ArgsOf looks at the whole call log, so calls of earlier rounds have to go before the
        // single expected Prepare call can be compared.
        Log().Clear();
        // The number gives every round a file that the vault does not hold yet. A repeated name
        // would find the file of the round before and take the check-out path.
        Output(PathIn(L"Out\\Plate" + std::to_wstring(++round) + L".pdf"));
        const HRESULT hr = AddOutputs();
        EXPECT_EQ(S_OK, hr) << Hex(hr) << " log: " << LogText();
        EXPECT_EQ(std::vector<std::wstring>{c.flags + L", 0"}, ArgsOf(L"IVdxBatchCheckIn::Prepare"));
    }
}

// Every failure of the end-of-run step is written to the error log and makes its result: a run
// whose outputs did not all reach the vault cannot end as done.
TEST_F(Outputs, FailuresAreReportedAndReturned) {
    // The two flags show how far the step got. A file that cannot be added is skipped and the
    // check-in still runs, but a failure of the batch as a whole ends the step before it. Failures
    // of the check-in leave the new file in the vault, because the batch was committed earlier.
    // The nth value tells the two CreateUtility calls apart: the first serves the batch add, the
    // second the check-in.
    struct Case {
        const char* what;
        const wchar_t* call;
        int nth;
        std::string report;
        bool keptCheckedIn;  // the existing vault file still got its new version
        bool newAdded;       // the new output reached the vault
    } cases[] = {
        {"batch add utility", L"IVdxVault::CreateUtility", 1, "Creating VdxUtil_BatchAdd interface.", false,
         false},
        {"adding the file", L"IVdxBatchAdd::AddFile", 0, "", true, false},
        {"committing the batch", L"IVdxBatchAdd::Commit", 0,
         "Adding files to the vault. No permission to add files to the destination folder?", false, false},
        {"check-in utility", L"IVdxVault::CreateUtility", 2, "Checking in all checked out docs.", false,
         true},
        {"check-in comment", L"IVdxBatchCheckIn::SetComment", 0, "Unlocking files.", false, true},
        {"check-in preparation", L"IVdxBatchCheckIn::Prepare", 0, "Unlocking files.", false, true},
        {"check-in", L"IVdxBatchCheckIn::CheckIn", 0, "Unlocking files.", false, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case works in its own folder, because a failed check-in can leave files of the
        // case before it checked out.
        const std::wstring folderName = L"Out" + std::to_wstring(++round);
        const long folder = Model().AddFolder(standin::VaultModel::kRootFolderId, folderName);
        const long kept = Model().AddFile(folder, L"Kept.pdf", 1, "old");
        ASSERT_TRUE(folder && kept);
        Bind(1);
        StartLog();
        const std::wstring newPath = PathIn(folderName + L"\\New.pdf");
        Output(PathIn(folderName + L"\\Kept.pdf"));
        Output(newPath);
        // An empty report stands for the message that names the file, which can be built only once
        // the path of this round is known.
        const std::string report =
            c.report.empty() ? "Adding file '" + Narrow(newPath) + "' from path." : c.report;

        Log().ClearFaults();
        // The fault is set only after both outputs are recorded, so recording, which also calls
        // the vault, succeeds. It is removed straight after AddOutputs, before the checks below
        // query the vault.
        Log().Fail(c.call, E_ACCESSDENIED, c.nth);
        const HRESULT hr = AddOutputs();
        Log().ClearFaults();
        EXPECT_EQ(E_ACCESSDENIED, hr) << Hex(hr);
        const std::string log = LogText();
        // The search covers the report, the name of the error on its own line and the start of the
        // next one. The text after the last tab is not compared.
        EXPECT_NE(std::string::npos, log.find("An error occured: " + report + "\r\n\tE_ACCESSDENIED\r\n\t"))
            << log;
        // Kept.pdf starts at version 1, so version 2 means that its check-in went through.
        EXPECT_EQ(c.keptCheckedIn, Model().LatestVersion(kept) == 2);
        EXPECT_EQ(c.newAdded, Model().FileIdAt(newPath) != 0);
        // Without this a report of an earlier case could satisfy the search in a later one.
        DeleteFileW(generator.GetErrorLogPath().c_str());
    }
}

TEST_F(Outputs, ErrorLogIsCheckedOutAndIn) {
    Bind(1);
    const std::wstring fresh = PathIn(L"Logs\\fresh.log");
    // No file on the disk is not an error: the result is S_FALSE and nothing is recorded.
    EXPECT_EQ(S_FALSE, manager.CheckInLogFile(fresh));
    EXPECT_TRUE(manager.Outputs().empty());

    // A log the vault does not hold yet is added.
    Save(fresh, "line\r\n");
    HRESULT hr = manager.CheckInLogFile(fresh);
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    const long added = Model().FileIdAt(fresh);
    EXPECT_NE(0, added);
    ASSERT_EQ(1u, manager.Outputs().size());
    EXPECT_TRUE(OutputAt(0).isLog);
    EXPECT_TRUE(OutputAt(0).inVault);
    EXPECT_EQ(added, OutputAt(0).docId);
    EXPECT_TRUE(manager.HasErrorLog());
    // The log is held in the same list as the outputs but is counted and collected only when the
    // first or last argument asks for logs, so a run that wrote nothing but a log has no outputs.
    EXPECT_EQ(0u, manager.CountExistingOutputs(false, true));
    EXPECT_EQ(1u, manager.CountExistingOutputs(true, false));
    std::vector<VdxResultFile> results;
    EXPECT_EQ(S_OK, manager.CollectResultFiles(results, false));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(S_OK, manager.CollectResultFiles(results, true));
    EXPECT_EQ(1u, results.size());

    // The log of an earlier run is checked out first and gets a new version.
    const long logs = Model().FolderIdAt(PathIn(L"Logs"));
    const long earlier = Model().AddFile(logs, L"earlier.log", 1, "old\r\n");
    ASSERT_NE(0, earlier);
    // Binding again empties the list, so the second log is tested without the record of the first.
    Bind(1);
    const std::wstring path = PathIn(L"Logs\\earlier.log");
    // The sequence of a run: check the log out, write to it, check it in. The vault's copy then
    // goes from version 1 to 2.
    manager.CheckOutLogFile(path);
    EXPECT_TRUE(Model().IsCheckedOut(earlier));
    Save(path, "old\r\nnew\r\n");
    hr = manager.CheckInLogFile(path);
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_FALSE(Model().IsCheckedOut(earlier));
    EXPECT_EQ(2, Model().LatestVersion(earlier));
    EXPECT_EQ(L"FERNHOLD Task Add-in", Model().CheckInComments(earlier).back());
}

TEST_F(Outputs, EnsureVaultFolderAddsTheMissingFolders) {
    standin::TempFolder elsewhere;
    Bind(1);
    // The argument is the path of a file. Its parent folders are added from the root downwards,
    // and the last part, Plate.dxf, does not become a folder.
    manager.EnsureVaultFolder(PathIn(L"Out\\Flat\\Plate.dxf"));
    EXPECT_NE(0, Model().FolderIdAt(PathIn(L"Out")));
    EXPECT_NE(0, Model().FolderIdAt(PathIn(L"Out\\Flat")));

    // Clears the AddFolder calls made above. A path outside the vault and a file directly in its
    // root must then cause none.
    Log().Clear();
    manager.EnsureVaultFolder(elsewhere.path() + L"\\Plate.dxf");
    manager.EnsureVaultFolder(PathIn(L"Plate.dxf"));
    EXPECT_TRUE(Log().CallsTo(L"IVdxFolder::AddFolder").empty());
}

TEST_F(Outputs, InitForgetsTheLastRun) {
    Bind(1);
    manager.SetCurrentSource(&source);
    manager.RecordOutput(PathIn(L"Out\\a.pdf"), L"", false);
    ASSERT_EQ(1u, manager.Outputs().size());
    Bind(1);
    EXPECT_TRUE(manager.Outputs().empty());
    // The same path again, without setting a source. It must be recorded as if for the first time,
    // and the null source shows that the current source was forgotten along with the list.
    manager.RecordOutput(PathIn(L"Out\\a.pdf"), L"", false);
    ASSERT_EQ(1u, manager.Outputs().size());
    EXPECT_EQ(nullptr, OutputAt(0).source);
}

TEST_F(Outputs, CanAccessPath) {
    const long maps = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Maps");
    ASSERT_NE(0, Model().AddFile(maps, L"open.ini"));
    ASSERT_NE(0, Model().AddFile(maps, L"closed.ini"));
    Model().DenyPermission(PathIn(L"Maps\\closed.ini"));
    Bind(1);
    // Only a file that the vault holds and denies is refused; one that it does not know counts as
    // accessible. The last row shows that the placeholder is replaced in the middle of a path too.
    struct Case {
        std::wstring path;
        std::wstring replaced;
        bool access;
    } cases[] = {
        {L"<VaultPath>\\Maps\\open.ini", PathIn(L"Maps\\open.ini"), true},
        {L"<VaultPath>\\Maps\\closed.ini", PathIn(L"Maps\\closed.ini"), false},
        {L"<VaultPath>\\Maps\\unknown.ini", PathIn(L"Maps\\unknown.ini"), true},
        {L"C:\\Elsewhere\\<VaultPath>.ini", L"C:\\Elsewhere\\" + root.path() + L".ini", true},
    };
    // The reference is not const because CanAccessPath writes the replaced path back into its
    // argument. The comparison with the expected path has to follow the call.
    for (Case& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        EXPECT_EQ(c.access, manager.CanAccessPath(c.path));
        EXPECT_EQ(c.replaced, c.path);
    }
}

TEST(NormalizePath, CollapsesSeparators) {
    struct Case {
        const wchar_t* path;
        const wchar_t* normalized;
    } cases[] = {
        {L"", L""},
        {L"C:/Vault//Parts\\\\a.pdf", L"C:\\Vault\\Parts\\a.pdf"},
        {L"C:\\Vault\\Parts\\", L"C:\\Vault\\Parts"},
        {L"C:\\Vault\\//", L"C:\\Vault"},
        {L"\\\\server\\share//a", L"\\\\server\\share\\a"},
        {L"C:", L"C:\\"},
        {L"C://", L"C:\\"},
        {L"relative/part", L"relative\\part"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.normalized, NormalizePath(c.path)) << Narrow(c.path);
}

}  // namespace
}  // namespace vdxtest
