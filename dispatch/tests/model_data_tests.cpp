/*
 * Checks the data that commands work on: variables with their type texts and stored record, the
 * context that walks a file selection, and the one-file element used for state changes. A context
 * keeps separate positions into the parallel lists of a FileSelection, moved together by
 * SetPositions or ResetPositions and read through the Current functions. Much of the testing is at
 * the edges, where a position must turn into kNoPosition and the accessors must give null or 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ActionData.h"
#include "Variable.h"
#include "model_bytes.h"

using modeltest::W;

namespace {

// Types without a wording give an empty text rather than an error: 0, 99 and 123 outside the
// range, and VarTypeNone inside it.
TEST(Variable, TypeTextsOfTheEditor) {
    struct Case {
        unsigned type;
        const wchar_t* text;
    };
    const Case cases[] = {
        {Variable::VarTypeStaticString, L"Static string"},
        {Variable::VarTypeCurrentFolderPath, L"Path to current folder"},
        {Variable::VarTypeRootFolderPath, L"Path to Tavorin root folder"},
        {Variable::VarTypeDatacardVariable, L"Variable value from selected file(s) datacard"},
        {Variable::VarTypeRuntimeVariable, L"Runtime variable"},
        {Variable::VarTypeCurrentConfig, L"Current configuration"},
        {Variable::VarTypeReuseSerialNumber, L"Reuse Serial Number"},
        {Variable::VarTypeNone, L""},
        {99, L""},
        {123, L""},
        {0, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(W(Variable::TypeText(c.type)), c.text) << "type " << c.type;
    int named = 0;
    // 100 to 122 is 23 types, and one without a text leaves 22. The count does not say which one
    // is empty; the VarTypeNone row above does, as that type is 119.
    for (unsigned type = 100; type <= 122; ++type) named += Variable::TypeText(type).IsEmpty() ? 0 : 1;
    EXPECT_EQ(named, 22) << "every type but 119 has a text";
}

// A variable whose type was never set is stored with 119 and comes back with its name, value and
// extra text intact.
TEST(Variable, RecordKeepsAnUntypedVariable) {
    Variable variable;
    EXPECT_EQ(variable.GetType(), unsigned{Variable::VarTypeNone});
    variable.SetName(L"Part");
    variable.SetValue(L"Number");
    variable.SetExtra(L"Default");

    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        variable.Serialize(out);
        // The archive buffers its output, so it must be closed before the length of the file is
        // taken.
        out.Close();
    }
    // 50 bytes in all: a text takes 4 bytes and 2 for each character, so 12 for "Part", 16 for
    // "Number" and 18 for "Default", plus 4 for the type.
    const std::vector<BYTE> expected =
        modeltest::Bytes().Text(L"Part").U32(119).Text(L"Number").Text(L"Default");
    EXPECT_EQ(file.GetLength(), expected.size());
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    Variable read;
    read.Serialize(in);
    EXPECT_EQ(W(read.GetName()), L"Part");
    EXPECT_EQ(read.GetType(), unsigned{Variable::VarTypeNone});
    EXPECT_EQ(W(read.GetValue()), L"Number");
    EXPECT_EQ(W(read.GetExtra()), L"Default");
}

// Each list is checked against its own length, so one position can run out while the others are
// still valid.
TEST(ActionData, PositionsStopAtTheEndOfEachList) {
    FileSelection files;
    files.Append(L"a.prt", 11, true, 1);
    files.Append(L"b.prt", 12, false, 2);
    // Leaves one flag for two files: position 0 is valid in every list, while position 1 gives
    // kNoPosition for the flag and still finds b.prt, 12 and 2 in the others.
    files.flags.pop_back();  // a shorter list than the others
    ActionData context;
    context.files = &files;

    context.ResetPositions();
    ASSERT_NE(context.CurrentName(), nullptr);
    EXPECT_EQ(W(*context.CurrentName()), L"a.prt");
    EXPECT_EQ(context.CurrentFileId(), 11);
    EXPECT_EQ(context.CurrentFolderEntry(), 1);
    EXPECT_EQ(context.flagPosition, 0u);

    context.SetPositions(1);
    EXPECT_EQ(W(*context.CurrentName()), L"b.prt");
    EXPECT_EQ(context.CurrentFileId(), 12);
    EXPECT_EQ(context.CurrentFolderEntry(), 2);
    EXPECT_EQ(context.flagPosition, kNoPosition);

    // One past the last file: the name is null and the ids are 0.
    context.SetPositions(2);
    EXPECT_EQ(context.CurrentName(), nullptr);
    EXPECT_EQ(context.CurrentFileId(), 0);
    EXPECT_EQ(context.CurrentFolderEntry(), 0);
    EXPECT_EQ(context.namePosition, kNoPosition);
}

TEST(ActionData, NewContextHasNoCurrentFile) {
    ActionData context;
    EXPECT_EQ(context.CurrentName(), nullptr);
    EXPECT_EQ(context.CurrentFileId(), 0);
    // With no selection attached, resetting must yield kNoPosition rather than position 0.
    context.ResetPositions();
    EXPECT_EQ(context.namePosition, kNoPosition);
    EXPECT_EQ(context.folderIdPosition, kNoPosition);
    EXPECT_FALSE(context.HasNextCommand());
    EXPECT_EQ(context.numberingCounter, 0);
    EXPECT_FALSE(context.beforeStateChange);
    EXPECT_TRUE(context.serialNumbers.empty());
}

TEST(StateActionData, HoldsOneFileAndAContextOverIt) {
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    };
    // The name is what follows the last backslash: the whole path if there is none, and empty if
    // the path ends in one.
    const Case cases[] = {
        {L"C:\\Vault\\Parts\\bolt.prt", L"bolt.prt"}, {L"bolt.prt", L"bolt.prt"}, {L"C:\\Vault\\", L""}};
    for (const Case& c : cases) {
        const HWND window = reinterpret_cast<HWND>(0x1234);
        StateActionData element(nullptr, window, c.path, 77, 5, 9);
        EXPECT_EQ(W(element.fullPath), c.path);
        EXPECT_EQ(W(element.fileName), c.name) << "path " << c.path;
        EXPECT_EQ(element.fileId, 77);
        EXPECT_EQ(element.folderId, 5);
        EXPECT_EQ(element.stateId, 9u);
        ASSERT_EQ(element.files.names.size(), 1u);
        EXPECT_EQ(element.files.fileIds, std::vector<long>{77});
        EXPECT_EQ(element.files.flags, std::vector<bool>{false});
        EXPECT_EQ(element.files.folderIds, std::vector<long>{5});

        const ActionData& context = element.context;
        // The context points at the element's own selection, so it must not be used after the
        // element is gone.
        EXPECT_EQ(context.files, &element.files);
        // Nobody called ResetPositions here; the constructor already leaves the context on its one
        // file.
        ASSERT_NE(context.CurrentName(), nullptr);
        EXPECT_EQ(W(*context.CurrentName()), c.name);
        EXPECT_EQ(context.CurrentFileId(), 77);
        EXPECT_EQ(context.flagPosition, 0u);
        EXPECT_EQ(context.parentWindow, window);
        EXPECT_EQ(context.currentFolderId, 5);
    }
}

}  // namespace
