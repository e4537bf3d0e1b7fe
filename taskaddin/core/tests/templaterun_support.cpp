#include "templaterun_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "MacroTemplates.h"
#include "TaskValues.h"
#include "test_support.h"

namespace macrotest {

using fhtest::Hex;
using fhtest::Narrow;

using velmoratest::VelmoraResources;

void TemplateTest::SetUp() {
    SinkTest::SetUp();
    ASSERT_TRUE(vaultRoot.created());
    ASSERT_NE(nullptr, VelmoraResources()) << "Velmora.dll not found: " << GetLastError();
    SetTaskValue(taskvalue::kErrorLogPath, _variant_t(L"Logs"));
}

// `folder` is one folder directly below the root, or empty for the root itself. An id of 0 means
// that there is no such folder yet or that the file could not be added; in the second case the
// test fails and gets an empty path.
std::wstring TemplateTest::AddDocument(const std::wstring& folder, const std::wstring& name, const std::string& text) {
    standin::VaultModel& model = client.Model();
    long folderId = standin::VaultModel::kRootFolderId;
    if (!folder.empty()) {
        folderId = model.FolderIdAt(Root() + L"\\" + folder);
        if (folderId == 0) folderId = model.AddFolder(standin::VaultModel::kRootFolderId, folder);
    }
    const long file = model.AddFile(folderId, name, 1, text);
    EXPECT_NE(0, file) << Narrow(name);
    return file ? model.File(file)->localPath : std::wstring();
}

HRESULT TemplateTest::RunTemplate(WORD id, const std::wstring& file, const std::wstring& configuration) {
    const std::wstring text = LoadScriptResource(VelmoraResources(), id);
    EXPECT_FALSE(text.empty()) << "no template " << id;
    ComPtr<IVdxVault5> vault;
    EXPECT_EQ(S_OK, client.CreateVault(&vault));
    MacroGenerator generator;
    MacroSourceFile source;
    source.path = file;
    source.configuration = configuration;
    source.folderId = standin::VaultModel::kRootFolderId;
    source.version = 1;
    // Generating and running both happen inside Thrown, so a failure of either comes back as the
    // HRESULT. The generator needs Init and SetFile before Generate.
    return fhtest::Thrown([&] {
        generator.Init(vault, task, text);
        generator.SetFile(source);
        manager->RunMacro(generator.Generate(releaseYear));
    });
}

// Fits the relative folder "Logs" that SetUp gives the task, which is looked for below the vault
// root.
std::wstring TemplateTest::ErrorLog() const {
    return FileText(Root() + L"\\Logs\\" + taskState->Guid() + L".log");
}

std::vector<std::wstring> TemplateTest::RecordedPaths() const {
    std::vector<std::wstring> paths;
    for (const std::wstring& call : context.calls) {
        if (call.rfind(L"record ", 0) != 0) continue;
        // The label is the last " [" in the call, so the same characters earlier in the path do no
        // harm. For "record C:\a.pdf [x]" the label is at 15, and 15 - 7 = 8 characters from
        // position 7 give "C:\a.pdf".
        const size_t label = call.rfind(L" [");
        paths.push_back(call.substr(7, label == std::wstring::npos ? std::wstring::npos : label - 7));
    }
    return paths;
}

// Reads in binary so that CR LF stays visible to the tests. A missing or empty file gives empty
// text.
std::wstring TemplateTest::FileText(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One wide character per byte is room enough; double-byte characters need fewer, so the text
    // is cut to the converted length below.
    std::wstring text(bytes.size(), L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                           static_cast<int>(text.size()));
    text.resize(length > 0 ? length : 0);
    return text;
}

}  // namespace macrotest
