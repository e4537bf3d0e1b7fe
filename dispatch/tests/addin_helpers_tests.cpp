// The add-in's helpers on their own: the menu order, the folder walk and the folder lookup of a
// path, against the vault stand-in.
#include <gtest/gtest.h>

#include "addin_fixture.h"

namespace addintest {
namespace {

using standin::VaultModel;

std::vector<std::wstring> MenuTexts(const ActionList& actions) {
    std::vector<std::wstring> texts;
    for (const auto& action : actions) texts.push_back(action->GetMenuText().GetString());
    return texts;
}

// Ids count up from 102 in the order given, so after a sort an id still tells where its action
// started.
ActionList ActionsWithMenus(std::initializer_list<const wchar_t*> texts) {
    ActionList actions;
    int id = 102;
    for (const wchar_t* text : texts) actions.push_back(NewAction(id++, Action::ActivationMenuCommand, text));
    return actions;
}

// Entries with a submenu come before plain ones, and case is ignored. In the first row Y precedes
// X because submenus descend, but within X "x\b" precedes "X\z" because entries ascend; the plain
// texts B and a follow, descending.
TEST(MenuOrder, SubmenusFirstDescendingWithTheirEntriesAscending) {
    const struct {
        std::initializer_list<const wchar_t*> in;
        std::vector<std::wstring> out;
    } cases[] = {
        {{L"B", L"a", L"X\\z", L"x\\b", L"Y\\c"}, {L"Y\\c", L"x\\b", L"X\\z", L"B", L"a"}},
        {{L"a", L"c", L"B"}, {L"c", L"B", L"a"}},
        // A first part that begins another one: the backslash decides, as in the whole texts
        // ("\" sorts before "s").
        {{L"Tool\\b", L"Tools\\a", L"Tool\\a"}, {L"Tools\\a", L"Tool\\a", L"Tool\\b"}},
        {{L"m\\n\\o", L"m\\a", L"plain"}, {L"m\\a", L"m\\n\\o", L"plain"}},
    };
    for (const auto& c : cases) {
        ActionList actions = ActionsWithMenus(c.in);
        COmvarAddIn::SortMenu(actions);
        EXPECT_EQ(c.out, MenuTexts(actions)) << Joined(MenuTexts(actions));
    }
}

// "Same", "same" and "SAME" have ids 102, 104 and 105 and compare equal, so they must stay in that
// order; "b", with 103, comes last because plain texts descend. An unstable sort could swap the
// equal ones.
TEST(MenuOrder, EqualTextsKeepTheirOrder) {
    ActionList actions = ActionsWithMenus({L"Same", L"b", L"same", L"SAME"});
    COmvarAddIn::SortMenu(actions);
    std::vector<int> ids;
    for (const auto& action : actions) ids.push_back(action->GetId());
    EXPECT_EQ((std::vector<int>{102, 104, 105, 103}), ids);
}

// The comparator is a strict weak ordering: irreflexive, asymmetric, and its incomparability
// and order transitive, over texts of every kind.
TEST(MenuOrder, TheComparisonIsAStrictWeakOrdering) {
    // Mixes the cases where a comparison by parts easily contradicts itself: an empty text, a lone
    // backslash, an empty entry, pairs differing only in case, and first parts that begin one
    // another. The underscore lies between upper and lower case letters in character order, so it
    // would expose uneven case folding.
    ActionList actions = ActionsWithMenus({L"", L"a", L"A", L"b", L"\\", L"\\x", L"a\\", L"a\\b", L"A\\B",
                                           L"a\\c", L"ab\\a", L"a b\\z", L"b\\a", L"_\\a", L"Z\\a"});
    // Borrowed pointers; the list above owns the actions and must outlive them.
    std::vector<const Action*> all;
    for (const auto& action : actions) all.push_back(action.get());
    auto less = [](const Action* a, const Action* b) { return COmvarAddIn::CompareMenuText(a, b); };
    auto text = [](const Action* a) { return Narrow(a->GetMenuText().GetString()); };
    for (const Action* a : all) {
        // The standard sort algorithms have undefined behaviour with a comparator that breaks
        // these rules, so each is checked over every triple of texts.
        EXPECT_FALSE(less(a, a)) << text(a);
        for (const Action* b : all) {
            EXPECT_FALSE(less(a, b) && less(b, a)) << text(a) << " / " << text(b);
            for (const Action* c : all) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << text(a) << " < " << text(b) << " < " << text(c);
                }
                // Neither before the other counts as equal, as with "a" and "A". This relation has
                // to be transitive too, or groups of equal texts would not be well defined.
                const bool abEqual = !less(a, b) && !less(b, a);
                const bool bcEqual = !less(b, c) && !less(c, b);
                if (abEqual && bcEqual) {
                    EXPECT_TRUE(!less(a, c) && !less(c, a)) << text(a) << " ~ " << text(c);
                }
            }
        }
    }
}

class Helpers : public AddInTest {};

TEST_F(Helpers, CollectFolderFilesWalksTheTreeWithFlagsFalse) {
    const long parts = Model().AddFolder(VaultModel::kRootFolderId, L"Parts");
    const long sub = Model().AddFolder(parts, L"Sub");
    const long empty = Model().AddFolder(parts, L"Empty");
    const long deep = Model().AddFolder(sub, L"Deep");
    const long a = Model().AddFile(parts, L"A.prt");
    const long b = Model().AddFile(sub, L"B.asm");
    const long c = Model().AddFile(deep, L"C.drw");
    const long d = Model().AddFile(parts, L"D.prt");
    ASSERT_TRUE(parts && sub && empty && deep && a && b && c && d);

    FileSelection files;
    files.Append(L"Earlier.prt", 5, true, 9);  // what is there stays
    COmvarAddIn::CollectFolderFiles(vault_, parts, files);
    std::vector<std::wstring> names;
    for (const CString& name : files.names) names.push_back(name.GetString());
    EXPECT_EQ((std::vector<std::wstring>{L"Earlier.prt", L"A.prt", L"D.prt", L"B.asm", L"C.drw"}), names)
        << Joined(names);
    // The four lists run in parallel: the same index in names, fileIds, folderIds and flags
    // describes one file, so they must grow together.
    EXPECT_EQ((std::vector<long>{5, a, d, b, c}), files.fileIds);
    EXPECT_EQ((std::vector<long>{9, parts, parts, sub, deep}), files.folderIds);
    EXPECT_EQ((std::vector<bool>{true, false, false, false, false}), files.flags);
}

// A failure ends only the loop it occurs in, and what was collected so far stays. When the second
// GetNextFile fails, B.prt is lost but the walk still goes down to C.prt; when GetNextSubFolder
// fails, both files of Parts remain and C.prt is lost.
TEST_F(Helpers, CollectFolderFilesStopsAtFailures) {
    const long parts = Model().AddFolder(VaultModel::kRootFolderId, L"Parts");
    const long sub = Model().AddFolder(parts, L"Sub");
    ASSERT_TRUE(Model().AddFile(parts, L"A.prt") && Model().AddFile(parts, L"B.prt") &&
                Model().AddFile(sub, L"C.prt"));
    const struct {
        const wchar_t* call;
        int nth;
        std::vector<std::wstring> names;
    } cases[] = {
        {L"IVdxVault5::GetObjectById", 1, {}},
        {L"IVdxFolder::GetNextFile", 2, {L"A.prt", L"C.prt"}},
        {L"IVdxFolder::GetNextSubFolder", 1, {L"A.prt", L"B.prt"}},
    };
    for (const auto& c : cases) {
        Log().ClearFaults();
        Log().Fail(c.call, E_FAIL, c.nth);
        FileSelection files;
        COmvarAddIn::CollectFolderFiles(vault_, parts, files);
        std::vector<std::wstring> names;
        for (const CString& name : files.names) names.push_back(name.GetString());
        EXPECT_EQ(c.names, names) << Narrow(c.call) << ": " << Joined(names);
    }
    FileSelection none;
    // An id that was given to no folder here collects nothing.
    COmvarAddIn::CollectFolderFiles(vault_, 4711, none);
    EXPECT_TRUE(none.names.empty());
}

// Only the part before the last backslash is looked up: Bracket.prt is never added to the vault,
// yet the first case finds Parts. Zero stands for every kind of failure, so a caller cannot tell
// them apart.
TEST_F(Helpers, FolderIdOfAPathIsItsFoldersOrZero) {
    const long parts = Model().AddFolder(VaultModel::kRootFolderId, L"Parts");
    ASSERT_NE(0, parts);
    const std::wstring partsPath = Model().Folder(parts)->localPath;
    const struct {
        const char* label;
        std::wstring path;
        const wchar_t* faultedCall;
        long expected;
    } cases[] = {
        {"a file of the folder", partsPath + L"\\Bracket.prt", nullptr, parts},
        {"a path outside the vault", L"C:\\Elsewhere\\Bracket.prt", nullptr, 0},
        {"no backslash", L"Bracket.prt", nullptr, 0},
        {"the lookup fails", partsPath + L"\\Bracket.prt", L"IVdxVault5::GetFolderFromPath", 0},
        {"the id cannot be read", partsPath + L"\\Bracket.prt", L"IVdxFolder::GetId", 0},
    };
    for (const auto& c : cases) {
        Log().ClearFaults();
        if (c.faultedCall) Log().Fail(c.faultedCall, E_FAIL);
        EXPECT_EQ(c.expected, COmvarAddIn::GetFolderIdOfPath(vault_, c.path.c_str())) << c.label;
    }
}

TEST_F(Helpers, LoggedInUserNameOrNotAvailable) {
    EXPECT_EQ(L"Admin", std::wstring(COmvarAddIn::GetLoggedInUserName(vault_).GetString()));
    // The name takes two steps, finding the user and reading the name. Failing either one gives
    // the same substitute text instead of an error.
    for (const wchar_t* call : {L"IVdxUserMgr::GetLoggedInUser", L"IVdxUser::GetName"}) {
        Log().ClearFaults();
        Log().Fail(call, E_FAIL);
        EXPECT_EQ(L"N/A", std::wstring(COmvarAddIn::GetLoggedInUserName(vault_).GetString())) << Narrow(call);
    }
    EXPECT_EQ(L"N/A", std::wstring(COmvarAddIn::GetLoggedInUserName(nullptr).GetString()));
}

}  // namespace
}  // namespace addintest
