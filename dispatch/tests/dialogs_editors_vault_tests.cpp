// Every command type through its editor and on into the vault: the command stored in an action of
// the vault, the editor opened on what the vault gave back, each field changed as the user does,
// OK, the list saved through the action store and read back, and the same fields and list text
// again. The rows are the editor groups' own round trips.
#include <ModalScript.h>
#include <UserActions.h>

#include <set>
#include <string>
#include <vector>

#include "ActionStore.h"
#include "dialogs_fixture.h"
#include "dialogs_roundtrips.h"

namespace dialogtest {
namespace {

using mfctest::ModalScript;
using roundtrips::EditorGroup;

// The commands without settings: Edit opens nothing and sets the list text.
EditorGroup BlockAndCancelRoundTrips() {
    auto with = [](unsigned type, const wchar_t* text) {
        return [type, text](Action* owner) {
            std::unique_ptr<Cmd> command = Cmd::Create(type, owner);
            command->SetText(text);
            return command;
        };
    };
    return {"blocks and cancel",
            [](Action&, standin::VaultModel&) {},
            [](const Cmd& command) {
                return std::to_string(command.GetType()) + ":" + Narrow(command.GetText().GetString());
            },
            {
                {"for all documents", with(Cmd::TypeAllDocuments, L"old"), 0, {}, "4:Block START"},
                {"end for all documents", with(Cmd::TypeEndAllDocuments, L"old"), 0, {}, "5:Block END"},
                {"for all configurations", with(Cmd::TypeAllConfigs, L"old"), 0, {}, "20:Block START"},
                {"end for all configurations", with(Cmd::TypeEndAllConfigs, L"old"), 0, {}, "21:Block END"},
                {"cancel, on", with(Cmd::TypeCancel, L"FALSE"), 0, {}, "22:TRUE"},
                {"cancel, off", with(Cmd::TypeCancel, L"TRUE"), 0, {}, "22:FALSE"},
            }};
}

// A vault of its own for each row, so that a row finds only what its group arranged.
struct FreshVault {
    FreshVault() : client(root.path()) { EXPECT_EQ(S_OK, client.CreateVault(&vault)); }
    standin::TempFolder root;
    standin::StandIn client;
    ComPtr<IVdxVault5> vault;
};

// The only command of the only action of the list the vault holds; nullptr when it holds other.
Cmd* OnlyCommand(ActionList& actions) {
    if (actions.size() != 1 || actions.front()->Commands().size() != 1) return nullptr;
    return actions.front()->Commands().front().get();
}

TEST(EditorsIntoTheVault, EveryCommandTypeKeepsWhatItsEditorTookThroughTheVault) {
    const std::vector<EditorGroup> groups = {
        roundtrips::FileEditorRoundTrips(), roundtrips::GenerateEditorRoundTrips(),
        roundtrips::FlowEditorRoundTrips(), roundtrips::RunEditorRoundTrips(),
        roundtrips::CardEditorRoundTrips(), BlockAndCancelRoundTrips(),
    };
    std::set<unsigned> types;
    for (const EditorGroup& group : groups) {
        for (const roundtrips::RoundTrip& row : group.rows) {
            SCOPED_TRACE(group.name + ": " + row.name);
            FreshVault fresh;
            ASSERT_TRUE(fresh.vault);
            standin::VaultModel& model = fresh.client.Model();
            auto action = MakeAction(101, L"Round trip");
            group.arrange(*action, model);
            std::unique_ptr<Cmd> stored = row.make(action.get());
            ASSERT_TRUE(stored);
            types.insert(stored->GetType());
            action->Commands().push_back(std::move(stored));
            ActionList list;
            list.push_back(std::move(action));
            ASSERT_TRUE(ActionStore(list).SaveActions(fresh.vault, nullptr));

            // The editor opens on the command as the vault gave it back.
            ActionList opened;
            ActionStore openedStore(opened);
            ASSERT_TRUE(openedStore.LoadActions(fresh.vault));
            Cmd* command = OnlyCommand(opened);
            ASSERT_NE(nullptr, command);
            command->SetVault(fresh.vault);
            ModalScript script;
            if (row.templateId != 0) script.ExpectDialog(row.templateId, row.act, IDOK);
            EXPECT_TRUE(command->Edit(nullptr));
            EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
            EXPECT_EQ(row.confirmed, group.describe(*command));

            ASSERT_TRUE(openedStore.SaveActions(fresh.vault, nullptr));
            EXPECT_FALSE(model.DictionaryText(kActionDictionaryName, kDictKeyLock).has_value());
            ActionList reloaded;
            ASSERT_TRUE(ActionStore(reloaded).LoadActions(fresh.vault));
            Cmd* reread = OnlyCommand(reloaded);
            ASSERT_NE(nullptr, reread);
            EXPECT_EQ(row.confirmed, group.describe(*reread));
        }
    }
    // Every type the factory makes has its row.
    for (unsigned type = 1; type <= Cmd::kLastType; ++type) EXPECT_EQ(1u, types.count(type)) << "type " << type;
}

}  // namespace
}  // namespace dialogtest
