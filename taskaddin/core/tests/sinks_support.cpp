/*
 * Turns what a sink asks of its task context into strings that a test can compare, and drives
 * macros through a started controller. A test sets its task values, calls StartTask, then
 * RunDirectives, and checks the context's calls, in the order they were made, against what
 * Recorded builds.
 */
#include "ComError.h"
#include "sinks_support.h"

namespace sinktest {

using fhtest::Hex;
using fhtest::Narrow;

void RecordingContext::EnsureVaultFolder(const std::wstring& path) {
    // The refusal is thrown before the call is noted, so a refused call leaves no trace in the
    // list.
    if (FAILED(failure)) ThrowComError(failure, L"vault folder refused");
    calls.push_back(L"folder " + path);
}

void RecordingContext::RecordOutput(const std::wstring& path, const std::wstring& configuration, bool isLog) {
    if (FAILED(failure)) ThrowComError(failure, L"output refused");
    calls.push_back(L"record " + path + L" [" + configuration + L"]" + (isLog ? L" log" : L""));
}

std::vector<std::wstring> Recorded(const std::wstring& path, const std::wstring& label) {
    return {L"folder " + path, L"record " + path + L" [" + label + L"]"};
}

std::string Quoted(const std::wstring& text) {
    std::string quoted(1, '"');
    quoted += Narrow(text);
    quoted += '"';
    return quoted;
}

void SinkTest::SetUp() {
    ControllerTest::SetUp();
    ASSERT_EQ(S_OK, standin::CreateTaskInstanceObject(taskState, taskLog, &task));
}

void SinkTest::SetTaskValue(const wchar_t* name, const _variant_t& value) {
    taskState->SetValue(name, value);
}

void SinkTest::StartTask(long taskType) {
    MakeController(fhtest::ShortTiming());
    // MakeController has already called Init with no context and no task, as a script task. This
    // second Init must come before Start, so that the application starts under the recording
    // context and the chosen task type.
    manager->Init(&context, taskType, task, 2024);
    ASSERT_NO_FATAL_FAILURE(Start());
}

void SinkTest::RunDirectives(const std::string& lines) {
    const HRESULT hr =
        fhtest::Thrown([&] { manager->RunMacro(_bstr_t(("#ferncad directives\n" + lines).c_str())); });
    EXPECT_EQ(S_OK, hr) << Hex(hr) << " " << Narrow(manager->GetLastErrorText().GetString()) << "\n" << lines;
}

IFernDocumentPtr SinkTest::Open(const std::wstring& file) {
    IFernDocumentPtr document;
    const HRESULT hr = manager->Application()->OpenDocument(_bstr_t(file.c_str()), &document);
    EXPECT_EQ(S_OK, hr) << Hex(hr) << " " << Narrow(file);
    return document;
}

}  // namespace sinktest
