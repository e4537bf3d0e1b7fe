// The print launch dialog in the setup tests: a launch command over files of a small vault (an
// assembly with two parts, a text file it refers to and its drawing), the task instance it
// runs on, and what a user does to and reads off the client's file-reference tree in it.
#pragma once
#include <comdef.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "PrintLaunchIds.h"
#include "PrintUIDlg.h"
#include "SetupResources.h"
#include "UserActions.h"
#include "setup_support.h"

namespace printlaunchtest {

// One item of the command's array, as the dialog wrote it.
struct Item {
    long fileId = 0;
    long folderId = 0;
    std::wstring path;
    std::wstring configuration;
    long kind = 0;
    long version = 0;
    bool restZero = true;  // the fields the dialog does not write
};

// One row of the tree as shown: its indent, its tick (-1: no tick box) and its cells.
struct TreeRow {
    int level = 0;
    int tick = -1;
    std::vector<std::wstring> cells;  // name, folder, configuration, tick, status, version, referenced
};

class PrintLaunchTest : public setuptest::SetupPageTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the dialog over a command that carries these files; true when it ended with OK.
    bool Launch(const std::vector<long>& fileIds, bool show = true);
    std::vector<Item> Items() const;
    std::vector<long> ItemIds() const;

    void SeedLaunch(const wchar_t* name, const _variant_t& value) { instanceState_->SetValue(name, value); }
    std::optional<_variant_t> LaunchValue(const wchar_t* name) const { return instanceState_->Value(name); }
    long LaunchNumber(const wchar_t* name) const;
    standin::CallLog& LaunchLog() const { return launchClient_->Log(); }
    IVdxTaskInstance* Instance() const { return instance_; }

    // The tree's list view in the dialog, its rows, and what a user does to them.
    static HWND TreeWindow(HWND dialog);
    static HWND TreeList(HWND dialog);
    static std::vector<TreeRow> Rows(HWND dialog);
    static std::vector<std::wstring> Names(HWND dialog);
    static void Tick(HWND dialog, int row, bool ticked);
    static void Expand(HWND dialog, int row);

    std::wstring FolderPath() const;

    long parts = 0;
    long frame = 0;    // Frame.fhdasm: refers to the bracket, the plate and the notes
    long bracket = 0;  // Bracket.fhdprt
    long plate = 0;    // Plate.fhdprt
    long notes = 0;    // Notes.txt, which the CAD application does not open
    long drawing = 0;  // Frame.fhddrw, refers to the frame

  private:
    std::unique_ptr<standin::StandIn> launchClient_;
    std::shared_ptr<standin::TaskInstanceState> instanceState_;
    ComPtr<IVdxTaskInstance> instance_;
    SAFEARRAY* items_ = nullptr;
};

}  // namespace printlaunchtest
