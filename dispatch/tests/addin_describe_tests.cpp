// DescribeAndRegister: the description record, the administration command per user and vault
// version, and the menu commands and hooks of the stored actions.
#include <gtest/gtest.h>

#include "addin_fixture.h"

namespace addintest {
namespace {

using standin::Registration;

constexpr wchar_t kAdminMenuText[] = L"\u00a7(8,TS,Omvar)Administrate Actions...";
constexpr wchar_t kAdminStatusText[] = L"\u00a7(9,TS,Omvar)Administrate Actions";

// "c<id>/<flags hex>" for commands, "h<code>" for hooks, in registration order.
std::vector<std::wstring> Registered(const standin::CmdMgrState& state) {
    std::vector<std::wstring> seen;
    // A hook prints its flags as well, after its code. Command 100 with flags 0x20040 reads
    // "c100/20040" and hook 10 without flags reads "h10/0", so a changed flag fails a comparison
    // just as a changed id or a changed order does.
    for (const Registration& r : state.Registrations()) {
        wchar_t text[64];
        if (r.kind == Registration::Kind::Command)
            swprintf(text, 64, L"c%ld/%lx", r.id, r.flags);
        else
            swprintf(text, 64, L"h%ld/%lx", r.id, r.flags);
        seen.push_back(text);
    }
    return seen;
}

// Inside this class the plain name Describe means the class itself and hides the fixture's method
// of that name, which is why the tests spell the call AddInTest::Describe.
class Describe : public AddInTest {};

TEST_F(Describe, FillsTheDescriptionRecord) {
    Description description;
    // The field starts at a value the add-in would not write, so the 0 expected below proves that
    // the call sets it and does not merely leave it alone.
    description.info.requiredHostMinor = 77;
    ASSERT_EQ(S_OK, AddInTest::Describe(&description.info));
    const VdxAddInInfo& info = description.info;
    EXPECT_STREQ(L"Dispatch", info.name);
    EXPECT_STREQ(L"Fernhold Corporation", info.company);
    EXPECT_STREQ(L"Version 34, SP2, Build 2", info.description);
    // The number carries the same 34, 2 and 2 as the description text above: 34 * 1000000 + 2 *
    // 10000 + 2 = 34020002. A version change has to touch both, along with the required major
    // version.
    EXPECT_EQ(34020002, info.version);
    EXPECT_EQ(34, info.requiredHostMajor);
    EXPECT_EQ(0, info.requiredHostMinor);
}

TEST_F(Describe, NullPointers) {
    EXPECT_EQ(E_POINTER, addIn_->DescribeAndRegister(nullptr, vault_, cmdMgr_));
    // The command manager passed above was a valid one, so the empty list shows that a missing
    // record stops the call before anything is registered.
    EXPECT_TRUE(registrations_->Registrations().empty());

    // Without a command manager the description is filled all the same.
    Description description;
    EXPECT_EQ(E_POINTER, addIn_->DescribeAndRegister(&description.info, vault_, nullptr));
    EXPECT_STREQ(L"Dispatch", description.info.name);
}

struct AdministrationCase {
    const char* label;
    std::optional<std::wstring> administrator;  // the machine setting; none: the default "Chief"
    long major, minor;
    // In the format of Registered and in registration order; an empty list means that the user
    // gets no administration command.
    std::vector<std::wstring> expected;
};

// Two independent rules are at work. A logged-in user whose name equals the setting, case
// included, gets c100/20040 on each version tried; a vault from 6.4 on gives c100/200 to whoever
// logs in. When both hold, as for the administrator on 6.4, both are registered in that order. The
// 7.0 row shows that the major version is compared first, since its minor 0 is below 4.
TEST_F(Describe, AdministrationCommandByUserAndVaultVersion) {
    // The logged-in user of the stand-in is "Admin".
    const AdministrationCase cases[] = {
        {"administrator", L"Admin", 6, 3, {L"c100/20040"}},
        {"name differs in case", L"admin", 6, 3, {}},
        {"another user", L"Somebody", 6, 3, {}},
        {"default administrator", std::nullopt, 6, 3, {}},
        {"default administrator on 6.4", std::nullopt, 6, 4, {L"c100/200"}},
        {"administrator on 6.4", L"Admin", 6, 4, {L"c100/20040", L"c100/200"}},
        {"another user on 7.0", L"Somebody", 7, 0, {L"c100/200"}},
        {"administrator on 5.9", L"Admin", 5, 9, {L"c100/20040"}},
    };
    for (const AdministrationCase& c : cases) {
        registrations_ = std::make_shared<standin::CmdMgrState>();
        SetUp();
        // Written after SetUp has created the add-in, so the rows hold only if the add-in reads
        // the name later than its creation. The destructor removes the value at the end of each
        // round, and no row sees the name of the one before.
        AdministratorSetting setting(c.administrator);
        Model().SetVersion(c.major, c.minor);
        Description description;
        EXPECT_EQ(S_OK, AddInTest::Describe(&description.info)) << c.label;
        EXPECT_EQ(c.expected, Registered(*registrations_))
            << c.label << ": " << Joined(Registered(*registrations_));
        // Where two commands are registered they share their texts and differ in flags alone. A
        // row that expects none passes through here without a check.
        for (const Registration& r : registrations_->Registrations()) {
            EXPECT_EQ(kAdminMenuText, r.menuText) << c.label;
            EXPECT_EQ(kAdminStatusText, r.statusText) << c.label;
            EXPECT_EQ(L"", r.tooltip) << c.label;
            EXPECT_EQ(0, r.toolbarButton) << c.label;
            EXPECT_EQ(0, r.toolbarFlags) << c.label;
        }
    }
}

TEST_F(Describe, WithoutAReadableListOnlyTheAdministrationCommand) {
    AdministratorSetting setting(L"Admin");
    Model().SetVersion(6, 3);
    Seed(MenuAction(102, L"menu"));
    // The list is stored but cannot be opened. The call must still succeed and offer the
    // administration command, while menu command 102 stays out because its action was never read.
    Log().Fail(L"IVdxVault5::GetDictionary", E_ACCESSDENIED);
    Description description;
    EXPECT_EQ(S_OK, AddInTest::Describe(&description.info));
    EXPECT_EQ(std::vector<std::wstring>{L"c100/20040"}, Registered(*registrations_))
        << Joined(Registered(*registrations_));

    // No stored list at all.
    registrations_ = std::make_shared<standin::CmdMgrState>();
    SetUp();
    Model().SetVersion(6, 3);
    Description second;
    EXPECT_EQ(S_OK, AddInTest::Describe(&second.info));
    EXPECT_EQ(std::vector<std::wstring>{L"c100/20040"}, Registered(*registrations_))
        << Joined(Registered(*registrations_));
}

TEST_F(Describe, MenuCommandsInMenuOrder) {
    AdministratorSetting setting(std::nullopt);
    Model().SetVersion(6, 3);
    // The ids rise while the expected order does not, so neither storage order nor id order can
    // pass. Entries with a backslash come before plain ones, Y comes before x, and x\b and X\z
    // stand together although their case differs, with b before z.
    const std::pair<int, const wchar_t*> menus[] = {
        {102, L"B"}, {103, L"a"}, {104, L"X\\z"}, {105, L"x\\b"}, {106, L"Y\\c"}};
    ActionList actions;
    for (const auto& [id, text] : menus)
        actions.push_back(NewAction(id, Action::ActivationMenuCommand, text));
    // An action without the menu activation registers no command.
    actions.push_back(NewAction(107, Action::ActivationAdd, L"A\\hidden"));
    SeedActions(actions);

    Description description;
    ASSERT_EQ(S_OK, AddInTest::Describe(&description.info));
    std::vector<std::wstring> texts;
    std::vector<long> ids;
    for (const Registration& r : registrations_->Registrations()) {
        // The add action can put hooks into the same list, so they are skipped here. That 107 is
        // missing from the ids below is what shows it got no command.
        if (r.kind != Registration::Kind::Command) continue;
        texts.push_back(r.menuText);
        ids.push_back(r.id);
        EXPECT_EQ(0x4000, r.flags) << Narrow(r.menuText);
        EXPECT_EQ(L"", r.statusText) << Narrow(r.menuText);
        EXPECT_EQ(L"", r.tooltip) << Narrow(r.menuText);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"Y\\c", L"x\\b", L"X\\z", L"B", L"a"}), texts) << Joined(texts);
    // The ids must move together with their texts: "Y\c" was seeded as 106 and comes first, "a" as
    // 103 and comes last.
    EXPECT_EQ((std::vector<long>{106, 105, 104, 102, 103}), ids);
}

// One action of every hook kind, seeded in an order unlike the registration order.
TEST_F(Describe, HooksOnceEachInTheirOrder) {
    AdministratorSetting setting(std::nullopt);
    Model().SetVersion(6, 3);
    ActionList actions;
    auto lock = [&](int id, int kind, bool after) {
        auto action = NewAction(id, Action::ActivationCheckOut);
        action->lockKind = kind;
        action->lockAfter = after;
        actions.push_back(std::move(action));
    };
    auto add = [&](int id, bool after) {
        auto action = NewAction(id, Action::ActivationAdd);
        action->addAfter = after;
        actions.push_back(std::move(action));
    };
    auto state = [&](int id, bool after) {
        auto action = NewAction(id, Action::ActivationStateChange);
        action->stateAfter = after;
        actions.push_back(std::move(action));
    };
    add(102, false);
    add(103, true);
    add(104, false);
    lock(105, Action::LockKindUndoCheckOut, false);
    lock(106, Action::LockKindCheckIn, false);
    lock(107, Action::LockKindCheckOut, false);
    state(108, false);
    lock(109, Action::LockKindUndoCheckOut, true);
    lock(110, Action::LockKindCheckIn, true);
    lock(111, Action::LockKindCheckOut, true);
    lock(112, Action::LockKindCheckOut, true);
    // A check-out activation with no lock kind chosen; it is seeded to show that such an action
    // brings no additional entry into the list.
    lock(113, Action::LockKindNone, false);
    state(114, true);
    SeedActions(actions);

    Description description;
    ASSERT_EQ(S_OK, AddInTest::Describe(&description.info));
    const std::vector<std::wstring> expected = {L"h10/0", L"h4/0", L"h6/0",  L"h8/0",  L"h9/0",  L"h3/0",
                                                L"h5/0",  L"h7/0", L"h11/0", L"h19/0", L"h12/0", L"h20/0"};
    EXPECT_EQ(expected, Registered(*registrations_)) << Joined(Registered(*registrations_));
}

TEST_F(Describe, TwoBeforeAddActionsRegisterTheirHooksOnce) {
    AdministratorSetting setting(std::nullopt);
    Model().SetVersion(6, 3);
    auto first = NewAction(102, Action::ActivationAdd);
    auto second = NewAction(103, Action::ActivationAdd);
    first->addAfter = second->addAfter = false;
    Seed(std::move(first), std::move(second));

    Description description;
    ASSERT_EQ(S_OK, AddInTest::Describe(&description.info));
    // Each action needs both hooks, so registering per action would give four entries; two are
    // expected.
    EXPECT_EQ((std::vector<std::wstring>{L"h11/0", L"h19/0"}), Registered(*registrations_))
        << Joined(Registered(*registrations_));
}

}  // namespace
}  // namespace addintest
