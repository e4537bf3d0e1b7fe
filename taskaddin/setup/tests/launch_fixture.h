// The launch tests' world: the add-in object, a task instance of its own, and the vault
// stand-in's launch dialog (TaskLaunchDialog.h), which calls hooks 44 and 45 as the client does.
#pragma once
#include <comdef.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "FileBrowser.h"
#include "FileSelectionIds.h"
#include "FolderBrowser.h"
#include "ModalScript.h"
#include "RecordArrays.h"
#include "SetupResources.h"
#include "TaskValues.h"
#include "TaskLaunchDialog.h"
#include "UserActions.h"
#include "VdxRecords.h"
#include "VelmoraAddIn.h"
#include "setup_support.h"

namespace launchtest {

using setuptest::Narrow;

// A command item as the client reads it.
struct Item {
    // 1 marks a file and 2 a folder, as FileItem and FolderItem build them; a folder's item has 0
    // for its folder and its version.
    long kind = 0;
    long id = 0;
    long folderId = 0;
    long version = 0;
    std::wstring path;
    // Compares member by member, the path with its case, so comparing two vectors of items also
    // checks their order.
    bool operator==(const Item&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints a failed comparison with it, so it
// has to stay in Item's namespace.
inline std::ostream& operator<<(std::ostream& out, const Item& item) {
    return out << "{kind " << item.kind << ", id " << item.id << ", folder " << item.folderId << ", version "
               << item.version << ", " << Narrow(item.path) << "}";
}

class LaunchTest : public setuptest::SetupPageTest {
  protected:
    void SetUp() override {
        SetupPageTest::SetUp();
        // CreateInstance hands back an object with a reference count of zero, so the AddRef below
        // is what makes the fixture an owner.
        ASSERT_EQ(S_OK, CComObject<CVelmora>::CreateInstance(&addIn_));
        addIn_->AddRef();
        instance_->SetName(L"Release drawings");
    }
    void TearDown() override {
        // Gives back the one reference SetUp took; the check covers a SetUp that stopped before
        // there was an object.
        if (addIn_) addIn_->Release();
        addIn_ = nullptr;
        SetupPageTest::TearDown();
    }

    void SeedInstance(const wchar_t* name, const _variant_t& value) { instance_->SetValue(name, value); }
    void SeedType(long type) { SeedInstance(L"__type", _variant_t(type, VT_I4)); }
    // A conversion task to `format` whose page leaves the user nothing to choose.
    void SeedFixedConversion(long format) {
        // Tests that want a page call this first and then overwrite single values: 0 in FileFormat
        // leaves the format to the user, 9 in the two ThemeAndViewsChecks values leaves the views.
        SeedType(TaskTypeConversion);
        SeedInstance(L"FileFormat", _variant_t(format, VT_I4));
        SeedInstance(L"PromptOutput", _variant_t(false));
        SeedInstance(L"SourceRefs", _variant_t(2L, VT_I4));
        SeedInstance(L"OutputConfs", _variant_t(2L, VT_I4));
        SeedInstance(L"FileConfs", _variant_t(4L, VT_I4));
        SeedInstance(L"OutputSheets", _variant_t(2L, VT_I4));
        SeedInstance(L"FileSheets", _variant_t(4L, VT_I4));
        SeedInstance(L"AsmThemeAndViewsChecks", _variant_t(4L, VT_I4));
        SeedInstance(L"PartThemeAndViewsChecks", _variant_t(4L, VT_I4));
    }

    // The command's items for these vault files, as the client hands over a selection.
    void Select(standin::SafeArrayOwner& items, const std::vector<long>& fileIds) {
        // One record for each id, in the order given. A failed assertion leaves only this helper,
        // not the test that called it.
        ASSERT_EQ(S_OK, standin::CreateRecordVector(vdx::kRecordCmdDataItem, static_cast<ULONG>(fileIds.size()), &items));
        standin::SafeArrayData data(items.get());
        for (std::size_t i = 0; i < fileIds.size(); ++i) {
            // The result is used without a test for null, so each id must be one that the model
            // handed out.
            const auto file = Model().File(fileIds[i]);
            CmdDataItem& record = data.As<CmdDataItem>()[i];
            record.kind = 1;
            record.firstId = file->id;
            record.secondId = file->folderId;
            record.fourthId = file->version;
            // The record needs a real BSTR, with its length in front, because ItemsOf reads the
            // text back with SysStringLen.
            record.firstText = SysAllocString(file->localPath.c_str());
        }
    }
    static std::vector<Item> ItemsOf(SAFEARRAY* array) {
        std::vector<Item> items;
        // No array and an array without elements both read as no items.
        if (!array) return items;
        standin::SafeArrayData data(array);
        for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) {
            const CmdDataItem& record = data.As<CmdDataItem>()[i];
            // A null BSTR stands for an empty text and becomes an empty path.
            items.push_back({record.kind, record.firstId, record.secondId, record.fourthId,
                             record.firstText ? std::wstring(record.firstText, SysStringLen(record.firstText))
                                              : std::wstring()});
        }
        return items;
    }
    Item FileItem(long fileId) const {
        const auto file = Model().File(fileId);
        return {1, fileId, file->folderId, file->version, file->localPath};
    }
    // Zeros for folder and version must match what the command delivers, or the comparison of
    // whole items fails.
    Item FolderItem(long folderId) const { return {2, folderId, 0, 0, Model().Folder(folderId)->localPath}; }
    std::wstring PathOf(long fileId) const { return Model().File(fileId)->localPath; }

    // The paths of __selection_list, in order; how often it was written.
    std::vector<std::wstring> SelectionListPaths() const {
        std::vector<std::wstring> paths;
        // A value never stored, one that is no string and a list without paths all give an empty
        // result; SelectionListWrites tells whether anything was written.
        const auto value = instance_->Value(L"__selection_list");
        if (!value || value->vt != VT_BSTR) return paths;
        // A named copy, because the regex iterator refers to the text and the pattern for as long
        // as it runs.
        const std::wstring text(value->bstrVal, SysStringLen(value->bstrVal));
        // Stopping at the next "<" keeps one match from running over several entries. The text is
        // returned as stored, with entities left undecoded.
        const std::wregex path(L"<path>([^<]*)</path>");
        for (std::wsregex_iterator it(text.begin(), text.end(), path), end; it != end; ++it)
            paths.push_back((*it)[1].str());
        return paths;
    }
    std::size_t SelectionListWrites() const {
        std::size_t writes = 0;
        // Only a match at position 0 counts, and the comma keeps out longer names with the same
        // beginning. Tests that loop over cases clear the log first.
        for (const auto& call : Log().CallsTo(L"IVdxTaskInstance::SetValue"))
            if (call.args.rfind(L"__selection_list,", 0) == 0) ++writes;
        return writes;
    }

    // A launch over the host window with these items; the record as it ended.
    standin::TaskLaunchRecord Launch(standin::SafeArrayOwner& items) {
        // The dialog object ends with this call, so a test that needs PageWindow while the launch
        // runs makes its own TaskLaunchDialog.
        standin::TaskLaunchDialog launch(Client(), addIn_, instance_);
        return launch.Run(HostWindow(), items);
    }

    CComObject<CVelmora>* addIn_ = nullptr;
    // Shared with the launch dialog, so a test can read here what the launch stored. GoogleTest
    // makes a new fixture for each test, but cases looped over inside one test share these values.
    std::shared_ptr<standin::TaskInstanceState> instance_ = std::make_shared<standin::TaskInstanceState>();
};

// In the file selection dialog: the folder browser's answer to Add Folder.
inline void AddFolder(mfctest::ModalScript& script, HWND selection, long folderId) {
    // The answer has to be scripted before the click, since the browser is modal and runs inside
    // it.
    script.ExpectDialog(standin::kFolderBrowserCaption,
                        [folderId](HWND browser) { ASSERT_TRUE(standin::SelectBrowsedFolder(browser, folderId)); });
    mfctest::Click(selection, IDC_SELECTION_ADD_FOLDER);
}

// ... and the file browser's to Add Files, under the file type "All files".
inline void AddFiles(mfctest::ModalScript& script, HWND selection, const std::vector<long>& fileIds) {
    script.ExpectDialog(L"Select Files", [fileIds](HWND browser) {
        ASSERT_TRUE(standin::ChooseBrowsedFileType(browser, L"All files"));
        ASSERT_TRUE(standin::ChooseBrowsedFiles(browser, fileIds));
    });
    mfctest::Click(selection, IDC_SELECTION_ADD_FILES);
}

inline std::wstring Caption(HWND window) {
    // The extra character is room for the terminator that GetWindowTextW writes; its return value
    // leaves that out, so the resize cuts it off again. An empty caption gives a buffer of 1 and a
    // result of length 0.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

inline std::vector<std::wstring> ListedEntries(HWND selection) {
    std::vector<std::wstring> entries;
    // Column 0 holds the entry's text. The rows come in list order, which can differ from the
    // order in which the items are handed over.
    for (const auto& row : mfctest::ListViewRows(selection, IDC_SELECTION_LIST)) entries.push_back(row.at(0));
    return entries;
}

}  // namespace launchtest
