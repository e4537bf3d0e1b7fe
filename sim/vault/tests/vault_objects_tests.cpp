// The vault, folder and file objects: the S_OK / S_FALSE / error distinction of the path
// lookups, objects by id, folder walks, and how faults and the log show through the interfaces.
#include <gtest/gtest.h>
#include <windows.h>

#include "TempFolder.h"
#include "VaultStandIn.h"

namespace standin {
namespace {

std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : L"(null)"; }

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

    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        client = std::make_unique<StandIn>(root);
        parts = client->Model().AddFolder(VaultModel::kRootFolderId, L"Parts");
        empty = client->Model().AddFolder(VaultModel::kRootFolderId, L"Empty");
        bracket = client->Model().AddFile(parts, L"Bracket.prt", 4);
        plate = client->Model().AddFile(parts, L"Plate.prt");
        ASSERT_TRUE(parts && empty && bracket && plate);
        HRESULT hr = client->CreateVault(&vault);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
    }
};

TEST_F(VaultObjects, PathLookupsTellInsideOutsideAndErrors) {
    const std::wstring bracketPath = root + L"\\Parts\\Bracket.prt";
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
        _bstr_t path = c.nullPath ? _bstr_t() : _bstr_t(c.path.c_str());
        BSTR raw = c.nullPath ? nullptr : static_cast<BSTR>(path);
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

TEST_F(VaultObjects, NullOutArgumentsAnswerEPointer) {
    _bstr_t path((root + L"\\Parts\\Bracket.prt").c_str());
    IVdxFolder* folder = reinterpret_cast<IVdxFolder*>(1);
    EXPECT_EQ(E_POINTER, vault->GetFileFromPath(path, nullptr, &folder));
    EXPECT_EQ(E_POINTER, vault->GetFolderFromPath(path, nullptr));
    EXPECT_EQ(E_POINTER, vault->GetRootFolderPath(nullptr));
    EXPECT_EQ(E_POINTER, vault->GetVersion(nullptr, nullptr));
}

TEST_F(VaultObjects, FoundFileKnowsItsIdVersionAndFolder) {
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> parent;
    ASSERT_EQ(S_OK,
              vault->GetFileFromPath(_bstr_t((root + L"\\Parts\\Bracket.prt").c_str()), &file, &parent));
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
            if (c.kind == 1) file = object;
            if (c.kind == 2) folder = object;
            EXPECT_TRUE(file || folder) << "kind " << c.kind << ": the object answers its interface";
            name = file ? NameOf(file.GetInterfacePtr()) : NameOf(folder.GetInterfacePtr());
        }
        EXPECT_EQ(std::wstring(c.name), name) << "kind " << c.kind << " id " << c.id;
    }
}

TEST_F(VaultObjects, FoldersWalkTheirFilesAndSubFoldersInOrder) {
    ComPtr<IVdxFolder> rootFolder;
    ASSERT_EQ(S_OK, vault->GetRootFolder(&rootFolder));
    std::vector<std::wstring> subFolders;
    long position = -1;
    ASSERT_EQ(S_OK, rootFolder->GetFirstSubFolderPosition(&position));
    while (position != 0) {
        ComPtr<IVdxFolder> folder;
        HRESULT hr = rootFolder->GetNextSubFolder(&position, &folder);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
        subFolders.push_back(NameOf(folder.GetInterfacePtr()));
    }
    EXPECT_EQ((std::vector<std::wstring>{L"Parts", L"Empty"}), subFolders);

    ComPtr<IUnknown> object;
    ASSERT_EQ(S_OK, vault->GetObjectById(2, parts, &object));
    ComPtr<IVdxFolder> partsFolder(object);
    ASSERT_TRUE(partsFolder);
    std::vector<std::wstring> files;
    ASSERT_EQ(S_OK, partsFolder->GetFirstFilePosition(&position));
    while (position != 0) {
        ComPtr<IVdxFile> file;
        ASSERT_EQ(S_OK, partsFolder->GetNextFile(&position, &file));
        files.push_back(NameOf(file.GetInterfacePtr()));
    }
    EXPECT_EQ((std::vector<std::wstring>{L"Bracket.prt", L"Plate.prt"}), files);

    EXPECT_EQ(S_OK, rootFolder->GetFirstFilePosition(&position));
    EXPECT_EQ(0, position) << "the root holds no file";
    ComPtr<IVdxFile> none;
    position = 0;
    EXPECT_EQ(E_INVALIDARG, rootFolder->GetNextFile(&position, &none)) << "position 0 is the end";
    position = 5;
    EXPECT_EQ(E_INVALIDARG, partsFolder->GetNextFile(&position, &none));
}

TEST_F(VaultObjects, RootPathVersionNameAndTheSecondInterface) {
    _bstr_t path;
    ASSERT_EQ(S_OK, vault->GetRootFolderPath(path.GetAddress()));
    EXPECT_EQ(root, Text(path));
    long major = 0, minor = 0;
    ASSERT_EQ(S_OK, vault->GetVersion(&major, &minor));
    EXPECT_EQ(34, major);
    EXPECT_EQ(0, minor);
    client->Model().SetVersion(35, 2);
    ASSERT_EQ(S_OK, vault->GetVersion(&major, &minor));
    EXPECT_EQ(35, major);
    EXPECT_EQ(2, minor);

    ComPtr<IVdxVault> second(vault);
    ASSERT_TRUE(second) << "the vault offers IVdxVault";
    _bstr_t secondPath;
    ASSERT_EQ(S_OK, second->GetRootFolderPath(secondPath.GetAddress()));
    EXPECT_EQ(root, Text(secondPath));
    ComPtr<IUnknown> one(vault), two(second);
    EXPECT_EQ(one.GetInterfacePtr(), two.GetInterfacePtr()) << "one object behind both interfaces";
    ComPtr<IVdxVault5> back(second);
    EXPECT_TRUE(back);

    auto calls = client->Log().Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(L"IVdxVault5::GetRootFolderPath", calls.front().name);
    EXPECT_EQ(1u, client->Log().CallsTo(L"IVdxVault::GetRootFolderPath").size());
}

TEST_F(VaultObjects, ErrorNamesAndDescriptions) {
    struct Case {
        HRESULT code;
        const wchar_t* name;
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
        EXPECT_NE(L'\n', text.back()) << "no line end: " << text;
        if (!c.systemText) {
            EXPECT_EQ(L"Unknown error 0x8004FFF1", text);
        }
    }
}

TEST_F(VaultObjects, AFaultedCallAnswersItsHresultWithNullOutputsAndIsLogged) {
    _bstr_t path((root + L"\\Parts\\Bracket.prt").c_str());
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
    EXPECT_EQ(root + L"\\Parts\\Bracket.prt", calls[1].args);
    EXPECT_EQ(E_ACCESSDENIED, calls[1].result);
    EXPECT_EQ(S_OK, calls[2].result);

    client->Log().Fail(L"IVdxFile::GetCurrentVersion", E_FAIL);
    ComPtr<IUnknown> object;
    ASSERT_EQ(S_OK, vault->GetObjectById(1, bracket, &object));
    ComPtr<IVdxFile> file(object);
    long version = -1;
    EXPECT_EQ(E_FAIL, file->GetCurrentVersion(&version)) << "objects made by the vault share its faults";
    EXPECT_EQ(0, version);
}

TEST_F(VaultObjects, TheLogShowsEveryCallInOrder) {
    client->Log().Clear();
    ComPtr<IVdxFolder> rootFolder;
    ASSERT_EQ(S_OK, vault->GetRootFolder(&rootFolder));
    long position = 0;
    rootFolder->GetFirstSubFolderPosition(&position);
    ComPtr<IVdxFolder> folder;
    rootFolder->GetNextSubFolder(&position, &folder);
    ComPtr<IUnknown> missing;
    vault->GetObjectById(1, 99, &missing);
    auto calls = client->Log().Calls();
    ASSERT_EQ(4u, calls.size());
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

}  // namespace
}  // namespace standin
