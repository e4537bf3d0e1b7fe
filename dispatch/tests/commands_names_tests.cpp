// Vault files whose folder and file names hold letters beyond ASCII, blanks, every character that
// Windows allows in a name (percent signs too) and paths past 260 characters, through the copy,
// generate and set-card-variables commands of one action run over the selected file: each
// result lands under the file's own name in the folder its path names, and the card gets the
// name as it is. A name is no variable reference: its "%" and "(...)" stay as they are.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileCommands.h"
#include "GenerateFileCommand.h"
#include "MessageBoxes.h"
#include "SetCardVarCommand.h"
#include "commands_runtime_fixture.h"

namespace runtimetest {
namespace {

std::string ReadFile(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Ansi(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(length > 0 ? length : 0, '\0');
    if (length > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

struct Name {
    const char* what;
    std::wstring folder;  // below the vault folder Names, "\" between nested folders
    std::wstring file;
};

std::wstring LongFolder() {
    std::wstring folder;
    for (wchar_t letter : {L'k', L'l', L'm', L'n'}) folder += (folder.empty() ? L"" : L"\\") + std::wstring(60, letter);
    return folder;
}

class NamesTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_TRUE(outer_.created());
        ASSERT_TRUE(boxes_.Installed());
        template_ = outer_.path() + L"\\Template.txt";
        std::ofstream(std::filesystem::path(template_), std::ios::binary) << "Name=%NameOfSelectedFile%\r\n";
        Model().AddVariable(L"Description", 1);
    }

    // The folders of the path below the root, made where missing; the last one's id.
    long AddFolders(const std::wstring& path) {
        long id = standin::VaultModel::kRootFolderId;
        std::wstringstream parts(path);
        std::wstring part;
        while (id && std::getline(parts, part, L'\\')) {
            const long existing = Model().FolderIdAt(Model().Folder(id)->localPath + L"\\" + part);
            id = existing ? existing : Model().AddFolder(id, part);
        }
        return id;
    }

    standin::TempFolder outer_;
    dispatchtest::MessageBoxes boxes_;
    std::wstring template_;
};

TEST_F(NamesTest, CopyGenerateAndCardValuesKeepEachNameAndFolder) {
    const std::vector<Name> names = {
        {"umlauts", L"Bauteile \u00e4\u00f6\u00fc", L"Pr\u00fcfst\u00fcck \u00c4.prt"},
        {"accented capitals", L"\u00c9l\u00e9ments", L"\u00c9tude \u00c0 \u00c7.prt"},
        {"sharp s", L"Ma\u00dfe", L"Stra\u00dfe.prt"},
        {"Greek", L"\u03a9\u03bc\u03ad\u03b3\u03b1", L"\u03a3\u03c7\u03ad\u03b4\u03b9\u03bf.prt"},
        {"CJK", L"\u88fd\u56f3", L"\u90e8\u54c1.prt"},
        {"blanks", L"two  blanks here", L"a b  c.prt"},
        {"characters Windows allows", L"Specials '&^!,;=()[]{}#@$~", L"x '&^!,;=()[]{}#@$~ y.prt"},
        {"percent signs that are no variable", L"100%", L"50% of %Description% and %%.prt"},
        {"a function call's form", L"Left(ab, 1)", L"Length(abc).prt"},
        {"a path past 260 characters", LongFolder(), L"Long part.prt"},
    };
    ASSERT_NE(0, AddFolders(L"Names"));
    for (const Name& name : names) {
        SCOPED_TRACE(name.what);
        const long folder = AddFolders(L"Names\\" + name.folder);
        ASSERT_NE(0, folder);
        const long file = Model().AddFile(folder, name.file, 1, "part");
        ASSERT_NE(0, file);
        // Card values are written on a file checked out here.
        ASSERT_TRUE(Model().CheckOutFile(file, Model().UserName(), Model().ComputerName()));
        const std::wstring folderPath = Model().Folder(folder)->localPath;
        const std::wstring shop = outer_.path() + L"\\Shop " + std::to_wstring(file);
        ASSERT_TRUE(CreateDirectoryW(shop.c_str(), nullptr));

        run_.action.Commands().clear();
        run_.files = FileSelection{};
        run_.files.Append(name.file.c_str(), file, true, folder);
        run_.context.ResetPositions();
        run_.Add<CmdCopyFile>().Set(L"%PathToSelectedFile%", (shop + L"\\%NameOfSelectedFile%").c_str());
        run_.Add<CmdCopyFile>().Set(L"%PathToSelectedFile%", L"%DirOfSelectedFile%\\Copy %NameOfSelectedFile%");
        run_.Add<CmdGenerateFile>().Set(L"%DirOfSelectedFile%\\%NameOfSelectedFile%.txt", template_.c_str(), L"",
                                        false, false);
        run_.Add<CmdSetCardVar>().Set(CmdSetCardVar::TargetFileByPath, L"%PathToSelectedFile%", L"",
                                      L"%NameOfSelectedFile%", L"Description", 1, {});
        EXPECT_TRUE(run_.Run()) << Narrow(boxes_.Summary());
        EXPECT_TRUE(boxes_.Boxes().empty()) << Narrow(boxes_.Summary());

        // Outside the vault: the copy under the file's name, nothing else there.
        EXPECT_EQ("part", ReadFile(shop + L"\\" + name.file));
        std::vector<std::wstring> shopFiles;
        for (const auto& entry : std::filesystem::directory_iterator(shop)) shopFiles.push_back(entry.path().filename());
        EXPECT_EQ(std::vector<std::wstring>{name.file}, shopFiles);
        // In the vault: the copy and the generated file beside the source, in the vault.
        const long copy = Model().FileIdAt(folderPath + L"\\Copy " + name.file);
        EXPECT_NE(0, copy);
        if (copy) {
            EXPECT_EQ(folder, Model().File(copy)->folderId);
        }
        const long generated = Model().FileIdAt(folderPath + L"\\" + name.file + L".txt");
        EXPECT_NE(0, generated);
        if (generated) {
            EXPECT_EQ(folder, Model().File(generated)->folderId);
        }
        // The template's text is written in the ANSI code page, as its lines are read.
        EXPECT_EQ("Name=" + Ansi(name.file) + "\r\n", ReadFile(folderPath + L"\\" + name.file + L".txt"));
        const std::optional<_variant_t> card = Model().CardValue(file, 0, L"Description", L"@");
        EXPECT_TRUE(card.has_value() && card->vt == VT_BSTR && name.file == card->bstrVal);
    }
}

}  // namespace
}  // namespace runtimetest
