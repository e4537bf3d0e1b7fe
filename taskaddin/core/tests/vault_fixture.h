// The task context's tests: a VdxManager bound to the vault stand-in over a fresh vault root, a
// task instance, and helpers to read what the stand-in was asked.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "MacroGenerator.h"
#include "TempFolder.h"
#include "test_support.h"
#include "VaultStandIn.h"
#include "VdxManager.h"

namespace vdxtest {

using velmoratest::Narrow;

inline std::string Hex(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

using velmoratest::Thrown;

inline std::string FileBytes(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
    file << bytes;
    return static_cast<bool>(file);
}

inline bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::wstring Text(const VARIANT& value) {
    _variant_t copy(value);
    if (copy.vt == VT_EMPTY) return L"(empty)";
    if (FAILED(VariantChangeType(&copy, &copy, 0, VT_BSTR)))
        return L"(vt " + std::to_wstring(value.vt) + L")";
    return copy.bstrVal ? std::wstring(copy.bstrVal, SysStringLen(copy.bstrVal)) : std::wstring();
}

class VdxManagerTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.created());
        standIn = std::make_unique<standin::StandIn>(root.path());
        ASSERT_EQ(S_OK, standIn->CreateVault(&vault5));
        ASSERT_EQ(S_OK, vault5.QueryInterface(IidOf<IVdxVault>(), &vault));
        state = std::make_shared<standin::TaskInstanceState>();
        ASSERT_EQ(S_OK, standIn->CreateTaskInstance(state, &task));
    }

    // Init for a run of the given task type.
    void Bind(long taskType, bool replaceOutput = false) {
        const HRESULT hr = manager.Init(vault, taskType, replaceOutput);
        ASSERT_EQ(S_OK, hr) << Hex(hr);
    }

    standin::VaultModel& Model() const { return standIn->Model(); }
    standin::CallLog& Log() const { return standIn->Log(); }
    std::wstring PathIn(const std::wstring& relative) const { return root.path() + L"\\" + relative; }
    void SetValue(const wchar_t* name, const _variant_t& value) { state->SetValue(name, value); }

    // The run's error log, under the vault root.
    void StartLog() {
        SetValue(L"ErrorLogPath", _variant_t(L"Logs"));
        generator.Init(vault5, task, L"");
    }
    std::string LogText() const { return FileBytes(generator.GetErrorLogPath()); }

    // A file the CAD application saved, in a folder that exists on disk.
    std::wstring Save(const std::wstring& path, const std::string& content = "saved") {
        CreateDirectoryW(path.substr(0, path.find_last_of(L'\\')).c_str(), nullptr);
        EXPECT_TRUE(WriteBytes(path, content)) << Narrow(path);
        return path;
    }

    // The document sinks' part for one saved file of `source`: the vault folder, the record, then
    // the CAD application writes it.
    void Output(const std::wstring& path, const std::wstring& configuration, const VdxManager::File* source) {
        manager.SetCurrentSource(source);
        manager.EnsureVaultFolder(path);
        manager.RecordOutput(path, configuration, false);
        Save(path);
    }

    // The end-of-run step, which never raises here.
    HRESULT AddOutputs() {
        HRESULT hr = E_UNEXPECTED;
        const HRESULT raised = Thrown([&] { hr = manager.AddOutputsToVault(vault5, task, generator); });
        EXPECT_EQ(S_OK, raised) << "AddOutputsToVault raised " << Hex(raised);
        return hr;
    }

    // The argument texts of every call of that name, in order.
    std::vector<std::wstring> ArgsOf(const std::wstring& name) const {
        std::vector<std::wstring> args;
        for (const standin::Call& call : Log().CallsTo(name)) args.push_back(call.args);
        return args;
    }

    standin::TempFolder root;
    std::unique_ptr<standin::StandIn> standIn;
    ComPtr<IVdxVault5> vault5;
    ComPtr<IVdxVault> vault;
    std::shared_ptr<standin::TaskInstanceState> state;
    ComPtr<IVdxTaskInstance> task;
    MacroGenerator generator;
    VdxManager manager;
};

}  // namespace vdxtest
