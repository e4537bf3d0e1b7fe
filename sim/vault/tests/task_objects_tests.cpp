// Task properties and task instance: named values with absent names, variables, and what the
// add-in set (flags, pages, menu commands, progress, status) as the test reads it back.
#include <gtest/gtest.h>
#include <windows.h>

#include "ClientInstallation.h"
#include "RecordArrays.h"
#include "VaultStandIn.h"
#include "VdxRecords.h"
#include "record_info.h"

namespace standin {
namespace {

// Takes the length from the BSTR, so characters after an embedded null are kept, and shows a null
// BSTR as "(null)" so that it differs from an empty one.
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : L"(null)"; }

// The temporary pointer takes a reference and Detach lets go of it without a release, so the count
// stays one higher. Whoever receives the object must release it.
void AddRef(IUnknown* object) { ComPtr<IUnknown>(object).Detach(); }

// Each test runs in its own COM apartment. The interface pointers are locals of the test bodies
// and so are released before TearDown closes the apartment; one kept as a member would have to be
// cleared there first.
struct TaskObjects : ::testing::Test {
    void SetUp() override { ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    void TearDown() override { CoUninitialize(); }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
};

// The same value behaviour through both task interfaces.
template <class Task>
void ExpectValuesBehave(Task* task, const wchar_t* interfaceName) {
    // All values are set before the first is read, so a set that disturbed another name would
    // show. The row marked VT_ERROR is skipped in the first loop and expected absent in the
    // second.
    struct Case {
        const wchar_t* name;
        _variant_t set;  // VT_ERROR: not set
        HRESULT expected;
    } cases[] = {
        {L"TaskType", _variant_t(2L), S_OK},
        {L"OutputFolder", _variant_t(L"C:\\Out"), S_OK},
        {L"Empty", _variant_t(L""), S_OK},
        {L"Absent", _variant_t(DISP_E_PARAMNOTFOUND, VT_ERROR), S_FALSE},
    };
    for (const Case& c : cases) {
        if (V_VT(&c.set) != VT_ERROR) {
            ASSERT_EQ(S_OK, task->SetValue(_bstr_t(c.name), c.set)) << c.name;
        }
    }
    for (const Case& c : cases) {
        // Starts with a text so that the absent name proves the call empties the result and does
        // not just leave it alone.
        _variant_t value(L"stale");
        HRESULT hr = task->GetValue(_bstr_t(c.name), &value);
        EXPECT_EQ(c.expected, hr) << interfaceName << " " << c.name << ": 0x" << std::hex << hr;
        if (c.expected == S_FALSE) {
            EXPECT_EQ(VT_EMPTY, V_VT(&value)) << c.name;
        } else {
            EXPECT_TRUE(value == c.set) << c.name;
        }
    }
    _variant_t value;
    // TaskType was set above, so finding it under the lower-case name would give S_OK.
    EXPECT_EQ(S_FALSE, task->GetValue(_bstr_t(L"tasktype"), &value)) << "names compare exactly";
    EXPECT_EQ(E_INVALIDARG, task->GetValue(nullptr, &value));
    EXPECT_EQ(E_INVALIDARG, task->SetValue(nullptr, _variant_t(1L)));
    EXPECT_EQ(E_POINTER, task->GetValue(_bstr_t(L"TaskType"), nullptr));
}

// The test keeps the state objects and the COM objects work on them, so values set through an
// interface can be read back directly from the state.
TEST_F(TaskObjects, ValuesGetAndSetWithAbsentNames) {
    auto properties = std::make_shared<TaskPropertiesState>();
    auto instance = std::make_shared<TaskInstanceState>();
    ComPtr<IVdxTaskProperties> setup;
    ComPtr<IVdxTaskInstance> run;
    ASSERT_EQ(S_OK, CreateTaskPropertiesObject(properties, log, &setup));
    ASSERT_EQ(S_OK, CreateTaskInstanceObject(instance, log, &run));
    ExpectValuesBehave(setup.GetInterfacePtr(), L"IVdxTaskProperties");
    ExpectValuesBehave(run.GetInterfacePtr(), L"IVdxTaskInstance");
    EXPECT_TRUE(properties->Value(L"OutputFolder") == _variant_t(L"C:\\Out"))
        << "the test reads what was set";
    // TaskType, OutputFolder and Empty: neither the lookups of unknown names nor the refused set
    // with a null name may leave an entry.
    EXPECT_EQ(3u, instance->Values().size());
    // Both objects write to the same log, so the calls are picked by interface name. The first is
    // the table's first row, logged as name and value.
    auto sets = log->CallsTo(L"IVdxTaskInstance::SetValue");
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(L"TaskType, 2", sets[0].args);
}

TEST_F(TaskObjects, VariablesByNameOrByNumberWhenTheNameIsNull) {
    auto state = std::make_shared<TaskInstanceState>();
    // Numbers 1 and 3 leave a gap, so that a lookup of number 2 shows an absent variable between
    // two present ones.
    state->SetVariable(1, L"Customer", _variant_t(L"Acme"));
    state->SetVariable(3, L"Count", _variant_t(7L));
    ComPtr<IVdxTaskInstance> task;
    ASSERT_EQ(S_OK, CreateTaskInstanceObject(state, log, &task));
    struct Case {
        // A name that is given decides alone: Count with number 99 finds 7, and Missing with
        // number 1 gives S_FALSE although variable 1 exists. The number counts only when the name
        // is null.
        const wchar_t* name;  // null: by number
        long number;
        HRESULT expected;
        _variant_t value;
    } cases[] = {
        {L"Customer", 0, S_OK, _variant_t(L"Acme")},
        {L"Count", 99, S_OK, _variant_t(7L)},  // a name wins over the number
        {nullptr, 3, S_OK, _variant_t(7L)},
        {nullptr, 1, S_OK, _variant_t(L"Acme")},
        {nullptr, 2, S_FALSE, _variant_t()},
        {L"Missing", 1, S_FALSE, _variant_t()},
    };
    for (const Case& c : cases) {
        _variant_t value;
        _bstr_t name = c.name ? _bstr_t(c.name) : _bstr_t();  // an empty _bstr_t passes a null BSTR
        HRESULT hr = task->GetVariable(name, c.number, &value);
        EXPECT_EQ(c.expected, hr) << (c.name ? c.name : L"(null)") << " #" << c.number << ": 0x" << std::hex
                                  << hr;
        EXPECT_TRUE(value == c.value) << (c.name ? c.name : L"(null)") << " #" << c.number;
    }
}

TEST_F(TaskObjects, InstanceNameGuidProgressAndStatusAreRecorded) {
    auto state = std::make_shared<TaskInstanceState>();
    state->SetName(L"Convert to PDF");
    state->SetGuid(L"{11111111-2222-3333-4444-555555555555}");
    ComPtr<IVdxTaskInstance> task;
    ASSERT_EQ(S_OK, CreateTaskInstanceObject(state, log, &task));
    _bstr_t name, guid;
    // GetAddress hands out the wrapper's own BSTR slot, so the returned text belongs to the
    // wrapper and is freed with it.
    ASSERT_EQ(S_OK, task->GetName(name.GetAddress()));
    ASSERT_EQ(S_OK, task->GetGuid(guid.GetAddress()));
    EXPECT_EQ(L"Convert to PDF", Text(name));
    EXPECT_EQ(L"{11111111-2222-3333-4444-555555555555}", Text(guid));

    EXPECT_EQ(S_OK, task->SetProgressRange(3, 0, _bstr_t(L"C:\\V\\a.prt")));
    EXPECT_EQ(S_OK, task->SetProgressPos(1, _bstr_t(L"C:\\V\\b.prt")));
    // Null is passed on purpose: the record keeps the text as an optional, so a call without a
    // text can be told from one with an empty text.
    EXPECT_EQ(S_OK, task->SetProgressPos(3, nullptr));
    auto progress = state->Progress();
    ASSERT_EQ(3u, progress.size());
    EXPECT_EQ(ProgressCall::Kind::Range, progress[0].kind);
    EXPECT_EQ(3, progress[0].value);
    EXPECT_EQ(L"C:\\V\\a.prt", progress[0].text.value_or(L"(null)"));
    EXPECT_EQ(ProgressCall::Kind::Position, progress[1].kind);
    EXPECT_EQ(1, progress[1].value);
    EXPECT_FALSE(progress[2].text) << "a null text stays null";

    // Starts at -1 so that the 0 of a new instance must have been written by the call.
    long status = -1;
    ASSERT_EQ(S_OK, task->GetStatus(&status));
    EXPECT_EQ(0, status);
    EXPECT_EQ(S_OK, task->SetStatus(5, E_FAIL, _bstr_t(L"No file selected."), _variant_t(), 0));
    ASSERT_EQ(S_OK, task->GetStatus(&status));
    EXPECT_EQ(5, status);
    auto statuses = state->StatusCalls();
    ASSERT_EQ(1u, statuses.size());
    EXPECT_EQ(E_FAIL, statuses[0].result);
    EXPECT_EQ(L"No file selected.", statuses[0].message.value_or(L"(null)"));
    // An empty VARIANT is accepted and means no result files.
    EXPECT_TRUE(statuses[0].results.empty());
    auto logged = log->CallsTo(L"IVdxTaskInstance::SetStatus");
    ASSERT_EQ(1u, logged.size());
    // The log writes the result code as eight hex digits, E_FAIL being 0x80004005, and the empty
    // VARIANT as "(empty)", in the order of the arguments.
    EXPECT_EQ(L"5, 0x80004005, No file selected., (empty), 0", logged[0].args);
}

TEST_F(TaskObjects, AFreshInstanceHasAGuid) {
    TaskInstanceState one, two;
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(38u, one.Guid().size()) << one.Guid();
    EXPECT_NE(one.Guid(), two.Guid());
}

TEST_F(TaskObjects, PropertiesRecordFlagsPagesAndMenuCommands) {
    auto state = std::make_shared<TaskPropertiesState>();
    ComPtr<IVdxTaskProperties> task;
    ASSERT_EQ(S_OK, CreateTaskPropertiesObject(state, log, &task));
    EXPECT_EQ(S_OK, task->SetFlag(3));
    EXPECT_EQ(S_OK, task->SetFlag(0));
    // Each call adds an entry in call order. The later 0 neither clears nor replaces the 3.
    EXPECT_EQ((std::vector<long>{3, 0}), state->Flags());

    // An array of records can only be created with the record's description, which is read here
    // from the type library file.
    ComPtr<IRecordInfo> pageInfo = RecordInfoFromFile(vdx::kRecordPageRecord);
    ASSERT_TRUE(pageInfo);
    SafeArrayOwner pages(SafeArrayCreateVectorEx(VT_RECORD, 0, 2, static_cast<IRecordInfo*>(pageInfo)));
    ASSERT_TRUE(pages.get());
    {
        // The block ends the access to the elements before the array is given away; an array that
        // is still locked cannot be destroyed by its new owner.
        SafeArrayData data(pages.get());
        ASSERT_EQ(S_OK, data.Result());
        // The strings go into the records as bare BSTRs and belong to the array from then on, so
        // nothing here frees them.
        data.As<PageRecord>()[0].title = SysAllocString(L"Script");
        data.As<PageRecord>()[0].window = 0x1234;
        // The task object stands in for an add-in, as the test only asks whether the page has one.
        data.As<PageRecord>()[0].addIn = task.GetInterfacePtr();
        // The other fields of this record stay zero, as the array is created cleared, and so this
        // page is expected to have no add-in.
        data.As<PageRecord>()[1].title = SysAllocString(L"Menu command");
    }
    AddRef(task.GetInterfacePtr());  // the page record holds the add-in with a reference, given away with the
                                     // array
    SAFEARRAY* given = pages.Detach();
    EXPECT_EQ(S_OK, task->SetSetupPages(&given));
    EXPECT_EQ(nullptr, given) << "the setter took the array";
    auto lists = state->PageLists();
    // One call gives one list, and that list holds both pages in array order.
    ASSERT_EQ(1u, lists.size());
    ASSERT_EQ(2u, lists[0].size());
    EXPECT_EQ(L"Script", lists[0][0].title);
    EXPECT_EQ(0x1234, lists[0][0].window);
    EXPECT_TRUE(lists[0][0].hasAddIn);
    EXPECT_EQ(L"Menu command", lists[0][1].title);
    EXPECT_FALSE(lists[0][1].hasAddIn);

    ComPtr<IRecordInfo> cmdInfo = RecordInfoFromFile(vdx::kRecordMenuCmdRecord);
    SafeArrayOwner cmds(SafeArrayCreateVectorEx(VT_RECORD, 0, 1, static_cast<IRecordInfo*>(cmdInfo)));
    ASSERT_TRUE(cmds.get());
    {
        // As with the pages, the block closes the access to the record before the array is
        // detached and handed over.
        SafeArrayData data(cmds.get());
        MenuCmdRecord& cmd = data.As<MenuCmdRecord>()[0];
        cmd.cmdId = 1000;
        cmd.menuText = SysAllocString(L"Convert");
        cmd.flags = 3;
        cmd.statusText = SysAllocString(L"Converts the file");
    }
    given = cmds.Detach();
    EXPECT_EQ(S_OK, task->SetMenuCmds(&given));
    EXPECT_EQ(nullptr, given);
    auto menu = state->MenuCmds();
    ASSERT_EQ(1u, menu.size());
    EXPECT_EQ(1000, menu[0].cmdId);
    EXPECT_EQ(L"Convert", menu[0].menuText);
    EXPECT_EQ(3, menu[0].flags);
    EXPECT_EQ(L"Converts the file", menu[0].statusText);

    // The state held one command until now, so the empty result shows that a new list replaces the
    // old one.
    given = nullptr;
    EXPECT_EQ(S_OK, task->SetMenuCmds(&given)) << "a null array is an empty list";
    EXPECT_TRUE(state->MenuCmds().empty());
    // The array is taken even though the call fails, so the caller must not destroy it afterwards.
    given = SafeArrayCreateVector(VT_I4, 0, 2);
    EXPECT_EQ(E_INVALIDARG, task->SetMenuCmds(&given)) << "elements of another size";
    EXPECT_EQ(nullptr, given) << "taken all the same";
    EXPECT_EQ(E_POINTER, task->SetSetupPages(nullptr));
}

TEST_F(TaskObjects, FaultsShowThroughTheTaskInterfaces) {
    auto state = std::make_shared<TaskInstanceState>();
    // With this value present the call would succeed without the fault, so the error below can
    // only come from the log's Fail.
    state->SetValue(L"TaskType", _variant_t(1L));
    ComPtr<IVdxTaskInstance> task;
    ASSERT_EQ(S_OK, CreateTaskInstanceObject(state, log, &task));
    log->Fail(L"IVdxTaskInstance::GetValue", E_UNEXPECTED);
    log->Fail(L"IVdxTaskInstance::SetStatus", E_ACCESSDENIED);
    _variant_t value(L"stale");
    EXPECT_EQ(E_UNEXPECTED, task->GetValue(_bstr_t(L"TaskType"), &value));
    // A faulted read still empties the result, so the caller does not go on with the stale text.
    EXPECT_EQ(VT_EMPTY, V_VT(&value));
    EXPECT_EQ(E_ACCESSDENIED, task->SetStatus(2, S_OK, nullptr, _variant_t(), 0));
    EXPECT_TRUE(state->StatusCalls().empty()) << "a faulted call changes nothing";
    EXPECT_EQ(0, state->Status());
}

TEST_F(TaskObjects, CommandManagerRecordsCommandsAndHooksInOrder) {
    auto state = std::make_shared<CmdMgrState>();
    ComPtr<IVdxCmdMgr> cmdMgr;
    ASSERT_EQ(S_OK, CreateCmdMgrObject(state, log, &cmdMgr));
    EXPECT_EQ(S_OK, cmdMgr->AddHook(40, 0));
    EXPECT_EQ(S_OK, cmdMgr->AddCmd(1000, _bstr_t(L"Admin"), 3, _bstr_t(L"Opens it"), _bstr_t(L"Tip"), 2, 5));
    EXPECT_EQ(S_OK, cmdMgr->AddHook(43, 1));
    // Hooks and commands share one list, which keeps the order in which they were registered
    // across both kinds.
    auto registrations = state->Registrations();
    ASSERT_EQ(3u, registrations.size());
    EXPECT_EQ(Registration::Kind::Hook, registrations[0].kind);
    EXPECT_EQ(40, registrations[0].id);
    EXPECT_EQ(Registration::Kind::Command, registrations[1].kind);
    EXPECT_EQ(1000, registrations[1].id);
    EXPECT_EQ(L"Admin", registrations[1].menuText);
    EXPECT_EQ(3, registrations[1].flags);
    EXPECT_EQ(L"Opens it", registrations[1].statusText);
    EXPECT_EQ(L"Tip", registrations[1].tooltip);
    EXPECT_EQ(2, registrations[1].toolbarButton);
    EXPECT_EQ(5, registrations[1].toolbarFlags);
    EXPECT_EQ(43, registrations[2].id);
    // For a hook, the second argument of AddHook is kept in the flags field.
    EXPECT_EQ(1, registrations[2].flags);
    auto logged = log->Calls();
    ASSERT_EQ(3u, logged.size());
    // Index 1 is the AddCmd call between the two hooks, with its seven arguments in call order.
    EXPECT_EQ(L"1000, Admin, 3, Opens it, Tip, 2, 5", logged[1].args);

    log->Fail(L"IVdxCmdMgr::AddHook", E_FAIL, 1);
    EXPECT_EQ(E_FAIL, cmdMgr->AddHook(44, 0));
    // Still the three from above: hook 40, command 1000 and hook 43.
    EXPECT_EQ(3u, state->Registrations().size()) << "a faulted registration is not recorded";
}

}  // namespace
}  // namespace standin
