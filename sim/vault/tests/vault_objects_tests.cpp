// The vault, folder and file objects: the S_OK / S_FALSE / error distinction of the path
// lookups, objects by id, folder walks, and how faults and the log show through the interfaces.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "RecordArrays.h"
#include "TempFolder.h"
#include "VaultErrors.h"
#include "VaultStandIn.h"

namespace standin {
namespace {

// Copies by the stored length, so the text may hold null characters. A null BSTR gives "(null)"
// and an allocated empty one gives "", which lets a check tell a string that was never set from an
// empty one. The caller keeps ownership.
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : L"(null)"; }

// Binary mode keeps line ends as they are stored. A file that cannot be opened also reads as "",
// so a check against "" does not prove that the file exists; the tests pair it with another check,
// such as the local version.
std::string OnDisk(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The result depends on the VARIANT type: 2.5 held as a double becomes "2.5", and a type that
// cannot be converted becomes "(not text)".
std::wstring TextOf(const VARIANT& value) {
    // Tested before the conversion because VariantChangeType turns VT_EMPTY into an empty string,
    // which would look the same as a real empty text.
    if (V_VT(&value) == VT_EMPTY) return L"(empty)";
    _variant_t text;
    if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR))) return L"(not text)";
    return V_BSTR(&text);
}

// Works for files, folders and variables alike, since it needs no more than a GetName method. A
// null object and a failing GetName give two different marker texts, so expectation tables can
// state a missing object as "(none)" without a branch.
template <class Object>
std::wstring NameOf(Object* object) {
    if (!object) return L"(none)";
    _bstr_t name;
    HRESULT hr = object->GetName(name.GetAddress());
    return SUCCEEDED(hr) ? Text(name) : L"(GetName failed)";
}

struct VaultObjects : ::testing::Test {
    TempFolder temp;
    std::wstring root = temp.path() + L"\\Vault";
    std::unique_ptr<StandIn> client;
    ComPtr<IVdxVault5> vault;
    long parts = 0, bracket = 0, plate = 0, empty = 0;

    // Fetches by kind 1, the file kind, then asks the object for IVdxFile. It uses EXPECT because
    // the ASSERT macros need a function returning void; after a failure the caller gets a null
    // pointer.
    ComPtr<IVdxFile> FileObject(long id) {
        ComPtr<IUnknown> object;
        HRESULT hr = vault->GetObjectById(1, id, &object);
        EXPECT_EQ(S_OK, hr) << "file " << id << ": 0x" << std::hex << hr;
        return ComPtr<IVdxFile>(object);
    }
    // The same lookup with kind 2, the folder kind.
    ComPtr<IVdxFolder> FolderObject(long id) {
        ComPtr<IUnknown> object;
        HRESULT hr = vault->GetObjectById(2, id, &object);
        EXPECT_EQ(S_OK, hr) << "folder " << id << ": 0x" << std::hex << hr;
        return ComPtr<IVdxFolder>(object);
    }
    // Reads the model at each call, so the answer follows a rename or a move. The id must belong
    // to an existing file, because the lookup result is dereferenced unchecked.
    std::wstring PathOf(long fileId) const { return client->Model().File(fileId)->localPath; }

    // Builds Vault\Parts with Bracket.prt and Plate.prt, and an empty Vault\Empty beside it. A
    // fatal failure here makes the test framework skip the test body, so the tests can rely on the
    // ids and the vault pointer.
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        client = std::make_unique<StandIn>(root);
        parts = client->Model().AddFolder(VaultModel::kRootFolderId, L"Parts");
        // Added after Parts although it sorts before it, which is what lets the folder walk show
        // that order of adding counts.
        empty = client->Model().AddFolder(VaultModel::kRootFolderId, L"Empty");
        // The last argument sets how many versions the file starts with: the tests read 4 as the
        // current version, and the next one added becomes 5.
        bracket = client->Model().AddFile(parts, L"Bracket.prt", 4);
        plate = client->Model().AddFile(parts, L"Plate.prt");
        // An id of 0 stands for nothing, so one check covers the four additions.
        ASSERT_TRUE(parts && empty && bracket && plate);
        HRESULT hr = client->CreateVault(&vault);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
    }
};

// A lookup has three kinds of answer: S_OK with an object, S_FALSE for a well-formed path that
// names no such object, and E_INVALIDARG for a null or empty path. SUCCEEDED is true for S_FALSE
// as well, so a caller must compare with S_OK or test the pointer.
TEST_F(VaultObjects, PathLookupsTellInsideOutsideAndErrors) {
    const std::wstring bracketPath = root + L"\\Parts\\Bracket.prt";
    // Each row sends one path through both lookups. A path to a file gives S_OK from the file
    // lookup and S_FALSE from the folder lookup, and a path to a folder the reverse. The expected
    // names carry the stored spelling, so "\parts\BRACKET.PRT" must come back as "Bracket.prt" in
    // "Parts".
    struct Case {
        const wchar_t* what;
        std::wstring path;
        bool nullPath;
        HRESULT fileResult;
        const wchar_t* fileName;
        const wchar_t* parentName;
        HRESULT folderResult;
        const wchar_t* folderName;
    } cases[] = {
        {L"vault file", bracketPath, false, S_OK, L"Bracket.prt", L"Parts", S_FALSE, L"(none)"},
        {L"vault file, other case", root + L"\\parts\\BRACKET.PRT", false, S_OK, L"Bracket.prt", L"Parts",
         S_FALSE, L"(none)"},
        {L"vault folder", root + L"\\Parts", false, S_FALSE, L"(none)", L"(none)", S_OK, L"Parts"},
        {L"vault folder, trailing backslash", root + L"\\Parts\\", false, S_FALSE, L"(none)", L"(none)", S_OK,
         L"Parts"},
        {L"root folder", root, false, S_FALSE, L"(none)", L"(none)", S_OK, L"Vault"},
        {L"inside the root, not in the vault", root + L"\\Parts\\Loose.txt", false, S_FALSE, L"(none)",
         L"(none)", S_FALSE, L"(none)"},
        {L"outside the root", temp.path() + L"\\Elsewhere.txt", false, S_FALSE, L"(none)", L"(none)", S_FALSE,
         L"(none)"},
        {L"sibling sharing the root's prefix", root + L"X\\Parts\\Bracket.prt", false, S_FALSE, L"(none)",
         L"(none)", S_FALSE, L"(none)"},
        {L"empty path", L"", false, E_INVALIDARG, L"(none)", L"(none)", E_INVALIDARG, L"(none)"},
        {L"null path", L"", true, E_INVALIDARG, L"(none)", L"(none)", E_INVALIDARG, L"(none)"},
    };
    for (const Case& c : cases) {
        // The string object owns the text and has to outlive both lookups, since raw merely points
        // into it.
        _bstr_t path = c.nullPath ? _bstr_t() : _bstr_t(c.path.c_str());
        // The null row passes a real null pointer, while the empty row passes an allocated string
        // of length 0. Both are refused, but they are different inputs to the interface.
        BSTR raw = c.nullPath ? nullptr : static_cast<BSTR>(path);
        // Declared inside the loop so that an object found for one row cannot pass for the result
        // of the next.
        ComPtr<IVdxFile> file;
        ComPtr<IVdxFolder> parent;
        HRESULT hr = vault->GetFileFromPath(raw, &file, &parent);
        EXPECT_EQ(c.fileResult, hr) << c.what << ": file lookup 0x" << std::hex << hr;
        EXPECT_EQ(std::wstring(c.fileName), NameOf(file.GetInterfacePtr())) << c.what;
        EXPECT_EQ(std::wstring(c.parentName), NameOf(parent.GetInterfacePtr())) << c.what;
        ComPtr<IVdxFolder> folder;
        hr = vault->GetFolderFromPath(raw, &folder);
        EXPECT_EQ(c.folderResult, hr) << c.what << ": folder lookup 0x" << std::hex << hr;
        EXPECT_EQ(std::wstring(c.folderName), NameOf(folder.GetInterfacePtr())) << c.what;
    }
}

// A missing required out pointer is answered with E_POINTER even when the path itself is good, so
// the call must test its pointers before it writes through them.
TEST_F(VaultObjects, NullOutArgumentsAnswerEPointer) {
    _bstr_t path((root + L"\\Parts\\Bracket.prt").c_str());
    // A made-up non-null address, held in a raw pointer because a smart pointer would call Release
    // on it when it goes out of scope. It must not be dereferenced here.
    IVdxFolder* folder = reinterpret_cast<IVdxFolder*>(1);
    EXPECT_EQ(E_POINTER, vault->GetFileFromPath(path, nullptr, &folder));
    EXPECT_EQ(E_POINTER, vault->GetFolderFromPath(path, nullptr));
    EXPECT_EQ(E_POINTER, vault->GetRootFolderPath(nullptr));
    EXPECT_EQ(E_POINTER, vault->GetVersion(nullptr, nullptr));
}

// The file reports its folder by id and the lookup hands out that folder as an object; both routes
// have to lead to the same id.
TEST_F(VaultObjects, FoundFileKnowsItsIdVersionAndFolder) {
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> parent;
    ASSERT_EQ(S_OK,
              vault->GetFileFromPath(_bstr_t((root + L"\\Parts\\Bracket.prt").c_str()), &file, &parent));
    // Started at 0, which is none of the expected values, so a getter that answers S_OK without
    // writing is caught.
    long id = 0, version = 0, folderId = 0, parentId = 0;
    EXPECT_EQ(S_OK, file->GetId(&id));
    EXPECT_EQ(S_OK, file->GetCurrentVersion(&version));
    EXPECT_EQ(S_OK, file->GetParentFolderId(&folderId));
    EXPECT_EQ(S_OK, parent->GetId(&parentId));
    EXPECT_EQ(bracket, id);
    EXPECT_EQ(4, version);
    EXPECT_EQ(parts, folderId);
    EXPECT_EQ(parts, parentId);
    _bstr_t localPath;
    EXPECT_EQ(S_OK, parent->GetLocalPath(localPath.GetAddress()));
    EXPECT_EQ(root + L"\\Parts", Text(localPath));
}

// The kind decides where the id is looked up: 1 for files, 2 for folders. The id of Parts under
// kind 1 and the id of Bracket.prt under kind 2 are both not found, which holds only while no file
// and folder among these share a number. An unknown kind is a bad argument and not a failed
// search.
TEST_F(VaultObjects, ObjectsById) {
    struct Case {
        long kind;
        long id;
        HRESULT expected;
        const wchar_t* name;
    } cases[] = {
        {1, bracket, S_OK, L"Bracket.prt"},
        {2, parts, S_OK, L"Parts"},
        {2, VaultModel::kRootFolderId, S_OK, L"Vault"},
        {1, parts, HRESULT_FROM_WIN32(ERROR_NOT_FOUND), L"(none)"},
        {2, bracket, HRESULT_FROM_WIN32(ERROR_NOT_FOUND), L"(none)"},
        {3, parts, E_INVALIDARG, L"(none)"},
    };
    for (const Case& c : cases) {
        ComPtr<IUnknown> object;
        HRESULT hr = vault->GetObjectById(c.kind, c.id, &object);
        EXPECT_EQ(c.expected, hr) << "kind " << c.kind << " id " << c.id << ": 0x" << std::hex << hr;
        std::wstring name = L"(none)";
        if (object) {
            ComPtr<IVdxFile> file;
            ComPtr<IVdxFolder> folder;
            // Just the pointer for the requested kind is filled, so an object that does not answer
            // that interface leaves both null and fails the check below.
            if (c.kind == 1) file = object;
            if (c.kind == 2) folder = object;
            EXPECT_TRUE(file || folder) << "kind " << c.kind << ": the object answers its interface";
            name = file ? NameOf(file.GetInterfacePtr()) : NameOf(folder.GetInterfacePtr());
        }
        EXPECT_EQ(std::wstring(c.name), name) << "kind " << c.kind << " id " << c.id;
    }
}

// A walk starts with a call that sets the position, then each GetNext call returns one item and
// moves the position on. The position reaches 0 together with the last item, so the loop tests it
// before each call.
TEST_F(VaultObjects, FoldersWalkTheirFilesAndSubFoldersInOrder) {
    ComPtr<IVdxFolder> rootFolder;
    ASSERT_EQ(S_OK, vault->GetRootFolder(&rootFolder));
    std::vector<std::wstring> subFolders;
    // Starts at a value other than 0, so the loop is entered or skipped because of what the call
    // wrote.
    long position = -1;
    ASSERT_EQ(S_OK, rootFolder->GetFirstSubFolderPosition(&position));
    while (position != 0) {
        ComPtr<IVdxFolder> folder;
        HRESULT hr = rootFolder->GetNextSubFolder(&position, &folder);
        // Has to be fatal: after a failed call the position may not move, and the loop would then
        // run forever.
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
        subFolders.push_back(NameOf(folder.GetInterfacePtr()));
    }
    // The order is the order of adding. Sorted by name, Empty would come first.
    EXPECT_EQ((std::vector<std::wstring>{L"Parts", L"Empty"}), subFolders);

    ComPtr<IUnknown> object;
    ASSERT_EQ(S_OK, vault->GetObjectById(2, parts, &object));
    ComPtr<IVdxFolder> partsFolder(object);
    ASSERT_TRUE(partsFolder);
    std::vector<std::wstring> files;
    // The position was left at 0 by the walk above; this call sets it again for another folder and
    // another kind of item.
    ASSERT_EQ(S_OK, partsFolder->GetFirstFilePosition(&position));
    while (position != 0) {
        ComPtr<IVdxFile> file;
        ASSERT_EQ(S_OK, partsFolder->GetNextFile(&position, &file));
        files.push_back(NameOf(file.GetInterfacePtr()));
    }
    EXPECT_EQ((std::vector<std::wstring>{L"Bracket.prt", L"Plate.prt"}), files);

    // An empty folder answers S_OK with position 0, so the usual loop runs zero times and needs no
    // special case.
    EXPECT_EQ(S_OK, rootFolder->GetFirstFilePosition(&position));
    EXPECT_EQ(0, position) << "the root holds no file";
    ComPtr<IVdxFile> none;
    position = 0;
    // Asking for an item at the end is an error here, not S_FALSE, so callers cannot use
    // GetNextFile itself to detect the end.
    EXPECT_EQ(E_INVALIDARG, rootFolder->GetNextFile(&position, &none)) << "position 0 is the end";
    // Parts holds two files, so 5 lies past the walk and is refused like 0.
    position = 5;
    EXPECT_EQ(E_INVALIDARG, partsFolder->GetNextFile(&position, &none));
}

// Both vault interfaces are served by one object and give the same root path, yet the log keeps
// their calls apart by interface name.
TEST_F(VaultObjects, RootPathVersionNameAndTheSecondInterface) {
    _bstr_t path;
    ASSERT_EQ(S_OK, vault->GetRootFolderPath(path.GetAddress()));
    EXPECT_EQ(root, Text(path));
    long major = 0, minor = 0;
    ASSERT_EQ(S_OK, vault->GetVersion(&major, &minor));
    EXPECT_EQ(34, major);
    EXPECT_EQ(0, minor);
    // Changed after the vault object was made: the same object then reports 35.2, so the version
    // is read at each call and not fixed at creation.
    client->Model().SetVersion(35, 2);
    ASSERT_EQ(S_OK, vault->GetVersion(&major, &minor));
    EXPECT_EQ(35, major);
    EXPECT_EQ(2, minor);

    ComPtr<IVdxVault> second(vault);
    ASSERT_TRUE(second) << "the vault offers IVdxVault";
    _bstr_t secondPath;
    ASSERT_EQ(S_OK, second->GetRootFolderPath(secondPath.GetAddress()));
    EXPECT_EQ(root, Text(secondPath));
    // COM guarantees one IUnknown pointer per object, whichever interface it is asked through.
    // Pointers to the two vault interfaces may differ even for one object, so identity has to be
    // compared on IUnknown.
    ComPtr<IUnknown> one(vault), two(second);
    EXPECT_EQ(one.GetInterfacePtr(), two.GetInterfacePtr()) << "one object behind both interfaces";
    // Querying must also work in the other direction, from the second interface back to the first.
    ComPtr<IVdxVault5> back(second);
    EXPECT_TRUE(back);

    auto calls = client->Log().Calls();
    // Fatal because front() on an empty list would be undefined.
    ASSERT_GE(calls.size(), 2u);
    // The first entry is this test's own first call, so the fixture's set-up leaves nothing in the
    // log ahead of it.
    EXPECT_EQ(L"IVdxVault5::GetRootFolderPath", calls.front().name);
    EXPECT_EQ(1u, client->Log().CallsTo(L"IVdxVault::GetRootFolderPath").size());
}

// A code without a known name is written as its hexadecimal value: 0x8004FFF1 is its own name and
// gets the description "Unknown error 0x8004FFF1". The Win32 code ERROR_NOT_FOUND, wrapped as an
// HRESULT, is named E_NOTFOUND.
TEST_F(VaultObjects, ErrorNamesAndDescriptions) {
    struct Case {
        HRESULT code;
        const wchar_t* name;
        // True where the description comes from Windows. That text depends on the system language,
        // so these rows check its form and not its wording.
        bool systemText;
    } cases[] = {
        {E_ACCESSDENIED, L"E_ACCESSDENIED", true},
        {E_INVALIDARG, L"E_INVALIDARG", true},
        {HRESULT_FROM_WIN32(ERROR_NOT_FOUND), L"E_NOTFOUND", true},
        {static_cast<HRESULT>(0x8004FFF1), L"0x8004FFF1", false},
    };
    for (const Case& c : cases) {
        _bstr_t name, description;
        HRESULT hr = vault->GetErrorNameAndDescription(c.code, name.GetAddress(), description.GetAddress());
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
        EXPECT_EQ(std::wstring(c.name), Text(name));
        std::wstring text = Text(description);
        EXPECT_FALSE(text.empty());
        // Windows message texts normally end in a line break, which has to be cut off before the
        // text is handed out.
        EXPECT_NE(L'\n', text.back()) << "no line end: " << text;
        if (!c.systemText) {
            EXPECT_EQ(L"Unknown error 0x8004FFF1", text);
        }
    }
}

// An armed fault replaces the call: the caller gets the armed HRESULT, the outputs are null or
// zero, and the log records that result beside the usual arguments.
TEST_F(VaultObjects, AFaultedCallAnswersItsHresultWithNullOutputsAndIsLogged) {
    _bstr_t path((root + L"\\Parts\\Bracket.prt").c_str());
    // The last argument picks which call fails. With 2, the first call works, the second answers
    // E_ACCESSDENIED and the third works again, so a fault is used up once it has struck.
    client->Log().Fail(L"IVdxVault5::GetFileFromPath", E_ACCESSDENIED, 2);
    struct Case {
        HRESULT expected;
        bool found;
    } cases[] = {{S_OK, true}, {E_ACCESSDENIED, false}, {S_OK, true}};
    for (const Case& c : cases) {
        ComPtr<IVdxFile> file;
        ComPtr<IVdxFolder> folder;
        HRESULT hr = vault->GetFileFromPath(path, &file, &folder);
        EXPECT_EQ(c.expected, hr) << std::hex << hr;
        EXPECT_EQ(c.found, file != nullptr);
        EXPECT_EQ(c.found, folder != nullptr);
    }
    auto calls = client->Log().CallsTo(L"IVdxVault5::GetFileFromPath");
    ASSERT_EQ(3u, calls.size());
    // Index 1 is the faulted call. Its path is logged as for a normal call, so the log shows what
    // was asked even when nothing was looked up.
    EXPECT_EQ(root + L"\\Parts\\Bracket.prt", calls[1].args);
    EXPECT_EQ(E_ACCESSDENIED, calls[1].result);
    EXPECT_EQ(S_OK, calls[2].result);

    // Armed without a number, the fault strikes the next call. Parts exists, so an unarmed call
    // would return its folder; the null pointer below shows that even an armed S_OK bypasses the
    // lookup.
    client->Log().Fail(L"IVdxVault5::GetFolderFromPath", S_OK);
    ComPtr<IVdxFolder> none;
    EXPECT_EQ(S_OK, vault->GetFolderFromPath(_bstr_t((root + L"\\Parts").c_str()), &none));
    EXPECT_EQ(nullptr, none) << "an armed success hands out no object";

    // Armed before the file object exists. The fault is found by interface and method name, so it
    // also reaches objects that are made later.
    client->Log().Fail(L"IVdxFile::GetCurrentVersion", E_FAIL);
    ComPtr<IUnknown> object;
    ASSERT_EQ(S_OK, vault->GetObjectById(1, bracket, &object));
    ComPtr<IVdxFile> file(object);
    // Starts at -1 so that the 0 expected below proves the failing call cleared its output.
    long version = -1;
    EXPECT_EQ(E_FAIL, file->GetCurrentVersion(&version)) << "objects made by the vault share its faults";
    EXPECT_EQ(0, version);
}

// Calls on the vault and on a folder made by it land in one log, in the order they were made, and
// failed calls are logged too.
TEST_F(VaultObjects, TheLogShowsEveryCallInOrder) {
    // From here on the log holds this test's calls alone, so the entries can be matched by index.
    client->Log().Clear();
    ComPtr<IVdxFolder> rootFolder;
    ASSERT_EQ(S_OK, vault->GetRootFolder(&rootFolder));
    long position = 0;
    // The results of these calls are not checked here because the table below compares them as the
    // log recorded them.
    rootFolder->GetFirstSubFolderPosition(&position);
    ComPtr<IVdxFolder> folder;
    rootFolder->GetNextSubFolder(&position, &folder);
    ComPtr<IUnknown> missing;
    // No object has the id 99, which gives the log an entry with a failing result.
    vault->GetObjectById(1, 99, &missing);
    auto calls = client->Log().Calls();
    // Fatal because the loop below indexes the expected rows by the number of logged calls; a
    // fifth call would read past the table.
    ASSERT_EQ(4u, calls.size());
    // A folder method logs the folder's own id first, then its arguments: "1, 1" is the root
    // folder with id 1 followed by the position. Vault methods have no id to put in front, so
    // GetRootFolder logs an empty text.
    struct Expected {
        const wchar_t* name;
        const wchar_t* args;
        HRESULT result;
    } expected[] = {
        {L"IVdxVault5::GetRootFolder", L"", S_OK},
        {L"IVdxFolder::GetFirstSubFolderPosition", L"1", S_OK},
        {L"IVdxFolder::GetNextSubFolder", L"1, 1", S_OK},
        {L"IVdxVault5::GetObjectById", L"1, 99", HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(expected[i].name, calls[i].name) << i;
        EXPECT_EQ(expected[i].args, calls[i].args) << i;
        EXPECT_EQ(expected[i].result, calls[i].result) << i << ": 0x" << std::hex << calls[i].result;
    }
}

// Follows a file from free to held by us, and a second file held by someone else. Checking out
// again as the same user succeeds, while another holder gives an error code of its own.
TEST_F(VaultObjects, FilesTellWhoHasThemCheckedOut) {
    ComPtr<IVdxFile> file = FileObject(bracket);
    // Starts as true so that the false expected next must have been written by the call.
    VARIANT_BOOL locked = VARIANT_TRUE;
    ASSERT_EQ(S_OK, file->IsLocked(&locked));
    EXPECT_EQ(VARIANT_FALSE, locked);
    _bstr_t user, computer;
    ASSERT_EQ(S_OK, file->GetLockedBy(user.GetAddress(), computer.GetAddress()));
    // Text would show a null string as "(null)", so this also requires that real empty strings are
    // returned.
    EXPECT_EQ(L"", Text(user)) << "empty texts when nobody has it";
    EXPECT_EQ(L"", Text(computer));

    HRESULT hr = file->CheckOut(parts, 0, 0);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    ASSERT_EQ(S_OK, file->IsLocked(&locked));
    EXPECT_EQ(VARIANT_TRUE, locked);
    ASSERT_EQ(S_OK, file->GetLockedBy(user.GetAddress(), computer.GetAddress()));
    EXPECT_EQ(client->Model().UserName(), Text(user));
    EXPECT_EQ(client->Model().ComputerName(), Text(computer));
    EXPECT_EQ(S_OK, file->CheckOut(parts, 0, 0)) << "checked out by us already";

    // Done through the model because the interface checks out as the model's own user and
    // computer, which could not produce a foreign holder.
    ASSERT_TRUE(client->Model().CheckOutFile(plate, L"Other", L"PC9"));
    ComPtr<IVdxFile> taken = FileObject(plate);
    hr = taken->CheckOut(parts, 0, 0);
    EXPECT_EQ(kVdxCheckedOutByOther, hr) << std::hex << hr;
    // The refused check-out must leave the holder as it was.
    ASSERT_EQ(S_OK, taken->GetLockedBy(user.GetAddress(), computer.GetAddress()));
    EXPECT_EQ(L"Other", Text(user));
    EXPECT_EQ(L"PC9", Text(computer));
}

// The list starts with "@", then the seeded names in their order, then names that appear just in
// card values. Large is both seeded and on the card but is listed once, and Small comes last
// although its value was set first.
TEST_F(VaultObjects, ConfigurationsAreTheFilesOwnThenTheSeededThenThoseOfItsCard) {
    VaultModel& model = client->Model();
    model.AddVariable(L"Description");
    model.SetConfigurations(bracket, {L"Default", L"Large"});
    model.SetCardValue(bracket, 0, L"Description", L"Small", _variant_t(L"s"));
    model.SetCardValue(bracket, 0, L"Description", L"Large", _variant_t(L"l"));
    SAFEARRAY* names = nullptr;
    HRESULT hr = FileObject(bracket)->GetConfigurations(&names);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    std::vector<std::wstring> texts;
    // If the bound cannot be read it stays -1, and the loop is skipped instead of reading through
    // a bad array.
    LONG upper = -1;
    SafeArrayGetUBound(names, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
        BSTR name = nullptr;
        // SafeArrayGetElement hands out a copy of the string, so each one is freed here;
        // SafeArrayDestroy frees just the array's own strings.
        SafeArrayGetElement(names, &i, &name);
        texts.push_back(Text(name));
        SysFreeString(name);
    }
    SafeArrayDestroy(names);
    EXPECT_EQ((std::vector<std::wstring>{L"@", L"Default", L"Large", L"Small"}), texts);
}

// Compares the local copy with a requested version, then removes it and fetches two versions to
// see the file on disk and the recorded local version change together.
TEST_F(VaultObjects, LocalCopiesByVersion) {
    VaultModel& model = client->Model();
    ASSERT_EQ(5, model.AddVersion(bracket, "five"));
    ComPtr<IVdxFile> file = FileObject(bracket);
    _bstr_t path;
    ASSERT_EQ(S_OK, file->GetLocalPath(parts, path.GetAddress()));
    EXPECT_EQ(root + L"\\Parts\\Bracket.prt", Text(path));

    // With five versions and the fifth on disk, 0, -1 and 5 are all answered as current. Version 2
    // exists but is older, so it gives S_OK with false. Version 6 is past the end and "x" is no
    // number, so both are refused.
    struct Case {
        _variant_t version;
        HRESULT expected;
        VARIANT_BOOL current;
    } cases[] = {
        {_variant_t(0L), S_OK, VARIANT_TRUE},          {_variant_t(5L), S_OK, VARIANT_TRUE},
        {_variant_t(-1L), S_OK, VARIANT_TRUE},         {_variant_t(2L), S_OK, VARIANT_FALSE},
        {_variant_t(6L), E_INVALIDARG, VARIANT_FALSE}, {_variant_t(L"x"), E_INVALIDARG, VARIANT_FALSE},
    };
    for (const Case& c : cases) {
        VARIANT_BOOL current = VARIANT_FALSE;
        HRESULT hr = file->IsLocalCopyCurrent(c.version, &current);
        EXPECT_EQ(c.expected, hr) << TextOf(c.version) << ": 0x" << std::hex << hr;
        EXPECT_EQ(c.current, current) << TextOf(c.version);
    }

    model.RemoveLocalCopy(bracket);
    // Starts as true, so the false below is the call's own answer. Without a local copy even the
    // newest version is not current.
    VARIANT_BOOL current = VARIANT_TRUE;
    ASSERT_EQ(S_OK, file->IsLocalCopyCurrent(_variant_t(0L), &current));
    EXPECT_EQ(VARIANT_FALSE, current) << "no local copy";
    // Version 0 fetches the newest one, so the content of version 5 must arrive on disk.
    HRESULT hr = file->GetFile(0, parts, _variant_t(0L), 0, _bstr_t(L""));
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ("five", OnDisk(PathOf(bracket)));
    EXPECT_EQ(5, model.LocalVersion(bracket));
    // Fetching an older version replaces the newer copy. Version 2 has no content, so the file on
    // disk becomes empty, and the local version drops from 5 to 2. A null file name is accepted
    // just like an empty one.
    ASSERT_EQ(S_OK, file->GetFile(0, parts, _variant_t(2L), 0, nullptr));
    EXPECT_EQ("", OnDisk(PathOf(bracket)));
    EXPECT_EQ(2, model.LocalVersion(bracket));
    // The logged arguments begin with the file's own id and leave out the call's first argument,
    // the leading 0. The null name is written as "(null)".
    EXPECT_EQ(std::to_wstring(bracket) + L", " + std::to_wstring(parts) + L", 2, 0, (null)",
              client->Log().CallsTo(L"IVdxFile::GetFile").back().args);
}

// AddFolder takes a whole path below the folder and makes the missing levels, whereas AddSubFolder
// takes a single name. RemoveFile acts just on files of the folder it is called on.
TEST_F(VaultObjects, FoldersAddPathsRemoveFilesAndAnswerPermissions) {
    ComPtr<IVdxFolder> rootFolder;
    ASSERT_EQ(S_OK, vault->GetRootFolder(&rootFolder));
    // The first row makes Out and Pdf, and the second must find them again despite the forward
    // slashes and the trailing one. Steps upward with ".." and the empty path are refused, and a
    // path that runs through a file fails because the name is already taken by that file.
    struct Case {
        const wchar_t* path;
        HRESULT expected;
        const wchar_t* name;
    } cases[] = {
        {L"\\Out\\Pdf", S_OK, L"Pdf"},  // what follows the vault root, as the add-in passes it
        {L"Out/Pdf/", S_OK, L"Pdf"},    // the same folder again
        {L"Parts\\New", S_OK, L"New"},  // below a folder that exists
        {L"Out\\..\\Up", E_INVALIDARG, L"(none)"},
        {L"", E_INVALIDARG, L"(none)"},
        {L"Parts\\Bracket.prt\\Sub", kVdxNameAlreadyExists, L"(none)"},
    };
    for (const Case& c : cases) {
        ComPtr<IVdxFolder> added;
        HRESULT hr = rootFolder->AddFolder(_bstr_t(c.path), 0, &added);
        EXPECT_EQ(c.expected, hr) << c.path << ": 0x" << std::hex << hr;
        EXPECT_EQ(std::wstring(c.name), NameOf(added.GetInterfacePtr())) << c.path;
    }
    long pdf = client->Model().FolderIdAt(root + L"\\Out\\Pdf");
    ASSERT_NE(0, pdf);
    // Goes from Pdf to its parent Out and counts its folders: 1 proves that the second row of the
    // table did not add a duplicate.
    EXPECT_EQ(1u, client->Model().Folder(client->Model().Folder(pdf)->parentId)->subFolderIds.size());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((root + L"\\Out\\Pdf").c_str())) << "made on disk";

    // The denial is recorded by path, while HasPermission below asks by object id, so the two have
    // to meet at the same file.
    client->Model().DenyPermission(PathOf(plate));
    ComPtr<IVdxFolder> partsFolder = FolderObject(parts);
    // A denied file is a successful answer with false; an unknown id is an error, also with false.
    // Id 0 is answered as granted.
    struct Permission {
        long objectId;
        HRESULT expected;
        VARIANT_BOOL granted;
    } permissions[] = {{bracket, S_OK, VARIANT_TRUE},
                       {plate, S_OK, VARIANT_FALSE},
                       {0, S_OK, VARIANT_TRUE},
                       {9999, kNotFound, VARIANT_FALSE}};
    for (const Permission& c : permissions) {
        // Reset to true for each row, so a false must have been written by that call.
        VARIANT_BOOL granted = VARIANT_TRUE;
        HRESULT hr = partsFolder->HasPermission(1, c.objectId, &granted);
        EXPECT_EQ(c.expected, hr) << c.objectId << ": 0x" << std::hex << hr;
        EXPECT_EQ(c.granted, granted) << c.objectId;
    }

    // Fetched before the removal, to see later what an object answers once its file is gone. The
    // denial set above does not stop this lookup by id, nor the removal.
    ComPtr<IVdxFile> plateFile = FileObject(plate);
    EXPECT_EQ(kNotFound, FolderObject(empty)->RemoveFile(0, plate, -1)) << "not a file of that folder";
    HRESULT hr = partsFolder->RemoveFile(0, plate, -1);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(std::vector<long>{bracket}, client->Model().FileIds(parts));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(PathOf(bracket).c_str()));
    long version = 0;
    // The object outlives the file, but each call looks the file up again, so it reports the file
    // as not found instead of returning old data.
    EXPECT_EQ(kNotFound, plateFile->GetCurrentVersion(&version)) << "the object of a removed file";
    EXPECT_EQ(std::to_wstring(parts) + L", " + std::to_wstring(plate) + L", -1",
              client->Log().CallsTo(L"IVdxFolder::RemoveFile").back().args);
}

// Names are compared with case ignored and are shared between files and folders within one folder.
// A refused or failed addition must leave no object, no id and no file behind.
TEST_F(VaultObjects, FoldersFindAndAddSubFoldersAndCopiesOfFiles) {
    ComPtr<IVdxFolder> partsFolder = FolderObject(parts);
    ComPtr<IVdxFolder> sub;
    // Unlike the path lookups, a missing subfolder is an error here and not S_FALSE.
    EXPECT_EQ(kVdxFolderNotFound, partsFolder->GetSubFolder(_bstr_t(L"Sub"), &sub));
    EXPECT_EQ(nullptr, sub);
    // The second row depends on the first: "sub" is taken because "Sub" has just been added.
    // "Bracket.prt" clashes with a file, and a name holding a backslash or consisting of ".." is
    // not a single folder name.
    struct Add {
        const wchar_t* name;
        HRESULT expected;
    } adds[] = {{L"Sub", S_OK},
                {L"sub", kVdxNameAlreadyExists},
                {L"Bracket.prt", kVdxNameAlreadyExists},
                {L"a\\b", E_INVALIDARG},
                {L"..", E_INVALIDARG}};
    for (const Add& c : adds) {
        ComPtr<IVdxFolder> added;
        HRESULT hr = partsFolder->AddSubFolder(0, _bstr_t(c.name), 0, &added);
        EXPECT_EQ(c.expected, hr) << c.name << ": 0x" << std::hex << hr;
        EXPECT_EQ(SUCCEEDED(hr), added != nullptr) << c.name;
    }
    EXPECT_EQ(S_OK, partsFolder->GetSubFolder(_bstr_t(L"SUB"), &sub)) << "found with case ignored";
    EXPECT_EQ(L"Sub", NameOf(sub.GetInterfacePtr()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((root + L"\\Parts\\Sub").c_str()))
        << "made on disk";

    const std::wstring source = temp.path() + L"\\source.txt";
    // The stream is a temporary, destroyed at the end of the statement, so the text is written and
    // the file closed before it is copied.
    std::ofstream(std::filesystem::path(source), std::ios::binary) << "copied";
    struct Copy {
        std::wstring source;
        const wchar_t* name;
        HRESULT expected;
    } copies[] = {{source, L"Copy.prt", S_OK},
                  {source, L"Plate.prt", kVdxNameAlreadyExists},
                  {temp.path() + L"\\missing.txt", L"Missing.prt", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)}};
    for (const Copy& c : copies) {
        // Starts at -1, so a failed call must set it to 0 to satisfy the check below.
        long fileId = -1;
        HRESULT hr = partsFolder->AddFileCopy(0, _bstr_t(c.source.c_str()), _bstr_t(c.name), 17, &fileId);
        EXPECT_EQ(c.expected, hr) << c.name << ": 0x" << std::hex << hr;
        EXPECT_EQ(hr == S_OK, fileId != 0) << c.name;
    }
    long copy = client->Model().FileIdAt(root + L"\\Parts\\Copy.prt");
    ASSERT_NE(0, copy);
    EXPECT_EQ("copied", OnDisk(PathOf(copy)));
    // The copied content is stored as version 1 of the new file as well as written to disk, so
    // later fetches of that version can return it.
    EXPECT_EQ("copied", *client->Model().VersionContent(copy, 1));
    EXPECT_EQ("", OnDisk(PathOf(plate))) << "a taken name is left alone";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((root + L"\\Parts\\Missing.prt").c_str()));
    // The first of the three logged copies, again with the folder's id in front and the leading 0
    // left out.
    EXPECT_EQ(std::to_wstring(parts) + L", " + source + L", Copy.prt, 17",
              client->Log().CallsTo(L"IVdxFolder::AddFileCopy").front().args);
}

// One file is fetched, renamed and then moved. Its id stays the same throughout, while its path in
// the model and its copy on disk follow each step.
TEST_F(VaultObjects, FilesFetchTheirLocalCopyRenameAndMove) {
    ComPtr<IVdxFile> file = FileObject(bracket);
    client->Model().RemoveLocalCopy(bracket);
    // The destination is either a full file path or a folder id, and it has to lead to the file's
    // own place in the vault. A path with a trailing backslash, the path of another folder and a
    // different file name are all refused.
    struct Fetch {
        _variant_t destination;
        const wchar_t* name;
        HRESULT expected;
    } fetches[] = {{_variant_t(PathOf(bracket).c_str()), L"", S_OK},
                   {_variant_t((root + L"\\Parts\\").c_str()), L"", E_INVALIDARG},
                   {_variant_t(parts), L"Bracket.prt", S_OK},
                   {_variant_t((root + L"\\Empty").c_str()), L"", E_INVALIDARG},
                   {_variant_t(parts), L"Other.prt", E_INVALIDARG}};
    for (const Fetch& c : fetches) {
        // Removed before each row, so a local version of 4 can come just from this fetch, and a
        // refused fetch must leave 0.
        client->Model().RemoveLocalCopy(bracket);
        HRESULT hr = file->GetLocalVersion(0, _variant_t(0L), c.destination, 1, _bstr_t(c.name));
        EXPECT_EQ(c.expected, hr) << TextOf(c.destination) << ": 0x" << std::hex << hr;
        EXPECT_EQ(hr == S_OK ? 4 : 0, client->Model().LocalVersion(bracket)) << TextOf(c.destination);
    }

    // The last row above left no local copy. It is restored here, since otherwise the old name
    // would be absent from disk whether or not the rename moved the file.
    ASSERT_EQ(S_OK, file->GetLocalVersion(0, _variant_t(0L), _variant_t(parts), 1, _bstr_t(L"")));
    EXPECT_EQ(kVdxNameAlreadyExists, file->RenameInVault(0, _bstr_t(L"Plate.prt"), 1));
    ASSERT_EQ(S_OK, file->RenameInVault(0, _bstr_t(L"Renamed.prt"), 1));
    EXPECT_EQ(root + L"\\Parts\\Renamed.prt", PathOf(bracket));
    EXPECT_EQ(bracket, client->Model().FileIdAt(root + L"\\Parts\\Renamed.prt"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((root + L"\\Parts\\Bracket.prt").c_str()));

    ComPtr<IVdxFile2> later(file);
    ASSERT_NE(nullptr, later) << "the file object answers the later interface";
    // The second argument must name the folder the file is in now. The file is still in Parts, so
    // a move that claims to start from Empty is refused and changes nothing.
    EXPECT_EQ(kNotFound, later->MoveToFolder(0, empty, parts, 0)) << "not a file of that folder";
    ASSERT_EQ(S_OK, later->MoveToFolder(0, parts, empty, 0));
    EXPECT_EQ(empty, client->Model().File(bracket)->folderId);
    EXPECT_EQ(std::vector<long>{bracket}, client->Model().FileIds(empty));
    EXPECT_EQ(std::vector<long>{plate}, client->Model().FileIds(parts));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((root + L"\\Empty\\Renamed.prt").c_str()));
    EXPECT_EQ(
        std::to_wstring(bracket) + L", " + std::to_wstring(parts) + L", " + std::to_wstring(empty) + L", 0",
        client->Log().CallsTo(L"IVdxFile2::MoveToFolder").back().args);
}

// A denied path gives its own error, distinct from the S_FALSE of a path that names nothing, and
// both vault interfaces give it. The denial covers the named path alone: Plate.prt, in the same
// folder as the denied Bracket.prt, is still found.
TEST_F(VaultObjects, DeniedPathsAnswerPermissionDeniedThroughBothInterfaces) {
    client->Model().DenyPermission(PathOf(bracket));
    client->Model().DenyPermission(root + L"\\Empty");
    ComPtr<IVdxVault> second(vault);
    _bstr_t file(PathOf(bracket).c_str()), folder((root + L"\\Empty").c_str()),
        allowed(PathOf(plate).c_str());
    ComPtr<IVdxFile> found;
    ComPtr<IVdxFolder> parent;
    EXPECT_EQ(kVdxPermissionDenied, vault->GetFileFromPath(file, &found, &parent));
    EXPECT_EQ(kVdxPermissionDenied, second->GetFileFromPath(file, &found, &parent));
    EXPECT_FALSE(found);
    ComPtr<IVdxFolder> denied;
    EXPECT_EQ(kVdxPermissionDenied, vault->GetFolderFromPath(folder, &denied));
    EXPECT_EQ(S_OK, second->GetFileFromPath(allowed, &found, &parent));
    EXPECT_EQ(L"Plate.prt", NameOf(found.GetInterfacePtr()));
}

// Variables come from two places: the manager lists their definitions, which have a name, id and
// type but no value, and a reader returns those that hold values in one version of a file.
TEST_F(VaultObjects, TheVariableManagerAndAReaderOfOneVersion) {
    VaultModel& model = client->Model();
    long description = model.AddVariable(L"Description");
    long weight = model.AddVariable(L"Weight", 3);
    model.AddVariable(L"Unused");
    // Version 2 holds Description alone; version 4 holds Description and a Weight for the
    // configuration Large. Unused never gets a value, so it must show up in the manager's walk but
    // not in a version.
    model.SetCardValue(bracket, 2, L"Description", L"@", _variant_t(L"two"));
    model.SetCardValue(bracket, 4, L"Description", L"@", _variant_t(L"four"));
    model.SetCardValue(bracket, 4, L"Weight", L"Large", _variant_t(2.5));
    model.SetRevision(bracket, 2, L"A");
    model.SetWorkflowState(bracket, 2, L"Released");

    ComPtr<IVdxVariableMgr> manager(vault);
    ASSERT_TRUE(manager) << "the vault answers the variable manager";
    std::vector<std::wstring> names;
    long position = 0;
    ASSERT_EQ(S_OK, manager->GetFirstVariablePosition(&position));
    while (position != 0) {
        ComPtr<IVdxVariable> variable;
        ASSERT_EQ(S_OK, manager->GetNextVariable(&position, &variable));
        names.push_back(NameOf(variable.GetInterfacePtr()));
    }
    EXPECT_EQ((std::vector<std::wstring>{L"Description", L"Weight", L"Unused"}), names);
    ComPtr<IVdxVariable> named;
    ASSERT_EQ(S_OK, manager->GetVariableByName(_bstr_t(L"Weight"), &named));
    long id = 0, type = 0;
    EXPECT_EQ(S_OK, named->GetId(&id));
    EXPECT_EQ(S_OK, named->GetType(&type));
    EXPECT_EQ(weight, id);
    EXPECT_EQ(3, type);
    _variant_t value;
    EXPECT_EQ(E_UNEXPECTED, named->GetValue(_bstr_t(L"@"), &value))
        << "a variable of the manager holds no value";
    ComPtr<IVdxVariable> none;
    // Variable names are matched with case, unlike paths and folder names, and a miss is S_FALSE
    // instead of an error.
    EXPECT_EQ(S_FALSE, manager->GetVariableByName(_bstr_t(L"weight"), &none));
    EXPECT_FALSE(none);

    ComPtr<IUnknown> readerObject;
    ASSERT_EQ(S_OK, FileObject(bracket)->GetVariableReader(0, &readerObject));
    ComPtr<IVdxVariableReader> reader(readerObject);
    ASSERT_TRUE(reader);
    struct Value {
        long variableId;
        const wchar_t* configuration;
        HRESULT expected;
        const wchar_t* text;
    };
    // Versions 0 and -1 both read version 4, the newest. An empty configuration is read like "@",
    // so Description gives "four", but there is no fallback between configurations: Weight exists
    // for Large and still answers S_FALSE for "@". Version 9 does not exist, so the info keeps
    // version 0 and null strings.
    struct Case {
        long version;
        HRESULT expected;
        long versionRead;
        const wchar_t* revision;
        const wchar_t* state;
        std::size_t variableCount;  // the variables the version holds a value of
        std::vector<Value> values;
    } cases[] = {
        {2, S_OK, 2, L"A", L"Released", 1, {{description, L"@", S_OK, L"two"}}},
        {0,
         S_OK,
         4,
         L"",
         L"",
         2,
         {{description, L"", S_OK, L"four"},
          {weight, L"Large", S_OK, L"2.5"},
          {weight, L"@", S_FALSE, L"(empty)"}}},
        {-1,
         S_OK,
         4,
         L"",
         L"",
         2,
         {{description, L"@", S_OK, L"four"}, {weight, L"Small", S_FALSE, L"(empty)"}}},
        {9, E_INVALIDARG, 0, L"(null)", L"(null)", 0, {}},
    };
    for (const Case& c : cases) {
        SAFEARRAY* variables = nullptr;
        SAFEARRAY* other = nullptr;
        VdxVersionInfo info{};
        HRESULT hr = reader->ReadVersion(_variant_t(c.version), parts, &variables, &other, &info);
        // The owners take the arrays right after the call, before the checks and the continue
        // below can leave this pass of the loop.
        SafeArrayOwner ownVariables(variables), ownOther(other);
        // Passing false attaches the returned strings instead of copying them, so they are freed
        // with these objects.
        _bstr_t revision(info.revision, false), state(info.state, false);
        EXPECT_EQ(c.expected, hr) << "version " << c.version << ": 0x" << std::hex << hr;
        EXPECT_EQ(c.versionRead, info.version) << "version " << c.version;
        EXPECT_EQ(c.revision, Text(revision)) << "version " << c.version;
        EXPECT_EQ(c.state, Text(state)) << "version " << c.version;
        if (FAILED(hr)) continue;
        EXPECT_EQ(bracket, info.fileId);
        ASSERT_TRUE(other) << "an empty second array";
        ASSERT_TRUE(variables);
        std::vector<ComPtr<IVdxVariable>> held;
        // The array has one dimension, so the first bound holds the element count.
        for (LONG i = 0; i < static_cast<LONG>(variables->rgsabound[0].cElements); ++i) {
            _variant_t element;
            ASSERT_EQ(S_OK, SafeArrayGetElement(variables, &i, &element));
            ASSERT_EQ(VT_UNKNOWN, V_VT(&element));
            // Asks the element for IVdxVariable and keeps a reference of its own, because the
            // element's is released at the end of each pass.
            held.emplace_back(V_UNKNOWN(&element));
        }
        EXPECT_EQ(c.variableCount, held.size()) << "version " << c.version;
        for (const Value& v : c.values) {
            ComPtr<IVdxVariable> variable;
            // The order of the array is not relied on; the variable is found by its id.
            for (auto& candidate : held) {
                long candidateId = 0;
                if (candidate && SUCCEEDED(candidate->GetId(&candidateId)) && candidateId == v.variableId)
                    variable = candidate;
            }
            ASSERT_TRUE(variable) << "version " << c.version << " holds variable " << v.variableId;
            _variant_t got;
            hr = variable->GetValue(_bstr_t(v.configuration), &got);
            EXPECT_EQ(v.expected, hr)
                << "version " << c.version << " variable " << v.variableId << ": 0x" << std::hex << hr;
            EXPECT_EQ(v.text, TextOf(got))
                << "version " << c.version << " variable " << v.variableId << " in " << v.configuration;
        }
    }

    ComPtr<IVdxFile> file = FileObject(bracket);
    _bstr_t latest;
    // Revision A was set on version 2 and version 4 has none, so the latest revision is not simply
    // that of the newest version.
    ASSERT_EQ(S_OK, file->GetLatestRevision(latest.GetAddress()));
    EXPECT_EQ(L"A", Text(latest));
    // GetCardValue takes the variable by name and reads the newest version. A known variable
    // without a value for the configuration gives S_FALSE, while an unknown name is an error; both
    // leave the value empty.
    struct Card {
        const wchar_t* variable;
        const wchar_t* configuration;
        HRESULT expected;
        const wchar_t* text;
    } cards[] = {
        {L"Description", L"", S_OK, L"four"},
        {L"Weight", L"Large", S_OK, L"2.5"},
        {L"Weight", L"@", S_FALSE, L"(empty)"},
        {L"Nope", L"@", kVdxUnknownVariable, L"(empty)"},
    };
    for (const Card& c : cards) {
        _variant_t got;
        HRESULT hr = file->GetCardValue(_bstr_t(c.variable), _bstr_t(c.configuration), &got);
        EXPECT_EQ(c.expected, hr) << c.variable << ": 0x" << std::hex << hr;
        EXPECT_EQ(c.text, TextOf(got)) << c.variable << " in " << c.configuration;
    }
}

// Calls through IVdxVault are logged under that name even though the same object serves
// IVdxVault5, so the log tells which interface a client used.
TEST_F(VaultObjects, TheSecondInterfaceLogsItsOwnNamesAndMakesTheUtilities) {
    ComPtr<IVdxVault> second(vault);
    client->Log().Clear();
    ComPtr<IVdxFolder> folder;
    ASSERT_EQ(S_OK, second->GetRootFolder(&folder));
    ComPtr<IVdxFolder> parent;
    ComPtr<IVdxFile> file;
    ASSERT_EQ(S_OK, second->GetFileFromPath(_bstr_t(PathOf(plate).c_str()), &file, &parent));
    ASSERT_EQ(S_OK, second->GetFolderFromPath(_bstr_t(root.c_str()), &folder));
    std::vector<std::wstring> names;
    for (const Call& call : client->Log().Calls()) names.push_back(call.name);
    EXPECT_EQ((std::vector<std::wstring>{L"IVdxVault::GetRootFolder", L"IVdxVault::GetFileFromPath",
                                         L"IVdxVault::GetFolderFromPath"}),
              names);

    // Each kind number selects one batch interface, and the object must answer it. A null
    // interface id marks the kinds that are refused.
    struct Case {
        long kind;
        HRESULT expected;
        const IID* iid;
    } cases[] = {
        {16, S_OK, &__uuidof(IVdxBatchAdd)},
        {6, S_OK, &__uuidof(IVdxBatchCheckIn)},
        {12, S_OK, &__uuidof(IVdxBatchGet)},
        {13, S_OK, &__uuidof(IVdxBatchListing)},
        {2, S_OK, &__uuidof(IVdxBatchUpdate)},
        {8, S_OK, &__uuidof(IVdxBatchReferences)},
        {0, E_INVALIDARG, nullptr},
        {3, E_INVALIDARG, nullptr},
    };
    for (const Case& c : cases) {
        for (bool viaSecond : {false, true}) {
            ComPtr<IUnknown> utility;
            HRESULT hr =
                viaSecond ? second->CreateUtility(c.kind, &utility) : vault->CreateUtility(c.kind, &utility);
            EXPECT_EQ(c.expected, hr) << "kind " << c.kind << ": 0x" << std::hex << hr;
            if (!c.iid) {
                EXPECT_FALSE(utility);
                continue;
            }
            // QueryInterface writes a pointer to the requested interface into a plain IUnknown
            // pointer. That is enough here, since every COM interface starts with the IUnknown
            // methods and nothing but the release is called through it.
            ComPtr<IUnknown> typed;
            hr = utility ? utility->QueryInterface(*c.iid, reinterpret_cast<void**>(&typed)) : E_POINTER;
            EXPECT_EQ(S_OK, hr) << "kind " << c.kind << " answers its interface: 0x" << std::hex << hr;
        }
    }
    // Eight rows, each sent once through the second interface; the two refused kinds are counted
    // as well, and the eight calls through IVdxVault5 are logged under the other name.
    EXPECT_EQ(8u, client->Log().CallsTo(L"IVdxVault::CreateUtility").size());
}

}  // namespace
}  // namespace standin
