// The batch utilities: what each collects and does, the per-file answers the add-ins rely on
// (name already exists, not checked out, a faulted get told to the callback), and what a task
// run's add, card update, references and check-in leave in the vault's versions. The client is
// installed for the whole program: the utilities' record arrays need its type library.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ClientInstallation.h"
#include "MakeObject.h"
#include "RecordArrays.h"
#include "TempFolder.h"
#include "VaultErrors.h"
#include "VaultStandIn.h"
#include "VdxRecords.h"

namespace standin {
namespace {

// A null BSTR reads as "(null)" and an allocated empty one as "", so a comparison with L"" also
// demands that the record carries a real, empty string. The length comes from SysStringLen, which
// keeps embedded nulls.
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : L"(null)"; }

// Reads in binary, so the bytes compare exactly with what was written. A file that cannot be
// opened gives the same empty string as an empty file; compare with non-empty text to prove that a
// file exists.
std::string OnDisk(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the text is on disk before the next call looks at it. The folder must exist already, since
// ofstream makes none.
void WriteText(const std::wstring& path, const std::string& content) {
    std::ofstream(std::filesystem::path(path), std::ios::binary) << content;
}

// Keeps three outcomes apart: no value stored, a value that cannot become text, and the text
// itself. The const_cast only satisfies VariantChangeType's signature; the result goes to a
// separate variant, so the source stays as it was.
std::wstring TextOf(const std::optional<_variant_t>& value) {
    if (!value) return L"(none)";
    _variant_t text;
    if (FAILED(VariantChangeType(&text, const_cast<_variant_t*>(&*value), 0, VT_BSTR))) return L"(not text)";
    return V_BSTR(&text);
}

// Builds the line for one callback call, used both when recording and when writing expectations so
// that the two formats cannot drift apart. For file 7, Heard(L"FileDone", 7, L"0x00000001") gives
// "FileDone 7 0x00000001", and without the last argument "FileDone 7".
std::wstring Heard(const wchar_t* what, long id, const std::wstring& more = L"") {
    return std::wstring(what) + L" " + std::to_wstring(id) + (more.empty() ? L"" : L" " + more);
}

// The get callback of a test: records what it was asked and answers as told.
class GetCallback : public CComObjectRootEx<CComMultiThreadModel>, public IVdxGetOpCallback {
  public:
    // QueryInterface finds just the interfaces listed here, besides IUnknown. A utility that asks
    // the callback for another one is told it has none.
    BEGIN_COM_MAP(GetCallback)
    COM_INTERFACE_ENTRY(IVdxGetOpCallback)
    END_COM_MAP()
    void Init() {}

    // In the order of the calls; the tests compare the whole list, so an extra, missing or swapped
    // call fails them.
    std::vector<std::wstring> heard;
    std::vector<long> skipped;  // ConfirmGet answers false for these
    // The default lets a get overwrite a local copy. Set it, like the other answers, before the
    // get starts.
    VARIANT_BOOL replace = VARIANT_TRUE;
    VARIANT_BOOL retry = VARIANT_FALSE;

    // Left out of `heard`, so the expected lists do not depend on how often progress is told.
    STDMETHODIMP Progress(long, long) override { return S_OK; }
    STDMETHODIMP ConfirmGet(long fileId, BSTR, long, VARIANT_BOOL* proceed) override {
        // Recorded before the answer is chosen, so a refused file still shows up as a ConfirmGet,
        // with no FileWritten after it.
        heard.push_back(Heard(L"ConfirmGet", fileId));
        *proceed =
            std::find(skipped.begin(), skipped.end(), fileId) == skipped.end() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP FileWritten(long fileId, BSTR) override {
        heard.push_back(Heard(L"FileWritten", fileId));
        return S_OK;
    }
    STDMETHODIMP Done(HRESULT result) override {
        // Recorded apart from what the get itself returns, because the two can differ: after a
        // reported failure Get answers S_OK while Done carries the failure's code.
        heard.push_back(L"Done " + ArgHresult(result));
        return S_OK;
    }
    STDMETHODIMP ConfirmReplace(long fileId, BSTR, VARIANT_BOOL* answer) override {
        heard.push_back(Heard(L"ConfirmReplace", fileId));
        *answer = replace;
        return S_OK;
    }
    STDMETHODIMP ReportFailure(long fileId, long folderId, HRESULT code, BSTR, VARIANT_BOOL* again) override {
        heard.push_back(Heard(L"ReportFailure", fileId, std::to_wstring(folderId) + L" " + ArgHresult(code)));
        *again = retry;
        // The old value has already gone out through `again`, so one failure is answered with "try
        // again" and the next with "give up". Without the reset a lasting failure would be
        // answered with another try each time.
        retry = VARIANT_FALSE;  // once
        return S_OK;
    }
};

// The check-in callback of a test: records what it was told and answers Message as told.
class UnlockCallback : public CComObjectRootEx<CComMultiThreadModel>, public IVdxUnlockOpCallback {
  public:
    BEGIN_COM_MAP(UnlockCallback)
    COM_INTERFACE_ENTRY(IVdxUnlockOpCallback)
    END_COM_MAP()
    void Init(long messageAnswer) { answer = messageAnswer; }

    std::vector<std::wstring> heard;
    // Given to every Message alike, whatever its kind; the check-in test uses 0 to keep a file and
    // -1 to check it in.
    long answer = 0;

    STDMETHODIMP Progress(long, long) override { return S_OK; }
    STDMETHODIMP FileStarted(long fileId, BSTR) override {
        heard.push_back(Heard(L"FileStarted", fileId));
        return S_OK;
    }
    // Carries the result of the one file, where Done carries that of the whole run. A file that
    // was kept reports 0x00000001, which is S_FALSE and no failure.
    STDMETHODIMP FileDone(long fileId, HRESULT result) override {
        heard.push_back(Heard(L"FileDone", fileId, ArgHresult(result)));
        return S_OK;
    }
    STDMETHODIMP Done(HRESULT result) override {
        heard.push_back(L"Done " + ArgHresult(result));
        return S_OK;
    }
    STDMETHODIMP Message(long kind, long fileId, long, HRESULT, BSTR, long* reply) override {
        // Records the file and the kind of question; the code and the text that come with it are
        // not compared by the tests.
        heard.push_back(Heard(L"Message", fileId, std::to_wstring(kind)));
        *reply = answer;
        return S_OK;
    }
};

// A new callback object held by `held` (a ComPtr of its interface); answers the object itself.
template <class Callback, class Pointer, class... Args>
Callback* MakeCallback(Pointer& held, Args... args) {
    // Name Callback at the call; Pointer and Args are deduced. The returned pointer holds no
    // reference of its own, so it is good only as long as `held` keeps the object.
    typename Pointer::Interface* made = nullptr;
    // The extra parentheses keep the comma of the template arguments from splitting the macro's
    // arguments. It is an EXPECT because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(S_OK, (MakeObject<Callback, typename Pointer::Interface>(&made, args...)));
    // Attach takes over the reference that came with the new object; an assignment would add a
    // second one and the object would outlive the test.
    held.Attach(made);
    // This cast is unchecked. It holds because the object behind the interface was made as a
    // Callback in the lines above.
    return static_cast<Callback*>(made);
}

// The client installation and the COM apartment are shared by the whole suite, while each test
// gets its own folder and vault. Tests can therefore change the model freely without seeing each
// other's files.
class BatchUtilities : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // S_OK, not just success: CoInitializeEx answers S_FALSE on a thread that was initialized
        // before, so this also requires that nothing initialized COM here earlier. The apartment
        // comes first, as the installation and the utilities' objects are used within it.
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        clientBase = new TempFolder;
        HRESULT hr = ClientInstallation::Install(clientBase->path(), TypeLibBesideProgram(), &installation);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
    }
    static void TearDownTestSuite() {
        // Undoes the setup in reverse: the installation goes while its folder still exists, and
        // COM is closed last.
        installation.reset();
        delete clientBase;
        CoUninitialize();
    }

    // Also called by hand from the check-in test to start over, so it must work again on the same
    // fixture. CreateDirectoryW fails when the root exists, hence the caller has to remove it
    // first.
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        client = std::make_unique<StandIn>(root);
        parts = Model().AddFolder(VaultModel::kRootFolderId, L"Parts");
        // The bracket starts with two versions and the plate with one. The version numbers the
        // tests expect count from here: a check-in takes the bracket from 2 to 3 and the plate
        // from 1 to 2.
        bracket = Model().AddFile(parts, L"Bracket.prt", 2, "bracket");
        plate = Model().AddFile(parts, L"Plate.prt", 1, "plate");
        // An id of 0 means that nothing was made; the lookups by path answer 0 in the same way for
        // a path the vault does not know.
        ASSERT_TRUE(parts && bracket && plate);
        ASSERT_EQ(S_OK, client->CreateVault(&vault));
    }

    // Looked up through `client` at each call, so it follows when a test replaces the client. Do
    // not keep the reference across such a change.
    VaultModel& Model() const { return client->Model(); }
    // Needs an id the model knows, as the file is used without a check.
    std::wstring PathOf(long fileId) const { return Model().File(fileId)->localPath; }
    // Checks out as this user on this computer, which the utilities treat as "ours"; the tests use
    // another user and computer for a file that is taken. A failed ASSERT leaves only this helper,
    // and the test goes on.
    void CheckOutHere(long fileId) {
        ASSERT_TRUE(Model().CheckOutFile(fileId, Model().UserName(), Model().ComputerName()));
    }

    // The kind and the interface must belong together. The pairs used here are 2 for updates, 6
    // for check-in, 8 for references, 12 for get, 13 for listing and 16 for add.
    template <class Interface>
    ComPtr<Interface> Utility(long kind) {
        ComPtr<IUnknown> made;
        HRESULT hr = vault->CreateUtility(kind, &made);
        EXPECT_EQ(S_OK, hr) << "kind " << kind << ": 0x" << std::hex << hr;
        // Goes from IUnknown to the wanted interface; the expectation below catches a kind whose
        // object does not offer it.
        ComPtr<Interface> utility(made);
        EXPECT_TRUE(utility) << "kind " << kind;
        return utility;
    }

    // A selection of files (with their folders; 0 for an unknown file) as the add-ins build it.
    SAFEARRAY* Selection(const std::vector<long>& fileIds) {
        // Owns the array while it is being filled. The caller gets a raw pointer through Detach
        // and must own it from then on; the tests put it into a SafeArrayOwner at once.
        SafeArrayOwner array;
        EXPECT_EQ(S_OK,
                  CreateRecordVector(vdx::kRecordVdxSelItem, static_cast<ULONG>(fileIds.size()), &array));
        {
            // The inner block ends the access to the elements before the array is handed out.
            SafeArrayData data(array.get());
            for (std::size_t i = 0; i < fileIds.size(); ++i) {
                // Looked up here rather than through PathOf because unknown ids are allowed: 9999
                // goes in with folder 0, which lets a test see how a utility refuses it.
                auto file = Model().File(fileIds[i]);
                data.As<VdxSelItem>()[i].fileId = fileIds[i];
                data.As<VdxSelItem>()[i].folderId = file ? file->folderId : 0;
            }
        }
        return array.Detach();
    }

    // Adds one local file under the root through a batch add; answers its id.
    long AddThroughBatch(const std::wstring& path, long flags) {
        auto add = Utility<IVdxBatchAdd>(16);
        // The folder is the path up to its last backslash: "...\Parts\Bracket.pdf" gives
        // "...\Parts". AddFile refuses a folder that is not the file's own.
        std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
        EXPECT_EQ(S_OK, add->AddFile(_bstr_t(path.c_str()), _bstr_t(folder.c_str()), 0, 0, flags));
        SafeArrayOwner results;
        long count = 1;
        HRESULT hr = add->Commit(0, results.put(), 0, 0, &count);
        EXPECT_EQ(S_OK, hr) << std::hex << hr;
        EXPECT_EQ(1, count);
        // Asks the model instead of the result record, so the id proves that the file is in the
        // vault. A failed add gives 0, which the caller checks.
        return Model().FileIdAt(path);
    }

    // A plain pointer, so that the folder is removed at the end of the suite, before COM is
    // closed, and not during the program's static destruction.
    static TempFolder* clientBase;
    static std::unique_ptr<ClientInstallation> installation;

    // The order of these members matters. `root` is built from `temp`, so `temp` must come first;
    // and as members are destroyed in reverse, the vault pointer and the client go before the
    // folder they work in.
    TempFolder temp;
    std::wstring root = temp.path() + L"\\Vault";
    std::unique_ptr<StandIn> client;
    ComPtr<IVdxVault5> vault;
    long parts = 0, bracket = 0, plate = 0;
};

TempFolder* BatchUtilities::clientBase = nullptr;
std::unique_ptr<ClientInstallation> BatchUtilities::installation;

TEST_F(BatchUtilities, AddCommitsNewFilesMakingTheirFoldersAndAnswersOneResultEach) {
    // Makes the folders on disk only. The vault does not know them yet, so finding them there
    // afterwards shows that the commit made them.
    ASSERT_TRUE(std::filesystem::create_directories(std::filesystem::path(root + L"\\Out\\Pdf")));
    const std::wstring pdf = root + L"\\Out\\Pdf\\Bracket.pdf", log = root + L"\\Out\\Task.log";
    WriteText(pdf, "pdf");
    WriteText(log, "log");
    // One case for each outcome: added and kept checked out (flags 1), added and checked in (flags
    // 0), and refused because the name is taken. The first folder ends in a backslash and the
    // second does not, as both spellings must be accepted.
    struct Case {
        std::wstring path;
        std::wstring folder;
        long flags;
        HRESULT result;
        bool checkedOut;
    } cases[] = {
        {pdf, root + L"\\Out\\Pdf\\", 1, S_OK, true},
        {log, root + L"\\Out", 0, S_OK, false},
        {PathOf(bracket), root + L"\\Parts", 1, kVdxNameAlreadyExists, false},
    };
    auto add = Utility<IVdxBatchAdd>(16);
    // Collecting succeeds for the bracket as well, though its name is taken; the clash is reported
    // only in the results of the commit.
    for (const Case& c : cases) {
        HRESULT hr = add->AddFile(_bstr_t(c.path.c_str()), _bstr_t(c.folder.c_str()), 0, 0, c.flags);
        ASSERT_EQ(S_OK, hr) << "add " << c.path << ": 0x" << std::hex << hr;
    }
    SafeArrayOwner results;
    // Starts at 3 so that the 2 below must have been written by the commit. It counts the files
    // added, while the result array has an entry for the refused one too.
    long count = 3;
    HRESULT hr = add->Commit(0, results.put(), 0, 0, &count);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(2, count) << "the files added";
    ULONG length = 0;
    ASSERT_EQ(S_OK, RecordVectorLength(results.get(), sizeof(VdxAddResult), &length));
    ASSERT_EQ(3u, length);
    SafeArrayData data(results.get());
    // Results come in the order of the AddFile calls, which lets the index pair each one with its
    // case.
    for (std::size_t i = 0; i < length; ++i) {
        const Case& c = cases[i];
        const VdxAddResult& result = data.As<VdxAddResult>()[i];
        EXPECT_EQ(c.path, Text(result.path));
        EXPECT_EQ(c.result, result.result) << c.path << ": 0x" << std::hex << result.result;
        if (FAILED(c.result)) {
            // A refused file gets no ids, not even that of the file already holding the name.
            EXPECT_EQ(0, result.fileId) << c.path;
            EXPECT_EQ(0, result.folderId) << c.path;
            continue;
        }
        EXPECT_EQ(Model().FileIdAt(c.path), result.fileId) << c.path;
        EXPECT_EQ(Model().FolderIdAt(c.folder), result.folderId)
            << c.path << ": the folder was made in the vault";
        EXPECT_EQ(1, Model().LatestVersion(result.fileId)) << c.path;
        // The file on disk counts as the local copy of version 1 at once, without a get.
        EXPECT_EQ(1, Model().LocalVersion(result.fileId)) << c.path;
        EXPECT_EQ(c.checkedOut, Model().IsCheckedOut(result.fileId)) << c.path;
    }
    long pdfId = Model().FileIdAt(pdf);
    EXPECT_EQ(Model().ComputerName(), Model().CheckedOutComputer(pdfId));
    EXPECT_EQ("pdf", Model().VersionContent(pdfId, 1).value_or("(none)"));
    EXPECT_EQ(2, Model().LatestVersion(bracket)) << "the vault's file is left alone";
}

TEST_F(BatchUtilities, AddRefusesFilesOutsideTheRootMissingOrInAnotherFolder) {
    // Lies beside the root and really exists, so the refusal is about the place and not about a
    // missing file.
    const std::wstring outside = temp.path() + L"\\Elsewhere.txt";
    WriteText(outside, "x");
    // The two folder mistakes get different codes: a folder above the root is outside the vault,
    // while the root itself is in the vault but is not the folder that holds the plate, which
    // gives E_INVALIDARG.
    struct Case {
        const char* what;
        std::wstring path;
        std::wstring folder;
        HRESULT expected;
    } cases[] = {
        {"outside the root", outside, temp.path(), kVdxOutsideVault},
        {"a folder outside the root", PathOf(plate), temp.path(), kVdxOutsideVault},
        {"no such file", root + L"\\Parts\\Missing.prt", root + L"\\Parts",
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"not in that folder", PathOf(plate), root, E_INVALIDARG},
        {"no path", L"", root, E_INVALIDARG},
    };
    auto add = Utility<IVdxBatchAdd>(16);
    for (const Case& c : cases) {
        HRESULT hr = add->AddFile(_bstr_t(c.path.c_str()), _bstr_t(c.folder.c_str()), 0, 0, 0);
        EXPECT_EQ(c.expected, hr) << c.what << ": 0x" << std::hex << hr;
    }
    SafeArrayOwner results;
    // Starts at 5, so the 0 below shows that an empty commit succeeds and still writes the count.
    long count = 5;
    ASSERT_EQ(S_OK, add->Commit(0, results.put(), 0, 0, &count));
    EXPECT_EQ(0, count) << "nothing was collected";
    EXPECT_EQ(0, Model().FileIdAt(outside));
}

// The bracket is checked out here and becomes version 3 in every case. What varies is the plate:
// out to nobody it is asked about, and out to someone else it fails without a question.
TEST_F(BatchUtilities, CheckInMakesNewVersionsAndAsksBeforeCheckingInAFileNobodyHasOut) {
    struct Case {
        const char* what;
        bool callback;
        long answer;
        bool otherHasPlate;
        // What CheckIn returns. A file that was kept leaves it at S_OK, while a file out to
        // another user makes it the failure code, even though the bracket was checked in all the
        // same.
        HRESULT result;
        long plateVersion;
        // Built once, with the ids of the first vault, and compared in every case. This works
        // because SetUp adds the same files in the same order, so each fresh vault must hand out
        // the same ids.
        std::vector<std::wstring> heard;
    } cases[] = {
        {"answer 0 keeps it",
         true,
         0,
         false,
         S_OK,
         1,
         {Heard(L"FileStarted", bracket), Heard(L"FileDone", bracket, L"0x00000000"),
          Heard(L"FileStarted", plate), Heard(L"Message", plate, L"5"),
          Heard(L"FileDone", plate, L"0x00000001"), L"Done 0x00000000"}},
        {"answer -1 checks it in",
         true,
         -1,
         false,
         S_OK,
         2,
         {Heard(L"FileStarted", bracket), Heard(L"FileDone", bracket, L"0x00000000"),
          Heard(L"FileStarted", plate), Heard(L"Message", plate, L"5"),
          Heard(L"FileDone", plate, L"0x00000000"), L"Done 0x00000000"}},
        {"no callback keeps it", false, 0, false, S_OK, 1, {}},
        {"another user has it",
         true,
         -1,
         true,
         kVdxCheckedOutByOther,
         1,
         {Heard(L"FileStarted", bracket), Heard(L"FileDone", bracket, L"0x00000000"),
          Heard(L"FileStarted", plate), Heard(L"FileDone", plate, L"0x80040211"), L"Done 0x80040211"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0]) {  // a fresh vault for every case
            // Keep this order: first the interface, then the client behind it, then the folder on
            // disk, and only then SetUp, which needs the root to be gone.
            vault = nullptr;
            client.reset();
            std::filesystem::remove_all(std::filesystem::path(root));
            SetUp();
        }
        CheckOutHere(bracket);
        // The case's name goes into the file, so the content check below shows that version 3 was
        // read from this case's edit.
        WriteText(PathOf(bracket), std::string("edited: ") + c.what);
        if (c.otherHasPlate) {
            ASSERT_TRUE(Model().CheckOutFile(plate, L"Other", L"PC9"));
        }
        auto checkIn = Utility<IVdxBatchCheckIn>(6);
        ASSERT_EQ(S_OK, checkIn->SetComment(_bstr_t(L"FERNHOLD Task Add-in")));
        SafeArrayOwner selection(Selection({bracket, plate}));
        // AddSelection wants the address of an array pointer. This is a borrowed copy; `selection`
        // still owns the array and frees it.
        SAFEARRAY* files = selection.get();
        ASSERT_EQ(S_OK, checkIn->AddSelection(&files, vault));
        VARIANT_BOOL ready = VARIANT_FALSE;
        // 0x10001 is 65537 in decimal, the form in which the log shows it below. The log leaves
        // out the first argument and the output, which is why it reads "65537, 0".
        ASSERT_EQ(S_OK, checkIn->Prepare(0, 0x10001, 0, &ready));
        EXPECT_EQ(VARIANT_TRUE, ready);
        ComPtr<IVdxUnlockOpCallback> held;
        // Without a callback `held` stays empty and the check-in gets a null pointer. The plate is
        // then kept, as if the answer had been 0.
        UnlockCallback* callback = c.callback ? MakeCallback<UnlockCallback>(held, c.answer) : nullptr;
        HRESULT hr = checkIn->CheckIn(0, held);
        EXPECT_EQ(c.result, hr) << std::hex << hr;

        EXPECT_EQ(3, Model().LatestVersion(bracket));
        EXPECT_EQ(std::string("edited: ") + c.what, Model().VersionContent(bracket, 3).value_or("(none)"));
        // One comment for each version, oldest first; the two versions from SetUp have none.
        EXPECT_EQ((std::vector<std::wstring>{L"", L"", L"FERNHOLD Task Add-in"}),
                  Model().CheckInComments(bracket));
        EXPECT_FALSE(Model().IsCheckedOut(bracket));
        EXPECT_EQ(3, Model().LocalVersion(bracket));
        EXPECT_EQ(c.plateVersion, Model().LatestVersion(plate));
        // A plate that was kept or checked in is out to nobody, and the other user's check-out
        // survives the refused check-in.
        EXPECT_EQ(c.otherHasPlate, Model().IsCheckedOut(plate));
        if (callback) {
            EXPECT_EQ(c.heard, callback->heard);
        }
        auto prepared = client->Log().CallsTo(L"IVdxBatchCheckIn::Prepare");
        // Exactly one call, because each case has a new client and so a new log.
        ASSERT_EQ(1u, prepared.size());
        EXPECT_EQ(L"65537, 0", prepared[0].args) << "the flags are recorded";
        EXPECT_EQ(std::to_wstring(bracket) + L" " + std::to_wstring(plate),
                  client->Log().CallsTo(L"IVdxBatchCheckIn::AddSelection")[0].args);
    }
}

TEST_F(BatchUtilities, GetWritesTheFilesAndTheirReferencesInTheChosenVersions) {
    long frame = Model().AddFile(parts, L"Frame.asm", 1, "frame");
    Model().SetReferences(frame, 0, {bracket});  // refers to version 2 of the bracket
    // Comes after SetReferences on purpose. The frame keeps pointing at version 2 while the latest
    // is now 3, so the two cases can be told apart: 1 gets the referenced version 2, and 0 the
    // latest, 3.
    ASSERT_EQ(3, Model().AddVersion(bracket, "bracket 3"));
    struct Case {
        long referencedVersions;
        long bracketVersion;
        std::string bracketContent;
    } cases[] = {{1, 2, "bracket"}, {0, 3, "bracket 3"}};
    for (const Case& c : cases) {
        // With the local copies gone, the versions and contents checked below can only come from
        // this get.
        Model().RemoveLocalCopy(frame);
        Model().RemoveLocalCopy(bracket);
        auto get = Utility<IVdxBatchGet>(12);
        // Only the frame is added; the bracket has to be found through the reference. Version 0
        // asks for the latest, which is 1 for the frame.
        ASSERT_EQ(S_OK, get->AddFile(vault, frame, parts, _variant_t(0L)));
        ASSERT_EQ(S_OK, get->Prepare(0, c.referencedVersions));
        ComPtr<IVdxGetOpCallback> held;
        GetCallback* callback = MakeCallback<GetCallback>(held);
        HRESULT hr = get->Get(0, held);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
        EXPECT_EQ(1, Model().LocalVersion(frame));
        EXPECT_EQ("frame", OnDisk(PathOf(frame)));
        EXPECT_EQ(c.bracketVersion, Model().LocalVersion(bracket))
            << "referenced versions " << c.referencedVersions;
        EXPECT_EQ(c.bracketContent, OnDisk(PathOf(bracket)));
        // The frame comes first and the bracket it refers to after it, each asked about and
        // written before the next.
        EXPECT_EQ((std::vector<std::wstring>{Heard(L"ConfirmGet", frame), Heard(L"FileWritten", frame),
                                             Heard(L"ConfirmGet", bracket), Heard(L"FileWritten", bracket),
                                             L"Done 0x00000000"}),
                  callback->heard);
    }
    // The log runs through both passes of the loop, so entry 0 belongs to the first case, with 1.
    EXPECT_EQ(L"1", client->Log().CallsTo(L"IVdxBatchGet::Prepare")[0].args);
}

TEST_F(BatchUtilities, GetKeepsACheckedOutLocalCopyWhenToldAndSkipsWhatTheCallbackRefuses) {
    CheckOutHere(bracket);
    // Differs from the vault's "bracket", so an overwritten copy would be noticed.
    WriteText(PathOf(bracket), "my edits");
    Model().RemoveLocalCopy(plate);
    auto get = Utility<IVdxBatchGet>(12);
    ASSERT_EQ(S_OK, get->AddFile(vault, bracket, parts, _variant_t(0L)));
    ASSERT_EQ(S_OK, get->AddFile(vault, plate, parts, _variant_t(0L)));
    ComPtr<IVdxGetOpCallback> held;
    GetCallback* callback = MakeCallback<GetCallback>(held);
    callback->replace = VARIANT_FALSE;
    callback->skipped = {plate};
    ASSERT_EQ(S_OK, get->Get(0, held));
    EXPECT_EQ("my edits", OnDisk(PathOf(bracket))) << "the local copy is kept";
    EXPECT_EQ(0, Model().LocalVersion(plate)) << "skipped";
    // The bracket passes ConfirmGet and is then asked about again because a checked-out copy is
    // there. The plate is refused at ConfirmGet, so nothing follows for it. Neither counts as a
    // failure, and Done reports success.
    EXPECT_EQ((std::vector<std::wstring>{Heard(L"ConfirmGet", bracket), Heard(L"ConfirmReplace", bracket),
                                         Heard(L"ConfirmGet", plate), L"Done 0x00000000"}),
              callback->heard);
    EXPECT_TRUE(client->Log().CallsTo(L"IVdxBatchGet::GetFile").empty()) << "nothing was written";
}

TEST_F(BatchUtilities, AFaultedFileOfAGetIsToldToTheCallback) {
    struct Case {
        const char* what;
        bool callback;
        VARIANT_BOOL retry;
        // What Get returns, as opposed to the code in Done. With a callback the failure is told
        // there and Get answers S_OK; without one, its return value is the only place left to
        // report it.
        HRESULT result;
        long plateVersion;
        // 0x80070005 is E_ACCESSDENIED, the fault set below. A second try goes straight to
        // writing, without another ConfirmGet, and once it succeeds Done reports no failure.
        std::vector<std::wstring> heard;
    } cases[] = {
        {"reported",
         true,
         VARIANT_FALSE,
         S_OK,
         0,
         {Heard(L"ConfirmGet", plate),
          Heard(L"ReportFailure", plate, std::to_wstring(parts) + L" 0x80070005"),
          Heard(L"ConfirmGet", bracket), Heard(L"FileWritten", bracket), L"Done 0x80070005"}},
        {"tried again",
         true,
         VARIANT_TRUE,
         S_OK,
         1,
         {Heard(L"ConfirmGet", plate),
          Heard(L"ReportFailure", plate, std::to_wstring(parts) + L" 0x80070005"),
          Heard(L"FileWritten", plate), Heard(L"ConfirmGet", bracket), Heard(L"FileWritten", bracket),
          L"Done 0x00000000"}},
        {"no callback", false, VARIANT_FALSE, E_ACCESSDENIED, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model().RemoveLocalCopy(plate);
        Model().RemoveLocalCopy(bracket);
        // Drops what an earlier case may have left, so that exactly one fault is waiting.
        client->Log().ClearFaults();
        // Fails one write. The plate is added first and so is the file hit; a second try, and the
        // bracket after it, go through.
        client->Log().Fail(L"IVdxBatchGet::GetFile", E_ACCESSDENIED, 1);
        auto get = Utility<IVdxBatchGet>(12);
        ASSERT_EQ(S_OK, get->AddFile(vault, plate, parts, _variant_t(0L)));
        ASSERT_EQ(S_OK, get->AddFile(vault, bracket, parts, _variant_t(0L)));
        ComPtr<IVdxGetOpCallback> held;
        GetCallback* callback = c.callback ? MakeCallback<GetCallback>(held) : nullptr;
        if (callback) callback->retry = c.retry;
        HRESULT hr = get->Get(0, held);
        EXPECT_EQ(c.result, hr) << std::hex << hr;
        EXPECT_EQ(c.plateVersion, Model().LocalVersion(plate));
        EXPECT_EQ(2, Model().LocalVersion(bracket)) << "the other file is written";
        if (callback) {
            EXPECT_EQ(c.heard, callback->heard);
        }
    }
}

TEST_F(BatchUtilities, ListingGivesEachFileWithTheFilesItRefersTo) {
    long frame = Model().AddFile(parts, L"Frame.asm", 1, "frame");
    // Makes a chain from the frame to the bracket to the plate, so the listing has to follow
    // references of references.
    Model().SetReferences(frame, 0, {bracket});
    Model().SetReferences(bracket, 0, {plate});
    Model().SetRevision(bracket, 2, L"B");
    Model().SetWorkflowState(bracket, 0, L"Released");
    // Makes the plate's local version 0 while its latest stays 1, which keeps the two fields of a
    // row apart.
    Model().RemoveLocalCopy(plate);
    auto listing = Utility<IVdxBatchListing>(13);
    // A file can be named by path or by id. What names no file is answered with S_FALSE, not an
    // error, and leaves no trace: only the first two appear in the rows.
    struct Add {
        _variant_t file;
        HRESULT expected;
    } adds[] = {
        {_variant_t(PathOf(frame).c_str()), S_OK},
        {_variant_t(plate), S_OK},
        {_variant_t((root + L"\\Loose.txt").c_str()), S_FALSE},
        {_variant_t(9999L), S_FALSE},
        {_variant_t(2.5), S_FALSE},  // a number that names no file
    };
    for (const Add& a : adds) {
        HRESULT hr = listing->AddFile(a.file, 0.0, 0, nullptr, 0);
        EXPECT_EQ(a.expected, hr) << ArgVariant(a.file) << ": 0x" << std::hex << hr;
    }
    SafeArrayOwner refused;
    // One unknown column refuses the whole list. The files collected so far stay, as the next call
    // lists them.
    EXPECT_EQ(E_INVALIDARG, listing->CreateList(_bstr_t(L"#VdxCol_Unknown"), 0, refused.put(), 0));

    // The names are separated by line breaks. The string starts with one, and the five columns
    // below show that the empty piece before it makes no column.
    SafeArrayOwner columns;
    HRESULT hr =
        listing->CreateList(_bstr_t(L"\n#VdxCol_Name\n#VdxCol_ParentFileID\n#VdxCol_AttachedVersion\n"
                                    L"#VdxCol_Path\n#VdxCol_Configuration"),
                            0, columns.put(), 0);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    ULONG length = 0;
    ASSERT_EQ(S_OK, RecordVectorLength(columns.get(), sizeof(VdxListColumn), &length));
    ASSERT_EQ(5u, length);
    {
        SafeArrayData data(columns.get());
        // In the order the names were asked for, so 28 belongs to #VdxCol_ParentFileID at index 1
        // and 10000 to #VdxCol_AttachedVersion at index 2.
        const long types[] = {1, 28, 10000, 5, 21};
        for (ULONG i = 0; i < length; ++i) EXPECT_EQ(types[i], data.As<VdxListColumn>()[i].type) << i;
        EXPECT_EQ(L"#VdxCol_ParentFileID", Text(data.As<VdxListColumn>()[1].name));
    }

    SafeArrayOwner rows;
    ASSERT_EQ(S_OK, listing->GetRows(rows.put()));
    // Rows go down the references before the next added file: the frame, the bracket under it, the
    // plate under that, and then the plate again with parent 0 because it was also added itself.
    // Nothing is merged. `values` follows the order of the columns.
    struct Expected {
        long fileId;
        long parentFileId;
        long version;
        long localVersion;
        const wchar_t* revision;
        const wchar_t* state;
        std::vector<std::wstring> values;
    } expected[] = {
        {frame, 0, 1, 1, L"", L"", {L"Frame.asm", L"0", L"1", PathOf(frame), L""}},
        {bracket,
         frame,
         2,
         2,
         L"B",
         L"Released",
         {L"Bracket.prt", std::to_wstring(frame), L"2", PathOf(bracket), L""}},
        {plate, bracket, 1, 0, L"", L"", {L"Plate.prt", std::to_wstring(bracket), L"1", PathOf(plate), L""}},
        {plate, 0, 1, 0, L"", L"", {L"Plate.prt", L"0", L"1", PathOf(plate), L""}},
    };
    ASSERT_EQ(S_OK, RecordVectorLength(rows.get(), sizeof(VdxListRow), &length));
    ASSERT_EQ(std::size(expected), length);
    SafeArrayData data(rows.get());
    for (ULONG i = 0; i < length; ++i) {
        const VdxListRow& row = data.As<VdxListRow>()[i];
        const Expected& e = expected[i];
        EXPECT_EQ(e.fileId, row.fileId) << "row " << i;
        EXPECT_EQ(parts, row.folderId) << "row " << i;
        EXPECT_EQ(e.parentFileId, row.parentFileId) << "row " << i;
        EXPECT_EQ(e.version, row.version) << "row " << i;
        EXPECT_EQ(e.localVersion, row.localVersion) << "row " << i;
        EXPECT_EQ(e.revision, Text(row.revision)) << "row " << i;
        EXPECT_EQ(e.state, Text(row.state)) << "row " << i;
        EXPECT_EQ(PathOf(e.fileId), Text(row.path)) << "row " << i;
        // The column texts travel as an array inside a variant; check the type before V_ARRAY
        // reads it.
        ASSERT_EQ(VT_ARRAY | VT_BSTR, V_VT(&row.values)) << "row " << i;
        std::vector<std::wstring> values;
        for (LONG j = 0; j < static_cast<LONG>(V_ARRAY(&row.values)->rgsabound[0].cElements); ++j) {
            BSTR text = nullptr;
            // SafeArrayGetElement hands out a copy of the string, so it must be freed here, after
            // Text has taken its own copy.
            ASSERT_EQ(S_OK, SafeArrayGetElement(V_ARRAY(&row.values), &j, &text));
            values.push_back(Text(text));
            SysFreeString(text);
        }
        EXPECT_EQ(e.values, values) << "row " << i;
    }
}

// The print launch asks for drawings and for the references as built or in their latest versions.
TEST_F(BatchUtilities, ListingAddsDrawingsAndChoosesTheReferencedOrLatestVersions) {
    long frame = Model().AddFile(parts, L"Frame.asm", 1, "frame");
    Model().SetReferences(frame, 0, {bracket});  // refers to version 2 of the bracket
    // Added after the reference was set, so the attached version (2) and the latest (3) differ.
    Model().AddVersion(bracket, "bracket 3");
    long drawing = Model().AddFile(parts, L"Bracket.FHDDRW", 1, "drawing");
    // The drawing refers to the bracket, yet it is expected as a row under the bracket: for
    // drawings the listing must look for the files that refer to the part.
    Model().SetReferences(drawing, 0, {bracket});
    long sketch = Model().AddFile(parts, L"Sketch.txt", 1, "sketch");  // refers, but is no drawing
    Model().SetReferences(sketch, 0, {bracket});
    struct Row {
        long fileId;
        long parentFileId;
        long flags;
        std::vector<std::wstring> values;  // flags column, attached version
    };
    // 30 and 14 differ by 16 alone, and with it the bracket's version goes from the attached 2 to
    // the latest 3. With 0 the drawing's row is gone as well, and the version is the latest. The
    // drawing's own row is marked with 1, in the record and in its column.
    struct Case {
        long flags;
        std::vector<Row> rows;
    } cases[] = {
        {30, {{frame, 0, 0, {L"0", L"1"}}, {bracket, frame, 0, {L"0", L"2"}}, {drawing, bracket, 1, {L"1", L"1"}}}},
        {14, {{frame, 0, 0, {L"0", L"1"}}, {bracket, frame, 0, {L"0", L"3"}}, {drawing, bracket, 1, {L"1", L"1"}}}},
        {0, {{frame, 0, 0, {L"0", L"1"}}, {bracket, frame, 0, {L"0", L"3"}}}},
    };
    for (const Case& c : cases) {
        // A new utility for each case, as files collected by an earlier one would add rows.
        auto listing = Utility<IVdxBatchListing>(13);
        ASSERT_EQ(S_OK, listing->AddFile(_variant_t(frame), 0.0, 0, nullptr, 0));
        SafeArrayOwner columns;
        ASSERT_EQ(S_OK, listing->CreateList(_bstr_t(L"\n#VdxCol_VdxListRetFileFlag\n#VdxCol_AttachedVersion"),
                                            c.flags, columns.put(), 0));
        SafeArrayOwner rows;
        ASSERT_EQ(S_OK, listing->GetRows(rows.put()));
        ULONG length = 0;
        ASSERT_EQ(S_OK, RecordVectorLength(rows.get(), sizeof(VdxListRow), &length));
        // An ASSERT, because the loop below uses the length to index the expected rows.
        ASSERT_EQ(c.rows.size(), length) << "flags " << c.flags;
        SafeArrayData data(rows.get());
        for (ULONG i = 0; i < length; ++i) {
            const VdxListRow& row = data.As<VdxListRow>()[i];
            EXPECT_EQ(c.rows[i].fileId, row.fileId) << "flags " << c.flags << " row " << i;
            EXPECT_EQ(c.rows[i].parentFileId, row.parentFileId) << "flags " << c.flags << " row " << i;
            EXPECT_EQ(c.rows[i].flags, row.flags) << "flags " << c.flags << " row " << i;
            std::vector<std::wstring> values;
            // Two columns were asked for above; change this bound together with them.
            for (LONG j = 0; j < 2; ++j) {
                BSTR text = nullptr;
                ASSERT_EQ(S_OK, SafeArrayGetElement(V_ARRAY(&row.values), &j, &text));
                values.push_back(Text(text));
                SysFreeString(text);
            }
            EXPECT_EQ(c.rows[i].values, values) << "flags " << c.flags << " row " << i;
        }
    }
}

TEST_F(BatchUtilities, CardUpdateWritesTheLatestVersionAndAnswersWhatItCouldNot) {
    long description = Model().AddVariable(L"Description");
    long weight = Model().AddVariable(L"Weight", 3);
    long taken = Model().AddFile(parts, L"Taken.prt");
    ASSERT_TRUE(Model().CheckOutFile(taken, L"Other", L"PC9"));
    CheckOutHere(bracket);
    // Two values that can be written and four that fail, each for its own reason: not checked out,
    // out to someone else, unknown variable, unknown file. The order matters, as the errors are
    // compared in it.
    struct Case {
        long fileId;
        long variableId;
        _variant_t value;
        const wchar_t* configuration;
        long flags;
        HRESULT result;  // as the commit answers it
    } cases[] = {
        {bracket, description, _variant_t(L"Bracket"), nullptr, 1, S_OK},
        {bracket, weight, _variant_t(2.5), L"Large", 0, S_OK},
        {plate, description, _variant_t(L"x"), nullptr, 1, kVdxNotCheckedOut},
        {taken, description, _variant_t(L"x"), nullptr, 3, kVdxCheckedOutByOther},
        {bracket, 99, _variant_t(L"x"), nullptr, 1, kVdxUnknownVariable},
        {9999, description, _variant_t(L"x"), nullptr, 1, kNotFound},
    };
    auto update = Utility<IVdxBatchUpdate>(2);
    // Collecting checks nothing: even the unknown file 9999 is answered with S_OK. The reasons
    // appear when the values are committed.
    for (const Case& c : cases)
        ASSERT_EQ(S_OK,
                  update->SetFileValue(c.fileId, c.variableId, c.value,
                                       c.configuration ? _bstr_t(c.configuration) : _bstr_t(), c.flags));
    SafeArrayOwner errors;
    // S_FALSE stands for a partial success. The four failures do not hold back the two good
    // values, which are read back below.
    HRESULT hr = update->Commit(errors.put(), 0);
    EXPECT_EQ(S_FALSE, hr) << "some values were not written: 0x" << std::hex << hr;
    ULONG length = 0;
    ASSERT_EQ(S_OK, RecordVectorLength(errors.get(), sizeof(VdxUpdateError), &length));
    // Keeps the failing cases in their order, so error i belongs to failed[i]: the plate, the
    // taken file, variable 99 and file 9999. The pointers lead into `cases`, which outlives them.
    std::vector<const Case*> failed;
    for (const Case& c : cases)
        if (FAILED(c.result)) failed.push_back(&c);
    ASSERT_EQ(failed.size(), length);
    {
        SafeArrayData data(errors.get());
        for (ULONG i = 0; i < length; ++i) {
            const VdxUpdateError& error = data.As<VdxUpdateError>()[i];
            EXPECT_EQ(failed[i]->fileId, error.objectId) << i;
            EXPECT_EQ(1, error.objectKind) << i;
            EXPECT_EQ(failed[i]->variableId, error.variableId) << i;
            EXPECT_EQ(failed[i]->result, error.result) << i << ": 0x" << std::hex << error.result;
        }
    }
    // A value set without a configuration is found under "@". The weight was set for "Large" and
    // must not show up under "@" as well.
    EXPECT_EQ(L"Bracket", TextOf(Model().CardValue(bracket, 2, L"Description", L"@")));
    EXPECT_EQ(L"2.5", TextOf(Model().CardValue(bracket, 2, L"Weight", L"Large")));
    EXPECT_EQ(L"(none)", TextOf(Model().CardValue(bracket, 2, L"Weight", L"@")));
    EXPECT_EQ(L"(none)", TextOf(Model().CardValue(bracket, 1, L"Description", L"@")))
        << "only the latest version";
    EXPECT_EQ(L"(none)", TextOf(Model().CardValue(plate, 0, L"Description", L"@")));

    // Uses the same utility again. The commit above must have emptied it, failures included: had
    // the plate's value stayed, the last commit would answer S_FALSE and not S_OK.
    ASSERT_EQ(S_OK, update->SetFileValue(bracket, description, _variant_t(L"second"), nullptr, 1));
    client->Log().Fail(L"IVdxBatchUpdate::Commit", E_FAIL, 1);
    SafeArrayOwner none;
    EXPECT_EQ(E_FAIL, update->Commit(none.put(), 0));
    // A commit that fails as a whole hands out no array, which also leaves the owner empty for the
    // next call.
    EXPECT_EQ(nullptr, none.get());
    EXPECT_EQ(L"Bracket", TextOf(Model().CardValue(bracket, 0, L"Description", L"@")))
        << "a faulted commit writes nothing";
    // Nothing is set again before this call, so "second" can only come from what the faulted
    // commit kept.
    ASSERT_EQ(S_OK, update->Commit(none.put(), 0));
    EXPECT_EQ(L"second", TextOf(Model().CardValue(bracket, 0, L"Description", L"@")))
        << "what was collected stays";
}

// A conversion output as a task run makes it: added and kept checked out, given card values and a
// reference to its source, then checked in; the new version keeps all of it.
TEST_F(BatchUtilities, ReferencesAndCardValuesAddedMeanwhileStayWithTheCheckIn) {
    const std::wstring pdf = root + L"\\Parts\\Bracket.pdf";
    WriteText(pdf, "pdf");
    // Flag 1 keeps the new file checked out. The card update below depends on it, since a file
    // that is not checked out is refused.
    long output = AddThroughBatch(pdf, 1);
    ASSERT_NE(0, output);
    long description = Model().AddVariable(L"Description");

    auto update = Utility<IVdxBatchUpdate>(2);
    ASSERT_EQ(S_OK,
              update->SetFileValue(output, description, _variant_t(PathOf(bracket).c_str()), nullptr, 1));
    SafeArrayOwner errors;
    ASSERT_EQ(S_OK, update->Commit(errors.put(), 0));

    auto references = Utility<IVdxBatchReferences>(8);
    SafeArrayOwner unknown(Selection({9999}));
    SAFEARRAY* files = unknown.get();
    // As with the other utilities, the unknown file is accepted here and refused only by the
    // commit.
    ASSERT_EQ(S_OK, references->AddReferences(output, &files));
    VARIANT_BOOL ready = VARIANT_FALSE;
    EXPECT_EQ(kNotFound, references->Commit(&ready)) << "an unknown file adds nothing";
    EXPECT_TRUE(Model().References(output).empty());

    // A new utility, so that the unknown file collected above does not take part in this commit.
    references = Utility<IVdxBatchReferences>(8);
    SafeArrayOwner source(Selection({bracket}));
    files = source.get();
    ASSERT_EQ(S_OK, references->AddReferences(output, &files));
    ASSERT_EQ(S_OK, references->Prepare(0, &ready));
    EXPECT_EQ(VARIANT_TRUE, ready);
    HRESULT hr = references->Commit(&ready);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    // The reference is in version 1 before the check-in, so the checks at the end show that the
    // check-in keeps it.
    EXPECT_EQ(std::vector<long>{bracket}, Model().References(output, 1));

    auto checkIn = Utility<IVdxBatchCheckIn>(6);
    ASSERT_EQ(S_OK, checkIn->SetComment(_bstr_t(L"FERNHOLD Task Add-in")));
    SafeArrayOwner selection(Selection({output}));
    files = selection.get();
    ASSERT_EQ(S_OK, checkIn->AddSelection(&files, vault));
    ASSERT_EQ(S_OK, checkIn->Prepare(0, 0x10001, 0, &ready));
    // No callback is needed: the file is checked out here, so there is nothing to ask. Without
    // one, a file out to nobody would have been kept.
    ASSERT_EQ(S_OK, checkIn->CheckIn(0, nullptr));

    EXPECT_EQ(1, Model().LatestVersion(output)) << "the first check-in of an added file completes version 1";
    EXPECT_FALSE(Model().IsCheckedOut(output));
    EXPECT_EQ((std::vector<std::wstring>{L"FERNHOLD Task Add-in"}), Model().CheckInComments(output));
    EXPECT_EQ(std::vector<long>{bracket}, Model().References(output));
    // The reference also records the source's version, here the bracket's latest at the time, 2.
    EXPECT_EQ(2, Model().ReferencedVersions(output)[0].version);
    EXPECT_EQ(PathOf(bracket), TextOf(Model().CardValue(output, 0, L"Description", L"@")));
    EXPECT_EQ("pdf", Model().VersionContent(output, 1).value_or("(none)"));
}

}  // namespace
}  // namespace standin
