/*
 * Exercises writing actions to a file and reading them back, including files of an older version
 * and files that must be refused. WriteActionFile and ReadActionFile do the work under test;
 * WriteArchiveFile and WriteBytes make files that WriteActionFile would not produce, and FileBytes
 * shows the exact bytes on disk. The fixture's temporary folder holds the files of a test. The
 * read tests put an action into the list first where it matters, to show that a good file is
 * appended and a bad one leaves the list alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ActionFile.h"
#include "File.h"
#include "TempFolder.h"
#include "storage_fixtures.h"

namespace {

using namespace storage_test;

// Binary mode keeps line-end translation from altering the bytes. A file that cannot be opened
// gives an empty vector.
std::vector<BYTE> FileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::wstring& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes a file through the class library's archive.
void WriteArchiveFile(const std::wstring& path, const std::function<void(CArchive&)>& write) {
    // modeCreate empties an existing file, so a path can be reused. The archive buffers what it is
    // given, so it is closed, and thereby flushed, while the file is still open.
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive archive(&file, CArchive::store);
    write(archive);
    archive.Close();
}

class ActionFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder.created()); }
    std::wstring PathOf(const wchar_t* name) const { return folder.path() + L"\\" + name; }

    standin::TempFolder folder;
};

TEST_F(ActionFileTest, WrittenActionsReadBackMarkedModified) {
    ActionList actions;
    actions.push_back(MakeAction(120, L"Publish"));
    actions.push_back(MakeAction(104, L"Archive"));
    // A record holds these two fields from version 3 on, so getting them back shows that the
    // current layout was both written and read.
    actions.back()->addPathCondition = L"C:\\Vault\\Incoming";
    actions.back()->addAfter = false;
    const std::wstring path = PathOf(L"two.acn");

    const ActionFileResult written = WriteActionFile(path.c_str(), Pointers(actions));
    ASSERT_TRUE(written.Ok()) << static_cast<int>(written.status) << " " << written.message.GetString();

    const std::vector<BYTE> bytes = FileBytes(path);
    // The header text in the archive's UTF-16 form (20 characters), then 3402 and the count.
    const std::vector<BYTE> head = {0xFF, 0xFE, 0xFF, 20, 'T', 0, 'a', 0};
    // The string takes 4 bytes of prefix (the marker FF FE FF and the length 20) and 40 bytes of
    // text. The version therefore lies at 44 to 47, where 4A 0D is 0x0D4A or 3402, and the count
    // at 48 to 51. The size is asserted first because the iterators below would otherwise run past
    // the end.
    ASSERT_GT(bytes.size(), 4u + 40 + 8);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 8), head);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 44, bytes.begin() + 52),
              (std::vector<BYTE>{0x4A, 0x0D, 0, 0, 2, 0, 0, 0}));

    ActionList read;
    read.push_back(MakeAction(101, L"Already there"));
    const ActionFileResult result = ReadActionFile(path.c_str(), read);
    ASSERT_TRUE(result.Ok()) << static_cast<int>(result.status) << " " << result.message.GetString();
    EXPECT_EQ(Describe(read), L"101:Already there 120:Publish 104:Archive");
    auto archive = std::next(read.begin(), 2);
    EXPECT_TRUE((*archive)->modified);
    EXPECT_TRUE((*std::next(read.begin()))->modified);
    EXPECT_EQ((*archive)->addPathCondition, L"C:\\Vault\\Incoming");
    EXPECT_FALSE((*archive)->addAfter);
    EXPECT_EQ((*archive)->GetMenuText(), L"Tools\\Archive");
}

TEST_F(ActionFileTest, VersionTwoFileReadsWithTheVersionTwoFields) {
    const std::wstring path = PathOf(L"v2.acn");
    WriteArchiveFile(path, [](CArchive& archive) {
        archive << CString(kActionFileHeader) << unsigned{2} << unsigned{1};
        // The after flags are stored as 2 to tell a test for 1 from a test for non-zero.
        WriteOldRecord(archive, 2, 130, L"Old one", 2);
    });

    ActionList read;
    const ActionFileResult result = ReadActionFile(path.c_str(), read);
    ASSERT_TRUE(result.Ok()) << static_cast<int>(result.status) << " " << result.message.GetString();
    ASSERT_EQ(Describe(read), L"130:Old one");
    const Action& action = *read.front();
    EXPECT_FALSE(action.stateAfter) << "a stored 2 is not 1";
    EXPECT_FALSE(action.lockAfter);
    EXPECT_TRUE(action.addAfter) << "not in a version-2 record";
    EXPECT_TRUE(action.addPathCondition.IsEmpty());
    // These values follow the place where later versions store the add path. Had the reader
    // expected that path in a version 2 record, they would come out wrong.
    EXPECT_EQ(action.stateId, 7u);
    EXPECT_EQ(action.lockKind, Action::LockKindCheckIn);
}

// Reading is all or nothing: two of the cases have a sound first record before the damage, and
// even that one must not reach the list.
TEST_F(ActionFileTest, FilesThatCannotBeReadWholeReadNothing) {
    ActionList two;
    two.push_back(MakeAction(120, L"Publish"));
    two.push_back(MakeAction(121, L"Archive"));
    const std::wstring good = PathOf(L"good.acn");
    ASSERT_TRUE(WriteActionFile(good.c_str(), Pointers(two)).Ok());
    const std::vector<BYTE> goodBytes = FileBytes(good);

    struct Case {
        const char* name;
        std::function<void(const std::wstring&)> make;
    };
    // The file with the altered header holds a count of 0, so nothing but the header can be the
    // reason to refuse it.
    const Case cases[] = {
        {"header differing in case",
         [](const std::wstring& path) {
             WriteArchiveFile(path, [](CArchive& archive) {
                 archive << CString(L"Tavorin Omvar action") << unsigned{3402} << unsigned{0};
             });
         }},
        {"truncated in the second record",
         [&](const std::wstring& path) {
             WriteBytes(path, std::vector<BYTE>(goodBytes.begin(), goodBytes.end() - 10));
         }},
        {"unknown command type",
         [](const std::wstring& path) {
             WriteArchiveFile(path, [](CArchive& archive) {
                 archive << CString(kActionFileHeader) << unsigned{3402} << unsigned{2};
                 WriteOldRecord(archive, 3402, 120, L"Fine");
                 WriteOldRecord(archive, 3402, 121, L"Bad", 1, 26);
             });
         }},
        {"empty file", [](const std::wstring& path) { WriteBytes(path, {}); }},
        {"not an archive",
         [](const std::wstring& path) {
             WriteBytes(path, {'<', '?', 'x', 'm', 'l'});
         }},
    };
    for (const Case& c : cases) {
        // The cases share one path, which works because both writing helpers replace what the file
        // held before.
        const std::wstring path = PathOf(L"bad.acn");
        c.make(path);
        ActionList read;
        read.push_back(MakeAction(101, L"Already there"));
        const ActionFileResult result = ReadActionFile(path.c_str(), read);
        EXPECT_EQ(result.status, ActionFileStatus::NotActionFile)
            << c.name << ": " << result.message.GetString();
        EXPECT_EQ(result.message, L"This file is not a valid Tavorin Action file") << c.name;
        EXPECT_EQ(Describe(read), L"101:Already there") << c.name;
    }
}

TEST_F(ActionFileTest, FilesThatCannotBeOpenedOrCreatedSayWhy) {
    const std::wstring missing = PathOf(L"missing.acn");
    ActionList read;
    const ActionFileResult opened = ReadActionFile(missing.c_str(), read);
    EXPECT_EQ(opened.status, ActionFileStatus::CannotOpen) << opened.message.GetString();
    // A position of 0 means that the message begins with the path. The length check then asks for
    // more than two further characters, so that a bare separator after the path is not enough.
    EXPECT_EQ(opened.message.Find(missing.c_str()), 0) << opened.message.GetString();
    EXPECT_GT(opened.message.GetLength(), static_cast<int>(missing.size()) + 2) << opened.message.GetString();
    EXPECT_TRUE(read.empty());

    const std::wstring noFolder = PathOf(L"no such folder\\out.acn");
    // An empty list is enough here, since the folder is missing and the file cannot be created at
    // all.
    const ActionFileResult created = WriteActionFile(noFolder.c_str(), {});
    EXPECT_EQ(created.status, ActionFileStatus::CannotCreate) << created.message.GetString();
    EXPECT_EQ(created.message.Find(noFolder.c_str()), 0) << created.message.GetString();
}

}  // namespace
