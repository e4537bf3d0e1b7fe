// The message commands: the OK message box that a running action shows over the client's window,
// and the vault message to users and groups that the stand-in records; a failing recipient or
// host call stops the sending silently and the action goes on.
#include <ModalScript.h>

#include <string>
#include <vector>

#include "MessageCommands.h"
#include "commands_runtime_fixture.h"

namespace runtimetest {
namespace {

using mfctest::ModalScript;
using standin::VaultMessage;

TEST_F(RunTest, OkMessageBoxShowsTheExpandedMessageOverTheClientWindow) {
    AddVariable(L"Dept", Variable::VarTypeStaticString, L"R&D");
    run_.Add<CmdOkMsgBox>().Set(L"Hello %NameOfLoggedInUser% of %Dept%\r\nCard: %Colour%");
    BoxWindows windows;
    ASSERT_TRUE(windows.Installed());
    ModalScript script;
    // No file is selected: the card value reads "N/A".
    script.ExpectMessageBox(IDOK, L"Dispatch", L"Hello Admin of R&D\r\nCard: N/A");

    EXPECT_TRUE(run_.Run());

    ASSERT_TRUE(script.Verify());
    EXPECT_EQ(UINT(MB_OK), script.Records()[0].style) << Narrow(script.Summary());
    ASSERT_EQ(1u, windows.Boxes().size());
    EXPECT_EQ(client_.Get(), windows.Boxes()[0].owner);
}

std::wstring Ids(const std::vector<long>& ids) {
    std::wstring text;
    for (long id : ids) text += (text.empty() ? L"" : L" ") + std::to_wstring(id);
    return text;
}

// "ids, subject, text, file id, folder id" of every recorded message.
std::vector<std::wstring> Sent(const std::vector<VaultMessage>& messages) {
    std::vector<std::wstring> sent;
    for (const VaultMessage& message : messages)
        sent.push_back(Ids(message.recipientIds) + L", " + message.subject + L", " + message.text + L", " +
                       std::to_wstring(message.fileId) + L", " + std::to_wstring(message.folderId));
    return sent;
}

class SendTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        ann_ = Model().AddUser(L"Ann");
        bob_ = Model().AddUser(L"Bob");
        cid_ = Model().AddUser(L"Cid");
        ASSERT_NE(0, Model().AddGroup(L"Designers", {ann_, cid_}));
        ASSERT_NE(0, Model().AddGroup(L"Nobody"));
        AddVariable(L"Subject", Variable::VarTypeStaticString, L"EXPANDED");
    }
    // The recipients of every message recorded after the first `count`.
    std::vector<std::wstring> RecipientsAfter(std::size_t count) {
        std::vector<std::wstring> recipients;
        const std::vector<VaultMessage> messages = Model().Messages();
        for (std::size_t i = count; i < messages.size(); ++i)
            recipients.push_back(Ids(messages[i].recipientIds));
        return recipients;
    }

    long ann_ = 0, bob_ = 0, cid_ = 0;
};

TEST_F(SendTest, EachGroupsMembersAndThenEachUserGetTheMessageAsStored) {
    CmdSendMsg& send = run_.Add<CmdSendMsg>();
    send.Set({L"Bob", L"ann"}, {L"Designers", L"Nobody"}, L"%Subject% 100%", L"Line 1\r\nLine 2 & %Subject%");

    EXPECT_TRUE(send.Run(&run_.context));

    // Not expanded; a group without members has nobody to deliver to.
    const std::wstring text = L", %Subject% 100%, Line 1\r\nLine 2 & %Subject%, 0, 0";
    EXPECT_EQ((std::vector<std::wstring>{Ids({ann_, cid_}) + text, Ids({bob_}) + text, Ids({ann_}) + text}),
              Sent(Model().Messages()));
}

TEST_F(SendTest, AFailureStopsTheSendingSilentlyAndTheActionGoesOn) {
    struct Fault {
        const wchar_t* call = nullptr;  // fails with E_FAIL
        int nth = 0;
    };
    const std::wstring designers = Ids({ann_, cid_}), bob = Ids({bob_});
    const std::vector<CString> bobOnly{L"Bob"}, designersOnly{L"Designers"};
    struct Case {
        const wchar_t* what;
        std::vector<CString> users;
        std::vector<CString> groups;
        Fault fault;
        bool result;
        std::vector<std::wstring> recipients;  // of the messages recorded, in order
    } cases[] = {
        {L"no recipient", {}, {}, {}, true, {}},
        {L"the second user gone", {L"Bob", L"Gone", L"Cid"}, designersOnly, {}, false, {designers, bob}},
        {L"an unknown group", bobOnly, {L"Ghosts", L"Designers"}, {}, false, {}},
        {L"the second send refused",
         {L"Bob", L"Cid"},
         designersOnly,
         {L"IVdxUserMgr::SendUserMessage", 2},
         false,
         {designers}},
        {L"a group look-up failing", bobOnly, designersOnly, {L"IVdxUserMgr::GetGroupByName"}, false, {}},
        {L"the members unreadable", bobOnly, designersOnly, {L"IVdxGroup::GetMemberIds"}, false, {}},
        {L"a user look-up failing", bobOnly, {}, {L"IVdxUserMgr::GetUserByName"}, false, {}},
        {L"a user's id unreadable", bobOnly, {}, {L"IVdxUser::GetId"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.what));
        const std::size_t before = Model().Messages().size();
        run_.action.Commands().clear();
        CmdSendMsg& send = run_.Add<CmdSendMsg>();
        send.Set(c.users, c.groups, L"Subject", L"Text");
        run_.Add<CmdOkMsgBox>().Set(L"next");
        Log().Clear();
        Log().ClearFaults();
        if (c.fault.call) Log().Fail(c.fault.call, E_FAIL, c.fault.nth);

        EXPECT_EQ(c.result, send.Run(&run_.context));
        // Without recipients the vault is not even asked.
        EXPECT_EQ(c.users.empty() && c.groups.empty(), Log().Calls().empty());
        EXPECT_EQ(c.recipients, RecipientsAfter(before));

        // Run within the action, the command tells nothing and the next command runs.
        Log().ClearFaults();
        if (c.fault.call) Log().Fail(c.fault.call, E_FAIL, c.fault.nth);
        const std::size_t sentAlone = Model().Messages().size();
        ModalScript script;
        script.ExpectMessageBox(IDOK, L"Dispatch", L"next");
        EXPECT_TRUE(run_.Run());
        EXPECT_TRUE(script.Verify());
        EXPECT_EQ(c.recipients, RecipientsAfter(sentAlone));
    }
    Log().ClearFaults();
}

TEST_F(SendTest, WithoutAVaultNothingIsSent) {
    CmdSendMsg& send = run_.Add<CmdSendMsg>();
    send.Set({L"Bob"}, {}, L"Subject", L"Text");
    run_.context.vault = nullptr;

    EXPECT_FALSE(send.Run(&run_.context));
    EXPECT_TRUE(Model().Messages().empty());
}

}  // namespace
}  // namespace runtimetest
