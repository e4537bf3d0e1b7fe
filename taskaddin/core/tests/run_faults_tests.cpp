// The run hook when things go wrong underneath it: the message of the first failure is the one
// the task ends with, whatever stops follow it, and an exception that is no COM error leaves the
// add-in as E_UNEXPECTED with its text, after the end steps that matter outside the run.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "run_support.h"
#include "test_support.h"
#include "when_shown.h"

namespace runtest {
namespace {

using TaskRunFaults = TaskRunTest;

// The start that fails twice, the restart that fails after a macro crashed the application, and
// the watchdog ending the application under the last try of a hanging macro: each failure's
// message stays the task's, although the run stops the application again at its end.
TEST_F(TaskRunFaults, TheTaskEndsWithTheMessageOfTheFirstFailure) {
    struct Case {
        const char* name;
        const wchar_t* macro;
        bool neverRegister;           // from the first start on
        bool neverRegisterAfterHold;  // from the restart after the "Hold" window on
        unsigned probes;
        unsigned watchdogPasses;
        const wchar_t* message;
    } cases[] = {
        {"start and restart fail", L"#ferncad directives\nreturn true\n", true, false, 2, 100,
         L"Failed to start FERNHOLD 2024."},
        // The first start must succeed on a loaded machine; the restart then waits its probes out.
        {"restart after a crash fails", L"#ferncad directives\ndialog Hold\ncrash\n", false, true, 40, 100,
         L"Failed to run FERNHOLD macro."},
        // Five seconds: short for a hang, long enough for the starts, which the watchdog watches too.
        {"watchdog ends the last try", L"#ferncad directives\nhang\n", false, false, 120, 100,
         L"Failed to run FERNHOLD macro."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        task = std::make_shared<standin::TaskInstanceState>();
        SetValue(taskvalue::kType, _variant_t(long(TaskTypeScript), VT_I4));
        SetValue(taskvalue::kScript, _variant_t(c.macro));
        SetValue(taskvalue::kFhVersion, _variant_t(2024L, VT_I4));
        TaskRunTiming timing = ShortRunTiming();
        timing.controller.findProbes = c.probes;
        timing.controller.watchdog.passes = c.watchdogPasses;
        taskrun_testing::SetTiming(timing);
        standIn.Set(L"NeverRegister", c.neverRegister ? 1 : 0);
        std::optional<WhenShown> hold;
        if (c.neverRegisterAfterHold) hold.emplace(L"Hold", [this] { standIn.Set(L"NeverRegister", 1); });

        const HRESULT hr = Run({bracket});
        EXPECT_TRUE(FAILED(hr)) << Hex(hr);
        ExpectFinalStatus(9, c.message);
        hold.reset();
        standIn.Set(L"NeverRegister", 0);
    }
}

// The message stays with its run: the next run of the same add-in object that fails without a
// message of the controller does not report the old one.
TEST_F(TaskRunFaults, ARunDoesNotReportTheMessageOfTheRunBefore) {
    keepAddIn = true;
    TaskRunTiming timing = ShortRunTiming();
    timing.controller.findProbes = 2;
    taskrun_testing::SetTiming(timing);
    standIn.Set(L"NeverRegister", 1);
    EXPECT_EQ(E_FAIL, Run({bracket}));
    ExpectFinalStatus(9, L"Failed to start FERNHOLD 2024.");

    // A custom STL deviation that is no number fails the second run before its start.
    SetValue(L"StlQuality", _variant_t(3L));
    SetValue(L"StlCustomDeviation", _variant_t(L"fine"));
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Run({bracket}));
    const size_t starts = standIn.Started(L"FERNCAD.EXE").size();
    EXPECT_EQ(2u, starts) << "the second run started the application";
    const auto final = FinalStatus();
    ASSERT_TRUE(final);
    EXPECT_EQ(9, final->status);
    EXPECT_NE(L"Failed to start FERNHOLD 2024.", final->message.value_or(L""));
}

// A host call that throws what no COM error is, at three points of a run: before the start, in
// the file loop, in the end steps. The hook answers E_UNEXPECTED with the exception's text, the
// application is gone and the start-up add-ins and STL settings are back.
TEST_F(TaskRunFaults, ANonComExceptionEndsTheRunWithEUnexpectedAfterTheEndSteps) {
    struct Case {
        const char* name;
        const wchar_t* throwingCall;
        bool cadStarts;
    } cases[] = {
        {"fetching the files", L"IVdxBatchGet::Get", false},
        {"in the file loop", L"IVdxTaskInstance::SetProgressRange", true},
        {"adding the outputs", L"IVdxBatchCheckIn::CheckIn", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        task = std::make_shared<standin::TaskInstanceState>();
        SetValue(taskvalue::kType, _variant_t(long(TaskTypeConversion), VT_I4));
        SetValue(taskvalue::kScript, _variant_t(kSavePdfMacro));
        SetValue(taskvalue::kFhVersion, _variant_t(2024L, VT_I4));
        SetValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatPdf), VT_I4));
        UseCustomStl();
        client.Model().RemoveLocalCopy(bracket);  // so that the files are fetched
        client.Log().ClearFaults();
        client.Log().Throw(c.throwingCall);
        const size_t startsBefore = standIn.Started(L"FERNCAD.EXE").size();
        const std::wstring settings = CadSettings();

        const HRESULT hr = Run({bracket});
        EXPECT_EQ(E_UNEXPECTED, hr) << Hex(hr);
        const std::wstring text = velmoratest::TakeErrorDescription();
        EXPECT_NE(std::wstring::npos, text.find(c.throwingCall)) << Narrow(text);
        EXPECT_EQ(c.cadStarts, standIn.Started(L"FERNCAD.EXE").size() > startsBefore);
        ExpectCadStoppedAndSettingsBack(settings);
        client.Log().ClearFaults();
        client.Model().RemoveFileFromVault(client.Model().FileIdAt(PathOf(bracket) + L".pdf"));
    }
}

// The add-in's other COM method behind the same boundary.
TEST_F(TaskRunFaults, DescribeAndRegisterAnswersAnExceptionWithEUnexpected) {
    ComPtr<IVdxCmdMgr> cmdMgr;
    ASSERT_EQ(S_OK, client.CreateCmdMgr(std::make_shared<standin::CmdMgrState>(), &cmdMgr));
    client.Log().Throw(L"IVdxCmdMgr::AddHook", 2);
    CComObject<CVelmora>* addIn = nullptr;
    ASSERT_EQ(S_OK, CComObject<CVelmora>::CreateInstance(&addIn));
    ComPtr<IVdxAddIn5> addInRef(addIn);
    VdxAddInInfo info{};
    const HRESULT hr = addInRef->DescribeAndRegister(&info, nullptr, cmdMgr);
    SysFreeString(info.name);
    SysFreeString(info.company);
    SysFreeString(info.description);
    EXPECT_EQ(E_UNEXPECTED, hr) << Hex(hr);
    EXPECT_EQ(L"Unexpected error: the vault stand-in was told to throw in IVdxCmdMgr::AddHook",
              velmoratest::TakeErrorDescription());
}

}  // namespace
}  // namespace runtest
