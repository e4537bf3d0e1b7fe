// What the dialog tests share: the vault client installed (its libraries carry the dialogs' second
// base and its type library the item records), a vault stand-in, the real clipboard, and views of
// action lists that failure messages can print.
#pragma once
#include <ModalScript.h>
#include <UserActions.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Action.h"
#include "ComPtr.h"
#include "DialogResources.h"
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

inline int IndexOf(const std::vector<std::wstring>& items, const std::wstring& text) {
    const auto at = std::find(items.begin(), items.end(), text);
    return at == items.end() ? -1 : static_cast<int>(at - items.begin());
}

// Selects the entry of that text, as a user picks it.
inline void SelectComboText(HWND dialog, int id, const std::wstring& text) {
    const int index = IndexOf(mfctest::ComboItems(dialog, id), text);
    ASSERT_GE(index, 0) << Narrow(text);
    mfctest::SelectCombo(dialog, id, index);
}

// Picks the command type of that display name in the select command dialog.
inline mfctest::DialogAction ChooseType(const std::wstring& name) {
    return [name](HWND dialog) { SelectComboText(dialog, IDC_COMMAND_TYPE, name); };
}

// The rows of the action editor's command list selected, as clicks with Ctrl do.
inline void SelectCommandRows(HWND dialog, const std::vector<int>& rows) {
    mfctest::SelectListViewItem(dialog, IDC_COMMAND_LIST, -1, false);
    for (size_t i = 0; i < rows.size(); ++i)
        mfctest::SelectListViewItem(dialog, IDC_COMMAND_LIST, rows[i], true, i > 0);
}

// The "Content" column of the action editor's command list.
inline std::vector<std::wstring> ContentColumn(HWND dialog) {
    std::vector<std::wstring> texts;
    for (const auto& row : mfctest::ListViewRows(dialog, IDC_COMMAND_LIST)) texts.push_back(row.at(1));
    return texts;
}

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
