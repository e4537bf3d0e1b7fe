// What the command tests share: the stand-in's vault under a temporary folder, with the folders
// Parts (holding the selected file Bracket.prt) and Drawings (the current folder), a folder
// Outside beside the vault, a run context over them, and the message boxes the commands show.
#pragma once
#include <comutil.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Action.h"
#include "ActionData.h"
#include "Cmd.h"
#include "MessageBoxes.h"
#include "TempFolder.h"
#include "Variable.h"
#include "VaultStandIn.h"

namespace commandtest {

inline std::wstring Str(const CString& text) { return text.GetString(); }

inline bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string ReadFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::wstring& path, const std::string& content) {
    std::ofstream(std::filesystem::path(path), std::ios::binary) << content;
}

// Every file and folder below `folder`, as full paths.
inline std::vector<std::wstring> Entries(const std::wstring& folder) {
    std::vector<std::wstring> entries;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        entries.push_back(entry.path().wstring());
    return entries;
}

// The system's message for a Win32 error, as FormatMessage gives it in the user's language.
inline std::wstring SystemText(DWORD code) {
    wchar_t text[1024] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 1024, nullptr);
    return text;
}

class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp.created());
        ASSERT_TRUE(boxes.Installed());
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        root = temp.path() + L"\\Vault";
        outside = temp.path() + L"\\Outside";
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
        client = std::make_unique<standin::StandIn>(root);
        standin::VaultModel& model = client->Model();
        partsId = model.AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
        drawingsId = model.AddFolder(standin::VaultModel::kRootFolderId, L"Drawings");
        bracketId = model.AddFile(partsId, L"Bracket.prt", 1, "bracket v1");
        ASSERT_TRUE(partsId && drawingsId && bracketId);
        ASSERT_EQ(S_OK, client->CreateVault(&vault));

        files.Append(L"Bracket.prt", bracketId, true, partsId);
        context.files = &files;
        context.ResetPositions();
        context.vault = vault;
        context.currentFolderId = drawingsId;
        context.action = &action;
    }
    void TearDown() override {
        context.vault = nullptr;
        vault = nullptr;
        client.reset();
        CoUninitialize();
    }

    template <class Command>
    Command& Make() {
        action.Commands().push_back(std::make_unique<Command>(&action));
        return static_cast<Command&>(*action.Commands().back());
    }

    // A run-time variable with a value, as a prompt of the run leaves it.
    void Answer(const wchar_t* name, const std::wstring& value) {
        auto variable = std::make_unique<Variable>();
        variable->SetName(name);
        variable->SetType(Variable::VarTypeRuntimeVariable);
        variable->SetValue(value.c_str());
        action.Variables().push_back(std::move(variable));
    }

    std::wstring FolderPath(long id) const { return client->Model().Folder(id)->localPath; }
    std::wstring Parts() const { return FolderPath(partsId); }
    std::wstring Drawings() const { return FolderPath(drawingsId); }
    std::wstring BracketPath() const { return client->Model().File(bracketId)->localPath; }

    // The vault's own text for a code, the second of its two.
    std::wstring VaultText(HRESULT code) {
        _bstr_t name;
        _bstr_t description;
        EXPECT_EQ(S_OK, vault->GetErrorNameAndDescription(code, name.GetAddress(), description.GetAddress()));
        return static_cast<const wchar_t*>(description);
    }

    // The texts of the message boxes shown since the last call, each checked for the caption.
    std::vector<std::wstring> TakeBoxes() {
        std::vector<std::wstring> texts;
        for (std::size_t i = boxesTaken_; i < boxes.Boxes().size(); ++i) {
            EXPECT_EQ(L"Dispatch", boxes.Boxes()[i].caption) << boxes.Boxes()[i].text;
            texts.push_back(boxes.Boxes()[i].text);
        }
        boxesTaken_ = boxes.Boxes().size();
        return texts;
    }

    dispatchtest::MessageBoxes boxes;
    standin::TempFolder temp;
    std::wstring root;
    std::wstring outside;
    std::unique_ptr<standin::StandIn> client;
    ComPtr<IVdxVault5> vault;
    long partsId = 0;
    long drawingsId = 0;
    long bracketId = 0;
    Action action;
    FileSelection files;
    ActionData context;

  private:
    std::size_t boxesTaken_ = 0;
};

}  // namespace commandtest
