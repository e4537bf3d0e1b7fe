// What the document and view sink tests share: a task context that records what the sinks ask
// of it, and a fixture with a controller of the CAD stand-in for a task of a chosen type.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "cad_support.h"
#include "VaultStandIn.h"
#include "VdxManager.h"

namespace sinktest {

// The sinks' calls as "folder <path>" and "record <path> [<label>]"; with `failure` set, both
// calls raise it instead.
class RecordingContext : public VdxManager {
  public:
    void EnsureVaultFolder(const std::wstring& path) override;
    void RecordOutput(const std::wstring& path, const std::wstring& configuration, bool isLog) override;

    std::vector<std::wstring> calls;
    HRESULT failure = S_OK;
};

// The calls that one recorded saved file makes.
std::vector<std::wstring> Recorded(const std::wstring& path, const std::wstring& label);

// `text` as a quoted word of a directive macro.
std::string Quoted(const std::wstring& text);

class SinkTest : public fhtest::ControllerTest {
  protected:
    void SetUp() override;

    // A task value for the next StartTask.
    void SetTaskValue(const wchar_t* name, const _variant_t& value);
    // A fresh controller for a task of `taskType` with the context and the task values, started.
    void StartTask(long taskType);
    // Runs the directive lines in the application and expects them to have run.
    void RunDirectives(const std::string& lines);
    // Opens `file` in the application outside a macro.
    IFernDocumentPtr Open(const std::wstring& file);

    RecordingContext context;
    std::shared_ptr<standin::CallLog> taskLog = std::make_shared<standin::CallLog>();
    std::shared_ptr<standin::TaskInstanceState> taskState = std::make_shared<standin::TaskInstanceState>();
    ComPtr<IVdxTaskInstance> task;
};

}  // namespace sinktest
