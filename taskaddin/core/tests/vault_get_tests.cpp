// The selected files of a command: files and folders walked into records, their fetch into the
// local cache by the task's reference choice, the get callback's answers, and latest versions.
#include <exception>

#include "SafeArray.h"
#include "vault_fixture.h"

namespace vdxtest {
namespace {

// One row of a selection as a test spells it; GetFiles copies it into the CmdDataItem the manager
// reads. The ids and the version default to 0, so a folder row needs just its kind and path.
struct Item {
    long kind;  // 1 file, 2 folder
    std::wstring path;
    long fileId = 0;
    long folderId = 0;
    long version = 0;
    std::wstring configuration;
};

// The records mvGetFiles appended, deleted with the holder as the run deletes them.
struct Records {
    // mvGetFiles appends raw pointers that its caller has to delete. They are filled in even when
    // the call raises, so the holder is declared outside the call and cleans up on either path.
    std::vector<VdxManager::File*> files;
    Records() = default;
    // Two holders with the same pointers would delete each record twice, so copying is ruled out.
    // Declaring this constructor also suppresses the implicit default one, which is why that is
    // spelled out above.
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
    ~Records() {
        for (VdxManager::File* file : files) delete file;
    }
};

// Fields in the order path, document id, folder id, version, configuration, then a native mark
// that appears for native files alone. The latest version is left out, so the tests of the fetch
// check it on the record itself.
std::wstring Describe(const VdxManager::File& record) {
    return record.path + L"|" + std::to_wstring(record.docId) + L"|" + std::to_wstring(record.projId) + L"|" +
           std::to_wstring(record.version) + L"|" + record.configuration +
           (record.isNative ? L"|native" : L"");
}

// Works on its own copy of the text, in place and by length, so the caller's string keeps its
// case.
std::wstring Lowered(std::wstring text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// One record per line, so that a failed comparison shows the missing or extra record in readable
// text instead of a dump of wide strings.
std::string Join(const std::vector<std::wstring>& lines) {
    std::string text;
    for (const std::wstring& line : lines) text += Narrow(line) + "\n";
    return text;
}

class SelectedFiles : public VdxManagerTest {
  protected:
    void SetUp() override {
        VdxManagerTest::SetUp();
        parts = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
        sub = Model().AddFolder(parts, L"Sub");
        deep = Model().AddFolder(sub, L"Deep");
        plate = Model().AddFile(parts, L"Plate.fhdprt", 2);
        notes = Model().AddFile(parts, L"notes.txt");
        legacy = Model().AddFile(parts, L"Legacy.prt");
        frame = Model().AddFile(sub, L"Frame.fhdasm", 3);
        bolt = Model().AddFile(deep, L"Bolt.STP");
        ASSERT_TRUE(parts && sub && deep && plate && notes && legacy && frame && bolt);
    }

    // Runs mvGetFiles over the items; the HRESULT it raised.
    HRESULT GetFiles(const std::vector<Item>& items, Records& records, bool fetch) {
        // The array needs its final size up front, one element per item. An item's file id, folder
        // id and version go to firstId, secondId and fourthId, its path and configuration to the
        // two texts.
        SafeArray<CmdDataItem> array(static_cast<ULONG>(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i) {
            CmdDataItem& item = array[static_cast<LONG>(i)];
            item.kind = items[i].kind;
            item.firstText = SysAllocString(items[i].path.c_str());
            item.secondText = SysAllocString(items[i].configuration.c_str());
            item.firstId = items[i].fileId;
            item.secondId = items[i].folderId;
            item.fourthId = items[i].version;
        }
        // mvGetFiles takes the address of a SAFEARRAY pointer, hence the named variable. The
        // wrapper lives until the call has returned, and Thrown turns a raised error into the
        // HRESULT the tests compare.
        SAFEARRAY* raw = array.Get();
        return Thrown([&] { manager.mvGetFiles(vault5, task, &raw, records.files, fetch); });
    }

    std::vector<std::wstring> Described(const Records& records) const {
        std::vector<std::wstring> lines;
        for (const VdxManager::File* record : records.files) lines.push_back(Describe(*record));
        return lines;
    }

    // Set by SetUp; a value still 0 afterwards means that the model refused the folder or file,
    // and SetUp's last check stops the test there.
    long parts = 0, sub = 0, deep = 0, plate = 0, notes = 0, legacy = 0, frame = 0, bolt = 0;
};

// Five rows, of which two give records: the Plate file and the Parts folder. The file row with id
// 0, the row of kind 3 and the folder that the vault doesn't have add nothing and raise nothing.
TEST_F(SelectedFiles, FilesAndFoldersByTaskType) {
    const std::vector<Item> items = {
        {1, PathIn(L"Parts\\Plate.fhdprt"), plate, parts, 2, L"Default"},
        {1, PathIn(L"Parts\\readme"), 0, parts, 1},
        {3, PathIn(L"Parts\\Plate.fhdprt"), plate, parts, 2},
        {2, PathIn(L"Parts")},
        {2, PathIn(L"NotInTheVault")},
    };
    // Plate is expected twice, as duplicates are not merged: once from its own row with the
    // configuration Default, once from the walk of Parts with none. A folder's own files come
    // before those of its subfolders, so the walk gives Parts, then Sub, then Deep. Conversion
    // drops notes.txt and Legacy.prt but takes Bolt.STP in spite of its capitals.
    const std::wstring plateRecord = PathIn(L"Parts\\Plate.fhdprt") + L"|1001|2|2|Default|native";
    const std::wstring inFolder = PathIn(L"Parts\\Plate.fhdprt") + L"|1001|2|2||native";
    const std::wstring frameRecord = PathIn(L"Parts\\Sub\\Frame.fhdasm") + L"|1004|3|3||native";
    const std::wstring boltRecord = PathIn(L"Parts\\Sub\\Deep\\Bolt.STP") + L"|1005|4|1|";
    struct Case {
        const char* what;
        long taskType;
        std::vector<std::wstring> records;
    } cases[] = {
        {"conversion: the types it converts", 1, {plateRecord, inFolder, frameRecord, boltRecord}},
        {"script: every file",
         3,
         {plateRecord, inFolder, PathIn(L"Parts\\notes.txt") + L"|1002|2|1|",
          PathIn(L"Parts\\Legacy.prt") + L"|1003|2|1|", frameRecord, boltRecord}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bind(c.taskType);
        Records records;
        const HRESULT hr = GetFiles(items, records, false);
        EXPECT_EQ(S_OK, hr) << Hex(hr);
        EXPECT_EQ(Join(c.records), Join(Described(records)));
        // Without a fetch the manager must not even create the batch utility.
        EXPECT_TRUE(Log().CallsTo(L"IVdxVault::CreateUtility").empty());
    }
}

// There is no Bind here, so the manager has no task type yet. It must take 1 from __type and keep
// it, and Bolt.STP is then let through as a type that a conversion accepts.
TEST_F(SelectedFiles, TaskTypeZeroIsReadFromTheTask) {
    SetValue(L"__type", _variant_t(1L));
    Records records;
    EXPECT_EQ(S_OK, GetFiles({{2, PathIn(L"Parts\\Sub\\Deep")}}, records, false));
    EXPECT_EQ(1, manager.TaskType());
    EXPECT_EQ(1u, records.files.size());
}

// An unknown folder is passed over, as the first test shows, but a lookup that fails with an error
// ends the walk. The file row stands before the folder row, so one record has already been
// collected by then.
TEST_F(SelectedFiles, FailedFolderLookupRaises) {
    Bind(3);
    Log().Fail(L"IVdxVault5::GetFolderFromPath", E_ACCESSDENIED);
    Records records;
    const HRESULT hr = GetFiles({{1, PathIn(L"Parts\\Plate.fhdprt"), plate, parts, 2}, {2, PathIn(L"Parts")}},
                                records, false);
    EXPECT_EQ(E_ACCESSDENIED, hr) << Hex(hr);
    // What was collected before stays the caller's.
    EXPECT_EQ(1u, records.files.size());
}

TEST_F(SelectedFiles, FetchGetsTheVersionsAskedForAndTheLatestVersions) {
    // Plate now has version 3 in the vault while the row asks for 2. Without the removal of the
    // local copies below, the local versions checked later could be there without any fetch.
    Model().AddVersion(plate, "third");
    Model().RemoveLocalCopy(plate);
    Model().RemoveLocalCopy(frame);
    Bind(3);
    Records records;
    const HRESULT hr = GetFiles({{1, PathIn(L"Parts\\Plate.fhdprt"), plate, parts, 2},
                                 {1, PathIn(L"Parts\\Sub\\Frame.fhdasm"), frame, sub, -1}},
                                records, true);
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_EQ(2, Model().LocalVersion(plate));
    EXPECT_EQ(3, Model().LocalVersion(frame));
    // A negative version asks for the latest one.
    const std::vector<std::wstring> added = ArgsOf(L"IVdxBatchGet::AddFile");
    ASSERT_EQ(2u, added.size());
    // The arguments read as file, folder, version. Plate keeps the 2 it asked for, while Frame's
    // -1 is passed on as 0 and brings version 3.
    EXPECT_NE(std::wstring::npos, added[0].find(L"1001, 2, 2")) << Narrow(added[0]);
    EXPECT_NE(std::wstring::npos, added[1].find(L"1004, 3, 0")) << Narrow(added[1]);
    ASSERT_EQ(2u, records.files.size());
    // latestVersion is what the vault has, not what was fetched: Plate's local copy is version 2,
    // yet its record says 3.
    EXPECT_EQ(3, records.files[0]->latestVersion);
    EXPECT_EQ(3, records.files[1]->latestVersion);
}

// The listing answers the files each listed one refers to after its row, so a file can come
// before its own row, and many times: every record still gets its own file's latest version.
TEST_F(SelectedFiles, LatestVersionsAmongTheRowsOfReferences) {
    // Plate starts at version 2, so these two additions make 4. The four files end with the
    // versions 3, 1, 4 and 1, and Plate is referred to by both Frame and Bolt ahead of its own
    // row. Matching rows to records by position would mix these numbers up.
    Model().AddVersion(plate, "third");
    Model().AddVersion(plate, "fourth");
    Model().SetReferences(frame, 0, {plate, bolt});
    Model().SetReferences(bolt, 0, {plate});
    Bind(3);
    Records records;
    const HRESULT hr = GetFiles({{1, PathIn(L"Parts\\Sub\\Frame.fhdasm"), frame, sub, 0},
                                 {1, PathIn(L"Parts\\Sub\\Deep\\Bolt.STP"), bolt, deep, 0},
                                 {1, PathIn(L"Parts\\Plate.fhdprt"), plate, parts, 0},
                                 {1, PathIn(L"Parts\\notes.txt"), notes, parts, 0}},
                                records, true);
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    ASSERT_EQ(4u, records.files.size());
    EXPECT_EQ(3, records.files[0]->latestVersion);
    EXPECT_EQ(1, records.files[1]->latestVersion);
    EXPECT_EQ(4, records.files[2]->latestVersion);
    EXPECT_EQ(1, records.files[3]->latestVersion);
}

// The first two rows set both values against each other: alone, a __printer_refversiontype of 1
// gives 0 and one of 0 gives 1, so the results 1 and 0 show that SourceRefs takes precedence. With
// neither value set the answer is 0.
TEST_F(SelectedFiles, ReferenceChoiceOfTheFetch) {
    struct Case {
        const char* what;
        _variant_t sourceRefs;      // VT_EMPTY: not set
        _variant_t refVersionType;  // VT_EMPTY: not set
        std::wstring referencedVersions;
    } cases[] = {
        {"SourceRefs as built, user may change", _variant_t(5L), _variant_t(1L), L"1"},
        {"SourceRefs latest, user may change", _variant_t(6L), _variant_t(0L), L"0"},
        {"SourceRefs as text", _variant_t(L"1"), _variant_t(), L"1"},
        {"print task, referenced versions", _variant_t(), _variant_t(0L), L"1"},
        {"print task, latest versions", _variant_t(), _variant_t(1L), L"0"},
        {"neither", _variant_t(), _variant_t(), L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each case, since a value set by an earlier one would make "not set"
        // untrue. The old task is released before its pointer is filled again.
        state = std::make_shared<standin::TaskInstanceState>();
        task = nullptr;
        ASSERT_EQ(S_OK, standIn->CreateTaskInstance(state, &task));
        if (c.sourceRefs.vt != VT_EMPTY) SetValue(L"SourceRefs", c.sourceRefs);
        if (c.refVersionType.vt != VT_EMPTY) SetValue(L"__printer_refversiontype", c.refVersionType);
        Bind(2);
        // The log collects calls across cases; cleared here, it must hold exactly one Prepare call
        // for the comparison below.
        Log().Clear();
        Records records;
        const HRESULT hr = GetFiles({{1, PathIn(L"Parts\\Plate.fhdprt"), plate, parts, 0}}, records, true);
        EXPECT_EQ(S_OK, hr) << Hex(hr);
        EXPECT_EQ(std::vector<std::wstring>{c.referencedVersions}, ArgsOf(L"IVdxBatchGet::Prepare"));
    }
}

// The two faults have different codes, so the result tells which one was kept: the first, although
// the fetch went on to the second file.
TEST_F(SelectedFiles, FirstFailureOfTheFetchIsRaised) {
    Model().RemoveLocalCopy(plate);
    Model().RemoveLocalCopy(frame);
    Bind(3);
    Log().Fail(L"IVdxBatchGet::GetFile", E_ACCESSDENIED, 1);
    Log().Fail(L"IVdxBatchGet::GetFile", E_FAIL, 1);
    Records records;
    const HRESULT hr = GetFiles({{1, PathIn(L"Parts\\Plate.fhdprt"), plate, parts, 0},
                                 {1, PathIn(L"Parts\\Sub\\Frame.fhdasm"), frame, sub, 0}},
                                records, true);
    EXPECT_EQ(E_ACCESSDENIED, hr) << Hex(hr);
    // The callback let the client go on: each file was tried once.
    EXPECT_EQ(2u, Log().CallsTo(L"IVdxBatchGet::GetFile").size());
    // The records were collected before the fetch, so its failure leaves both of them with the
    // caller.
    EXPECT_EQ(2u, records.files.size());
}

// The user is the same in each case and just the computer differs. The name is compared without
// regard to case, and a check-out on another computer lets the vault's content replace the local
// one.
TEST_F(SelectedFiles, LocalCopyCheckedOutOnThisComputerIsKept) {
    struct Case {
        const char* what;
        std::wstring computer;
        std::string content;  // of the local copy after the fetch
    } cases[] = {
        {"checked out here", Model().ComputerName(), "local changes"},
        {"checked out here, other case", Lowered(Model().ComputerName()), "local changes"},
        {"checked out on another computer", L"ELSEWHERE", "vault"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The index gives each case a file of its own, Held0 to Held2, as all of them are added to
        // the same folder.
        const std::wstring name = L"Held" + std::to_wstring(&c - cases) + L".fhdprt";
        const long held = Model().AddFile(parts, name, 1, "vault");
        ASSERT_NE(0, held);
        ASSERT_TRUE(Model().CheckOutFile(held, Model().UserName(), c.computer));
        // Vault and local content must differ, otherwise the final comparison could not tell a
        // kept copy from a replaced one.
        ASSERT_TRUE(WriteBytes(PathIn(L"Parts\\" + name), "local changes"));
        Bind(3);
        Records records;
        const HRESULT hr = GetFiles({{1, PathIn(L"Parts\\" + name), held, parts, 0}}, records, true);
        EXPECT_EQ(S_OK, hr) << Hex(hr);
        EXPECT_EQ(c.content, FileBytes(PathIn(L"Parts\\" + name)));
    }
}

// The client asks the callback whether to replace a local copy that is checked out; a host that
// throws under the callback's own lookup does not throw through the client's get: the callback
// answers an HRESULT, the get ends with its own answer and the fetch goes on.
TEST_F(SelectedFiles, ACallbackWhoseLookupThrowsAnswersTheGetWithAnHResult) {
    const long held = Model().AddFile(parts, L"Held.fhdprt", 1, "vault");
    ASSERT_NE(0, held);
    ASSERT_TRUE(Model().CheckOutFile(held, Model().UserName(), Model().ComputerName()));
    Bind(3);
    Log().Throw(L"IVdxVault5::GetFileFromPath");
    Records records;
    // A value that no step here is expected to return, so it stays visible if the call is left by
    // an exception before the assignment.
    HRESULT hr = E_PENDING;
    try {
        hr = GetFiles({{1, PathIn(L"Parts\\Held.fhdprt"), held, parts, 0}}, records, true);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "thrown through the get: " << error.what();
    }
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    // Without this check the test would also pass if the callback had not looked the file up, and
    // so had never met the exception.
    ASSERT_EQ(1u, Log().CallsTo(L"IVdxVault5::GetFileFromPath").size()) << "the callback was asked";
    const auto gets = Log().CallsTo(L"IVdxBatchGet::Get");
    ASSERT_EQ(1u, gets.size());
    EXPECT_EQ(S_OK, gets.front().result) << Hex(gets.front().result);
    EXPECT_EQ(1u, records.files.size());
}

}  // namespace
}  // namespace vdxtest
