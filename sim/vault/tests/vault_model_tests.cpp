// The in-memory vault: seeding puts real folders and files under the root; lookups compare
// paths as Windows does.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "TempFolder.h"
#include "VaultModel.h"

namespace standin {
namespace {

struct VaultModelTest : ::testing::Test {
    TempFolder temp;
    std::wstring root = temp.path() + L"\\Vault";
    std::unique_ptr<VaultModel> model;
    long projects = 0, drawing = 0;

    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        model = std::make_unique<VaultModel>(root);
        projects = model->AddFolder(VaultModel::kRootFolderId, L"Projects");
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
    EXPECT_EQ(std::vector<long>{projects}, model->Folder(VaultModel::kRootFolderId)->subFolderIds);
}

TEST_F(VaultModelTest, FileAndFolderIdsAreApart) {
    EXPECT_FALSE(model->Folder(drawing)) << "a file id names no folder";
    EXPECT_FALSE(model->File(projects)) << "a folder id names no file";
    EXPECT_FALSE(model->Folder(0));
    EXPECT_FALSE(model->File(-1));
}

TEST_F(VaultModelTest, SeedingRefusesBadNamesAndParents) {
    for (const wchar_t* name : {L"", L"a\\b", L"a/b", L".", L".."}) {
        EXPECT_EQ(0, model->AddFolder(VaultModel::kRootFolderId, name)) << name;
        EXPECT_EQ(0, model->AddFile(VaultModel::kRootFolderId, name)) << name;
    }
    EXPECT_EQ(0, model->AddFile(projects, L"DRAWING.txt")) << "a name is taken whatever its case";
    EXPECT_EQ(0, model->AddFolder(projects, L"drawing.txt")) << "by a file or a folder";
    EXPECT_EQ(0, model->AddFolder(VaultModel::kRootFolderId, L"Projects"));
    EXPECT_EQ(0, model->AddFolder(99, L"x"));
    EXPECT_EQ(0, model->AddFile(drawing, L"x"));
}

TEST_F(VaultModelTest, PathsCompareAsWindowsCompares) {
    struct Case {
        std::wstring path;
        long file;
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

TEST(VaultModelRoot, KeepsTheRootWithoutTrailingBackslash) {
    TempFolder temp;
    VaultModel model(temp.path() + L"\\");
    EXPECT_EQ(temp.path(), model.RootPath());
    EXPECT_EQ(temp.path(), model.Folder(VaultModel::kRootFolderId)->localPath);
}

}  // namespace
}  // namespace standin
