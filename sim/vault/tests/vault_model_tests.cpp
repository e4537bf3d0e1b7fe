// The in-memory vault: seeding puts real folders and files under the root; lookups compare
// paths as Windows does.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "TempFolder.h"
#include "VaultErrors.h"
#include "VaultModel.h"

namespace standin {
namespace {

// Calls the vault model directly and checks its answers against the model and the real files on
// disk. The fixture creates the root folder, builds the model on it and seeds Projects with
// Drawing.txt, whose three versions hold the same content. Ids link the calls: one returned by an
// add is passed to later lookups and changes, and 0 means refused or not found. Many tests change
// the vault step by step, so later checks depend on earlier ones. This helper reads bytes
// unchanged and gives an empty string for a file it cannot open.
std::string OnDisk(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Brings a card value of whatever type to text for comparison. A missing value gives "(none)" and
// one that does not convert gives "(not text)", so neither is mistaken for an empty string.
std::wstring TextOf(const std::optional<_variant_t>& value) {
    if (!value) return L"(none)";
    _variant_t text;
    // The source parameter is not const, but the result goes into a separate variant, so the value
    // itself is not changed.
    if (FAILED(VariantChangeType(&text, const_cast<_variant_t*>(&*value), 0, VT_BSTR))) return L"(not text)";
    return V_BSTR(&text);
}

// The initializer of root reads temp, so temp must stay declared before it. The model is destroyed
// before the folder it works on.
struct VaultModelTest : ::testing::Test {
    TempFolder temp;
    // The root lies one level below the temporary folder, which gives the path test a real parent
    // that is outside the vault.
    std::wstring root = temp.path() + L"\\Vault";
    std::unique_ptr<VaultModel> model;
    long projects = 0, drawing = 0;

    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        model = std::make_unique<VaultModel>(root);
        projects = model->AddFolder(VaultModel::kRootFolderId, L"Projects");
        // The 3 is the number of versions to seed. Versions 1 to 3 all get "content", and version
        // 3 is the latest.
        drawing = model->AddFile(projects, L"Drawing.txt", 3, "content");
        ASSERT_NE(0, projects);
        ASSERT_NE(0, drawing);
    }
};

TEST_F(VaultModelTest, SeedingWritesFoldersAndFilesUnderTheRoot) {
    auto folder = model->Folder(projects);
    ASSERT_TRUE(folder);
    EXPECT_EQ(root + L"\\Projects", folder->localPath);
    EXPECT_EQ(VaultModel::kRootFolderId, folder->parentId);
    EXPECT_EQ(std::vector<long>{drawing}, folder->fileIds);
    auto file = model->File(drawing);
    ASSERT_TRUE(file);
    EXPECT_EQ(root + L"\\Projects\\Drawing.txt", file->localPath);
    EXPECT_EQ(3, file->version);
    EXPECT_EQ(projects, file->folderId);
    std::ifstream on_disk(std::filesystem::path(file->localPath));
    std::stringstream text;
    text << on_disk.rdbuf();
    EXPECT_EQ("content", text.str());
    // The root lists its direct subfolder only, and the parentId check above covers the same link
    // from the other side.
    EXPECT_EQ(std::vector<long>{projects}, model->Folder(VaultModel::kRootFolderId)->subFolderIds);
}

// An id is looked up by kind: the id of a file finds no folder and the reverse, and neither 0 nor
// a negative id finds anything.
TEST_F(VaultModelTest, FileAndFolderIdsAreApart) {
    EXPECT_FALSE(model->Folder(drawing)) << "a file id names no folder";
    EXPECT_FALSE(model->File(projects)) << "a folder id names no file";
    EXPECT_FALSE(model->Folder(0));
    EXPECT_FALSE(model->File(-1));
}

TEST_F(VaultModelTest, SeedingRefusesBadNamesAndParents) {
    // An empty name, a separator, "." or ".." would not name a new direct child of the parent.
    for (const wchar_t* name : {L"", L"a\\b", L"a/b", L".", L".."}) {
        EXPECT_EQ(0, model->AddFolder(VaultModel::kRootFolderId, name)) << name;
        EXPECT_EQ(0, model->AddFile(VaultModel::kRootFolderId, name)) << name;
    }
    EXPECT_EQ(0, model->AddFile(projects, L"DRAWING.txt")) << "a name is taken whatever its case";
    EXPECT_EQ(0, model->AddFolder(projects, L"drawing.txt")) << "by a file or a folder";
    EXPECT_EQ(0, model->AddFolder(VaultModel::kRootFolderId, L"Projects"));
    EXPECT_EQ(0, model->AddFolder(99, L"x"));
    // A file cannot be a parent, although its id is a valid one.
    EXPECT_EQ(0, model->AddFile(drawing, L"x"));
}

// Lookups ignore case, accept forward slashes, resolve ".." and drop trailing backslashes. Ids are
// 0 where nothing matches.
TEST_F(VaultModelTest, PathsCompareAsWindowsCompares) {
    struct Case {
        std::wstring path;
        long file;
        // Being inside depends on the path alone, so Missing.txt counts as inside with both ids 0.
        // The match must end at a separator: "Vault2" starts with "Vault" but lies outside.
        long folder;
        bool inside;
    } cases[] = {
        {root + L"\\Projects\\Drawing.txt", drawing, 0, true},
        {root + L"\\PROJECTS\\drawing.TXT", drawing, 0, true},
        {root + L"/Projects/Drawing.txt", drawing, 0, true},
        {root + L"\\Other\\..\\Projects\\Drawing.txt", drawing, 0, true},
        {root + L"\\Projects", 0, projects, true},
        {root + L"\\Projects\\\\", 0, projects, true},
        {root, 0, VaultModel::kRootFolderId, true},
        {root + L"\\", 0, VaultModel::kRootFolderId, true},
        {root + L"\\Projects\\Missing.txt", 0, 0, true},
        {root + L"2\\Projects\\Drawing.txt", 0, 0, false},  // a sibling sharing the root's prefix
        {temp.path(), 0, 0, false},
        {L"", 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.file, model->FileIdAt(c.path)) << c.path;
        EXPECT_EQ(c.folder, model->FolderIdAt(c.path)) << c.path;
        EXPECT_EQ(c.inside, model->IsInsideRoot(c.path)) << c.path;
    }
}

// A renamed or moved file is found at its new path only, in any case, and its old name is free.
TEST_F(VaultModelTest, RenamedAndMovedFilesAreFoundWhereTheyAreNow) {
    const long other = model->AddFolder(VaultModel::kRootFolderId, L"Other");
    ASSERT_EQ(S_OK, model->RenameFile(drawing, L"Plan.txt"));
    EXPECT_EQ(drawing, model->FileIdAt(root + L"\\projects\\PLAN.txt"));
    EXPECT_EQ(0, model->FileIdAt(root + L"\\Projects\\Drawing.txt"));
    // The move keeps the name given by the rename, so the file is now Other\Plan.txt and both
    // earlier paths find nothing.
    ASSERT_EQ(S_OK, model->MoveFileToFolder(drawing, other));
    EXPECT_EQ(drawing, model->FileIdAt(root + L"\\Other\\Plan.txt"));
    EXPECT_EQ(0, model->FileIdAt(root + L"\\Projects\\Plan.txt"));
    EXPECT_NE(0, model->AddFile(projects, L"plan.TXT")) << "the name left with the file";
    EXPECT_EQ(0, model->AddFile(other, L"PLAN.txt")) << "the name is taken where the file is now";
}

// Follows one file through its versions: seeded at 3, raised to 4, local copy removed, version 2
// fetched, then edited and checked in as 5.
TEST_F(VaultModelTest, VersionsKeepTheirContentAndCommentsAndTheLocalCopyItsVersion) {
    EXPECT_EQ(3, model->LatestVersion(drawing));
    EXPECT_EQ(3, model->LocalVersion(drawing));
    // There is one comment per version, and seeded versions have empty ones.
    EXPECT_EQ((std::vector<std::wstring>{L"", L"", L""}), model->CheckInComments(drawing));
    EXPECT_EQ("content", model->VersionContent(drawing, 1).value_or("(none)"));

    // Adding a version returns its number and also refreshes the local copy, so the latest and the
    // local version are both 4.
    EXPECT_EQ(4, model->AddVersion(drawing, "fourth"));
    EXPECT_EQ(4, model->File(drawing)->version);
    EXPECT_EQ(4, model->LocalVersion(drawing));
    EXPECT_EQ("fourth", OnDisk(model->File(drawing)->localPath));

    model->RemoveLocalCopy(drawing);
    // Local version 0 means there is no local copy; the file stays in the vault with its versions.
    EXPECT_EQ(0, model->LocalVersion(drawing));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(model->File(drawing)->localPath.c_str()));
    // Fetching an older version sets the local version to 2 and leaves the latest at 4.
    HRESULT hr = model->WriteLocalCopy(drawing, 2);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(2, model->LocalVersion(drawing));
    EXPECT_EQ("content", OnDisk(model->File(drawing)->localPath));

    // The check-out has to be in the model's own user and computer name, or the CheckIn below
    // would be refused as held by another.
    ASSERT_TRUE(model->CheckOutFile(drawing, model->UserName(), model->ComputerName()));
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // CheckIn reads the file.
    std::ofstream(std::filesystem::path(model->File(drawing)->localPath), std::ios::binary) << "edited";
    hr = model->CheckIn(drawing, L"fixed");
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    // The new number follows the latest version, 4, and not the local copy, which came from
    // version 2.
    EXPECT_EQ(5, model->LatestVersion(drawing));
    // Version 0 stands for the latest, here 5.
    EXPECT_EQ("edited", model->VersionContent(drawing, 0).value_or("(none)"));
    EXPECT_EQ(L"fixed", model->CheckInComments(drawing).back());
    EXPECT_FALSE(model->IsCheckedOut(drawing));

    EXPECT_EQ(0, model->AddVersion(99, "x"));
    EXPECT_EQ(0, model->LatestVersion(99));
    // 6 is one past the latest version, so there is nothing to write.
    EXPECT_EQ(kNotFound, model->WriteLocalCopy(drawing, 6));
}

// Card values are kept per version, variable and configuration. Variable ids count up from 1 in
// the order of adding.
TEST_F(VaultModelTest, CardValuesByVersionAndConfiguration) {
    EXPECT_EQ(1, model->AddVariable(L"Description"));
    EXPECT_EQ(2, model->AddVariable(L"Weight", 3));
    EXPECT_EQ(1, model->AddVariable(L"Description", 2)) << "a known name keeps its id";
    EXPECT_EQ(3, model->Variable(2)->type);
    EXPECT_FALSE(model->VariableId(L"description")) << "names compare exactly";
    // Set on version 2 alone. Version 3 already exists and does not pick it up, as the third row
    // of the table shows.
    model->SetCardValue(drawing, 2, L"Description", L"@", _variant_t(L"two"));
    // Version 0 writes to the latest, which is 3, and the value belongs to configuration Large
    // only.
    model->SetCardValue(drawing, 0, L"Description", L"Large", _variant_t(L"big"));
    // An empty configuration means the same as "@": this value is read back below under "@", and
    // the one stored under "@" is read back under "".
    model->SetCardValue(drawing, 0, L"Material", L"", _variant_t(L"Steel"));
    EXPECT_EQ(3, model->VariableId(L"Material").value_or(0)) << "an unknown variable is added";

    struct Case {
        long version;
        const wchar_t* variable;
        const wchar_t* configuration;
        const wchar_t* expected;
    } cases[] = {
        {2, L"Description", L"@", L"two"},    {2, L"Description", L"", L"two"},
        {3, L"Description", L"@", L"(none)"}, {0, L"Description", L"Large", L"big"},
        {0, L"Material", L"@", L"Steel"},     {1, L"Description", L"@", L"(none)"},
        {0, L"Unknown", L"@", L"(none)"},     {9, L"Description", L"@", L"(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TextOf(model->CardValue(drawing, c.version, c.variable, c.configuration)))
            << "version " << c.version << " " << c.variable << " in " << c.configuration;
    // Version 3 holds Description (1), through its Large value, and Material (3). Weight (2) has
    // no value and is left out.
    EXPECT_EQ((std::vector<long>{1, 3}), model->VariablesWithValues(drawing, 3));

    // Version 4 starts with the values of version 3, so "big" is found there without being set
    // again.
    model->AddVersion(drawing);
    EXPECT_EQ(L"big", TextOf(model->CardValue(drawing, 4, L"Description", L"Large")))
        << "a new version keeps them";
}

// A new version takes over the workflow state and the references of the one before, but not its
// revision.
TEST_F(VaultModelTest, RevisionsStatesAndReferencesPerVersion) {
    long part = model->AddFile(projects, L"Part.prt", 2);
    // Only version 2 gets a revision. Version 3 has none, so LatestRevision goes back to 2 and
    // finds "A".
    model->SetRevision(drawing, 2, L"A");
    model->SetWorkflowState(drawing, 0, L"Approved");
    // The references go on version 3, the latest, so version 1 still has none.
    model->SetReferences(drawing, 0, {part, 9999});
    EXPECT_EQ(L"A", model->Revision(drawing, 2));
    EXPECT_EQ(L"", model->Revision(drawing, 3));
    EXPECT_EQ(L"A", model->LatestRevision(drawing)) << "the newest version that has one";
    EXPECT_EQ(L"Approved", model->WorkflowState(drawing, 3));
    EXPECT_EQ(L"", model->WorkflowState(drawing, 2));
    EXPECT_EQ(std::vector<long>{part}, model->References(drawing)) << "an unknown id is left out";
    EXPECT_TRUE(model->References(drawing, 1).empty());

    // Part.prt goes from version 2 to 3 before the drawing gets its next version. The reference
    // carried over must still say 2.
    model->AddVersion(part);
    long next = model->AddVersion(drawing);
    EXPECT_EQ(L"", model->Revision(drawing, next)) << "a new version has no revision of its own";
    EXPECT_EQ(L"A", model->LatestRevision(drawing));
    EXPECT_EQ(L"Approved", model->WorkflowState(drawing, next));
    auto references = model->ReferencedVersions(drawing, next);
    ASSERT_EQ(1u, references.size());
    EXPECT_EQ(part, references[0].fileId);
    EXPECT_EQ(2, references[0].version) << "the version that was latest when the reference was made";
    // Version 0 would mean the latest, now 3, but the part is already referenced, so the call
    // succeeds and the entry stays at 2.
    EXPECT_EQ(S_OK, model->AddReferences(drawing, {{part, 0}}));
    EXPECT_EQ(2, model->ReferencedVersions(drawing)[0].version) << "a known reference stays as it is";
    // Unlike SetReferences, which drops an unknown id, AddReferences reports it.
    EXPECT_EQ(kNotFound, model->AddReferences(drawing, {{9999, 0}}));
}

TEST_F(VaultModelTest, ACheckOutBelongsToOneUserOnOneComputer) {
    EXPECT_EQ(L"Admin", model->UserName());
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
    // On input the length is the buffer size including the terminator; the call fails if the name
    // does not fit.
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(computer, &length));
    EXPECT_EQ(computer, model->ComputerName());

    EXPECT_FALSE(model->IsCheckedOut(drawing));
    // The rows run in order against one file. The first takes the check-out, and the others
    // succeed only if both user and computer match it, case ignored.
    struct Case {
        const wchar_t* user;
        const wchar_t* computer;
        bool granted;
    } cases[] = {{L"Admin", L"PC1", true},
                 {L"admin", L"pc1", true},
                 {L"Admin", L"PC2", false},
                 {L"Other", L"PC1", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.granted, model->CheckOutFile(drawing, c.user, c.computer))
            << c.user << " on " << c.computer;
    EXPECT_TRUE(model->IsCheckedOut(drawing));
    // Granting it again as "pc1" did not replace the spelling recorded first.
    EXPECT_EQ(L"PC1", model->CheckedOutComputer(drawing));
    EXPECT_EQ(kVdxCheckedOutByOther, model->CheckIn(drawing, L"")) << "the client's computer is not PC1";
    EXPECT_FALSE(model->CheckOutFile(99, L"Admin", L"PC1"));
}

TEST_F(VaultModelTest, DeniedPathsAndFilesRemovedFromTheVault) {
    const std::wstring path = root + L"\\Projects\\Drawing.txt";
    model->DenyPermission(path);
    EXPECT_TRUE(model->IsDenied(root + L"\\PROJECTS\\drawing.txt"));
    // Denying a file does not reach up to the folder that holds it.
    EXPECT_FALSE(model->IsDenied(root + L"\\Projects"));
    long other = model->AddFolder(VaultModel::kRootFolderId, L"Other");
    // The trailing backslash is ignored: the folder is denied together with what lies below it.
    model->DenyPermission(root + L"\\Other\\");
    EXPECT_TRUE(model->IsDenied(root + L"\\Other\\Below\\File.txt")) << "everything below a denied folder";
    // OtherFile.txt shares the letters "Other" but is not below that folder, so the prefix must
    // end at a separator.
    EXPECT_FALSE(model->IsDenied(root + L"\\OtherFile.txt"));

    EXPECT_TRUE(model->RemoveFileFromVault(drawing));
    // A second removal finds nothing and returns false.
    EXPECT_FALSE(model->RemoveFileFromVault(drawing));
    EXPECT_FALSE(model->File(drawing));
    EXPECT_EQ(0, model->FileIdAt(path));
    EXPECT_TRUE(model->FileIds(projects).empty());
    EXPECT_EQ("content", OnDisk(path)) << "the local copy stays";
    long again = model->AddFile(projects, L"Drawing.txt");
    EXPECT_NE(0, again) << "the name is free again";
    // The id of the removed file is not given to the new one, so an old id cannot come to mean a
    // different file.
    EXPECT_NE(drawing, again);
    EXPECT_EQ((std::vector<long>{VaultModel::kRootFolderId, projects, other}), model->FolderIds());
}

// The trailing backslash is dropped once, on construction, so paths built from the root do not get
// a double separator.
TEST(VaultModelRoot, KeepsTheRootWithoutTrailingBackslash) {
    TempFolder temp;
    VaultModel model(temp.path() + L"\\");
    EXPECT_EQ(temp.path(), model.RootPath());
    EXPECT_EQ(temp.path(), model.Folder(VaultModel::kRootFolderId)->localPath);
}

}  // namespace
}  // namespace standin
