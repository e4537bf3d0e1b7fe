// What the dialog tests share: the vault client installed (its libraries carry the dialogs' second
// base and its type library the item records), a vault stand-in, the real clipboard, and views of
// action lists that failure messages can print.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Action.h"
#include "ComPtr.h"
#include "TempFolder.h"
#include "TestActions.h"
#include "VaultStandIn.h"
#include "vdx.h"

namespace dialogtest {

inline std::string Narrow(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(length > 0 ? length - 1 : 0, '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), length, nullptr, nullptr);
    return result;
}

using dispatchtest::MakeAction;

// "id:name" of every action, in list order; a "*" marks a modified one and a "-" a deleted one.
inline std::string Describe(const ActionList& actions) {
    std::wstring text;
    for (const auto& action : actions) {
        if (!text.empty()) text += L" ";
        text += std::to_wstring(action->GetId()) + L":" + action->GetName().GetString();
        if (action->modified) text += L"*";
        if (action->deleted) text += L"-";
    }
    return Narrow(text);
}

// The first column of every row of a list view.
std::vector<std::wstring> RowNames(HWND dialog, int listId);

// The clipboard with nothing on it, or with a text of one format.
void EmptyTheClipboard();
void PutOnClipboard(UINT format, const std::wstring& text);

class VaultTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.created());
        client_ = std::make_unique<standin::StandIn>(root_.path());
        ASSERT_EQ(S_OK, client_->CreateVault(&vault_));
    }
    standin::VaultModel& Model() { return client_->Model(); }
    standin::CallLog& Log() { return client_->Log(); }

    standin::TempFolder root_;
    std::unique_ptr<standin::StandIn> client_;
    ComPtr<IVdxVault5> vault_;
};

}  // namespace dialogtest
