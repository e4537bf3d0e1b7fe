// The scenario loader on the sample scenario and on files with one fault each, and the sample
// seeded into the vault stand-in with the item array a launch gets from it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ClientInstallation.h"
#include "ProgramRun.h"
#include "Scenario.h"
#include "ScenarioVault.h"
#include "TempFolder.h"
#include "VdxRecords.h"
#include "vdx.h"

namespace {

using namespace vaultsim;
using vaultsim_test::BesideThisProgram;
using vaultsim_test::Hex;
using vaultsim_test::Narrow;

std::wstring SampleFolder() { return BesideThisProgram(L"sample-conversion"); }

const ScenarioTaskValue* FindValue(const ScenarioTask& task, const std::wstring& name) {
    for (const ScenarioTaskValue& value : task.values)
        if (value.name == name) return &value;
    return nullptr;
}

std::string ValueText(const _variant_t& value) {
    _variant_t text;
    if (FAILED(VariantChangeTypeEx(&text, const_cast<_variant_t*>(&value), LOCALE_INVARIANT,
                                   VARIANT_ALPHABOOL, VT_BSTR)))
        return "(vt " + std::to_string(value.vt) + ")";
    return Narrow(text.bstrVal);
}

TEST(ScenarioLoader, ReadsTheSampleScenario) {
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(SampleFolder(), &scenario, &error)) << Narrow(error);

    ASSERT_EQ(7u, scenario.variables.size());
    EXPECT_EQ(L"Part number", scenario.variables[1].name);
    EXPECT_EQ(2, scenario.variables[3].type) << "Source version is an integer";
    const std::vector<std::wstring> folders = {L"Converted", L"Parts", L"Assemblies", L"Drawings"};
    EXPECT_EQ(folders, scenario.folders);

    ASSERT_EQ(4u, scenario.files.size());
    const ScenarioFile& bracket = scenario.files[0];
    EXPECT_EQ(L"Parts\\Bracket.fhdprt", bracket.vaultPath);
    EXPECT_EQ(0u, bracket.content.rfind("# A bent sheet-metal bracket", 0)) << bracket.content;
    EXPECT_EQ(2, bracket.versions);
    EXPECT_EQ(L"B", bracket.revisions.at(2));
    EXPECT_EQ(L"Work in progress", bracket.states.at(2));
    ASSERT_EQ(3u, bracket.cards.size());
    EXPECT_EQ(L"Large", bracket.cards[1].configuration);
    EXPECT_EQ("Bent bracket, large", ValueText(bracket.cards[1].value));
    const std::vector<std::wstring> frameReferences = {L"Parts\\Bracket.fhdprt", L"Parts\\Plate.fhdprt"};
    EXPECT_EQ(frameReferences, scenario.files[2].references);

    // Two tasks in file order, each with its own values and selection; the templates are named,
    // their texts come from the add-in before the run.
    ASSERT_EQ(2u, scenario.tasks.size());
    const ScenarioTask& conversion = scenario.tasks[0];
    const ScenarioTask& print = scenario.tasks[1];
    EXPECT_EQ(L"Convert to PDF", conversion.name);
    EXPECT_EQ(L"Print the frame drawing", print.name);
    struct Expected {
        const ScenarioTask* task;
        const wchar_t* name;
        VARTYPE type;
        std::string text;
    } expected[] = {
        {&conversion, L"__type", VT_I4, "1"},
        {&conversion, L"FileFormat", VT_I4, "5"},
        {&conversion, L"OutputPath", VT_BSTR, "<VaultPath>\\Converted\\<Filename>"},
        {&conversion, L"OutputPath2", VT_BSTR, ""},
        {&conversion, L"RefToSource", VT_BOOL, "True"},
        {&conversion, L"ReplaceOutput", VT_BOOL, "False"},
        {&conversion, L"OutputConfs", VT_I4, "4"},
        {&conversion, L"FileSheets", VT_I4, "2"},
        {&conversion, L"FileCardData", VT_BSTR,
         "Description;100;Description\nSource;1;\nSource version;5;\nSource revision;4;\nConfiguration;3;\n"
         "Note;8;Converted by the sample task; do not edit\n"},
        {&print, L"__type", VT_I4, "2"},
        {&print, L"__printer_prname", VT_BSTR, "PDF"},
        {&print, L"__printer_usedrwnfo", VT_BOOL, "False"},
        {&print, L"__printer_margintop", VT_R4, "10"},
        {&print, L"__printer_showprintdlg", VT_BOOL, "False"},
    };
    for (const Expected& e : expected) {
        const ScenarioTaskValue* value = FindValue(*e.task, e.name);
        ASSERT_NE(nullptr, value) << Narrow(e.name);
        EXPECT_EQ(e.type, value->value.vt) << Narrow(e.name);
        EXPECT_EQ(e.text, ValueText(value->value)) << Narrow(e.name);
    }
    EXPECT_EQ(nullptr, FindValue(print, L"FileCardData")) << "the mapping is the conversion's";
    for (const auto& [task, resource] : {std::pair{&conversion, 209}, std::pair{&print, 210}}) {
        const ScenarioTaskValue* script = FindValue(*task, L"__script");
        ASSERT_NE(nullptr, script) << resource;
        EXPECT_EQ(resource, script->scriptResource);
        EXPECT_EQ(VT_EMPTY, script->value.vt) << resource;
    }

    ASSERT_EQ(4u, conversion.selection.size());
    EXPECT_EQ(L"Large", conversion.selection[0].configuration);
    EXPECT_EQ(2, conversion.selection[2].kind);
    EXPECT_EQ(L"Assemblies", conversion.selection[2].vaultPath);
    ASSERT_EQ(1u, print.selection.size());
    EXPECT_EQ(L"Drawings\\FrameDrawing.fhddrw", print.selection[0].vaultPath);
    EXPECT_EQ(L"", print.selection[0].configuration);
    EXPECT_TRUE(conversion.statusAnswers.empty());
    EXPECT_TRUE(print.statusAnswers.empty());
}

TEST(ScenarioLoader, NamesTheLineAndTheFaultOfABadScenario) {
    const std::string file = "[file Parts\\Bracket.fhdprt]\n";
    struct Case {
        const char* what;
        std::string ini;
        std::string error;
    } cases[] = {
        {"unknown section", "# a comment\n[frobnicate]\n",
         "scenario.ini line 2: unknown section [frobnicate]"},
        {"key outside a section", "versions = 2\n",
         "scenario.ini line 1: \"versions\" is outside any section"},
        {"unknown key", file + "colour = red\n",
         "scenario.ini line 2: unknown key \"colour\" in a file section"},
        {"path leaving the vault", "[file ..\\Bracket.fhdprt]\n",
         "scenario.ini line 1: not a vault path below the root: \"..\\Bracket.fhdprt\""},
        {"file twice", file + "[file parts/bracket.fhdprt]\n",
         "scenario.ini line 2: file parts\\bracket.fhdprt is given twice"},
        {"versions not a number", file + "versions = two\n",
         "scenario.ini line 2: versions needs a number from 1 to 100: two"},
        {"versions past the most the stand-in keeps", file + "versions = 2147483647\n",
         "scenario.ini line 2: versions needs a number from 1 to 100: 2147483647"},
        {"revision of a version that does not exist", file + "revision 2 = B\n",
         "scenario.ini line 2: version 2 of Parts\\Bracket.fhdprt does not exist (versions = 1)"},
        {"card of an unknown variable", file + "card Weight = 2\n",
         "scenario.ini line 2: card variable Weight is not in [variables]"},
        {"card value of the wrong type", "[variables]\nWeight = integer\n" + file + "card Weight = heavy\n",
         "scenario.ini line 4: card value of Weight does not fit its type: \"heavy\""},
        {"reference to a file not given", file + "reference = Parts\\Plate.fhdprt\n",
         "scenario.ini line 2: reference Parts\\Plate.fhdprt is not a file of the scenario"},
        {"content missing", "[file Parts\\Plate.fhdprt]\n",
         "scenario.ini line 1: cannot read files\\Plate.fhdprt for Parts\\Plate.fhdprt: 0x80070002 ("},
        {"script file missing", "[task]\nscript file = missing.fhb\n",
         "scenario.ini line 2: cannot read the script file \"missing.fhb\": 0x80070002 ("},
        {"script resource not a resource number", "[task]\nscript resource = 70000\n",
         "scenario.ini line 2: script resource needs a resource number from 1 to 65535: \"70000\""},
        {"task value of no known type", "[task]\ncolour FileFormat = 5\n",
         "scenario.ini line 2: unknown key \"colour FileFormat\" in [task]"},
        {"task value not of its type", "[task]\ninteger FileFormat = PDF\n",
         "scenario.ini line 2: task value FileFormat is no integer: \"PDF\""},
        {"selection of a file not given", "[selection]\nfile Parts\\Plate.fhdprt\n",
         "scenario.ini line 2: selected file Parts\\Plate.fhdprt is not in the vault"},
        {"selection of a later task of a file not given",
         file + "[task]\n[selection]\nfile Parts\\Bracket.fhdprt\n[task]\n[selection]\nfolder Drawings\n",
         "scenario.ini line 7: selected folder Drawings is not in the vault"},
        {"status answer unknown", "[status]\nread 2 = pause\n",
         "scenario.ini line 2: a status read answers cancel, suspend or resume, not \"pause\""},
        {"date that does not exist", "[variables]\nDue = date\n" + file + "card Due = 2024-02-31\n",
         "scenario.ini line 4: card value of Due does not fit its type: \"2024-02-31\""},
        {"byte that is not UTF-8", file + "# caf\xE9\n",
         "scenario.ini line 2: not UTF-8 text"},
    };
    for (const Case& c : cases) {
        standin::TempFolder folder;
        std::filesystem::create_directory(std::filesystem::path(folder.path() + L"\\files"));
        std::ofstream(std::filesystem::path(folder.path() + L"\\files\\Bracket.fhdprt")) << "type: part\n";
        std::ofstream(std::filesystem::path(folder.path() + L"\\scenario.ini"), std::ios::binary) << c.ini;
        Scenario scenario;
        std::wstring error;
        EXPECT_FALSE(LoadScenario(folder.path(), &scenario, &error)) << c.what;
        EXPECT_EQ(0u, Narrow(error).rfind(c.error, 0)) << c.what << "\n  got: " << Narrow(error);
        EXPECT_TRUE(scenario.files.empty()) << c.what << ": a failed load leaves an empty scenario";
    }
}

TEST(ScenarioLoader, ReadsFoldersAndStatusAnswersOfAFileWithCrLfLines) {
    standin::TempFolder folder;
    std::ofstream(std::filesystem::path(folder.path() + L"\\scenario.ini"), std::ios::binary)
        << "\xEF\xBB\xBF[folders]\r\nArchive/2024\r\narchive\r\n[status]\r\nread 2 = suspend\r\n"
           "; resumed later\r\nread 4 = resume\r\nread 6 = cancel\r\n";
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(folder.path(), &scenario, &error)) << Narrow(error);
    const std::vector<std::wstring> folders = {L"Archive", L"Archive\\2024"};
    EXPECT_EQ(folders, scenario.folders) << "parents first, each once";
    const std::map<long, long> answers = {{2, 10}, {4, 11}, {6, 6}};
    ASSERT_EQ(1u, scenario.tasks.size()) << "a scenario without [task] has one task";
    EXPECT_EQ(answers, scenario.tasks[0].statusAnswers);
    EXPECT_TRUE(scenario.tasks[0].name.empty());
}

TEST(ScenarioLoader, GivesEachTaskTheSectionsBelowIt) {
    standin::TempFolder folder;
    std::filesystem::create_directory(std::filesystem::path(folder.path() + L"\\files"));
    std::ofstream(std::filesystem::path(folder.path() + L"\\files\\Bracket.fhdprt")) << "type: part\n";
    std::ofstream(std::filesystem::path(folder.path() + L"\\scenario.ini"), std::ios::binary)
        << "[file Parts\\Bracket.fhdprt]\n"
           "[selection]\nfile Parts\\Bracket.fhdprt\n[status]\nread 1 = cancel\n"
           "[task]\nname = First\nFileCardData = A;8;one\ninteger FileFormat = 5\n"
           "[task]\nname = Second\nFileCardData = B;8;two\n[selection]\nfolder Parts\n[status]\nread 1 = "
           "suspend\n"
           "[task]\n";
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(folder.path(), &scenario, &error)) << Narrow(error);
    ASSERT_EQ(3u, scenario.tasks.size());
    const ScenarioTask& first = scenario.tasks[0];
    EXPECT_EQ(L"First", first.name) << "the first [task] takes what stands above it";
    ASSERT_EQ(1u, first.selection.size());
    EXPECT_EQ(L"Parts\\Bracket.fhdprt", first.selection[0].vaultPath);
    EXPECT_EQ((std::map<long, long>{{1, 6}}), first.statusAnswers);
    ASSERT_EQ(2u, first.values.size());
    EXPECT_EQ(L"FileFormat", first.values[0].name);
    EXPECT_EQ("A;8;one\n", ValueText(first.values[1].value));

    const ScenarioTask& second = scenario.tasks[1];
    EXPECT_EQ(L"Second", second.name);
    ASSERT_EQ(1u, second.selection.size());
    EXPECT_EQ(2, second.selection[0].kind);
    EXPECT_EQ((std::map<long, long>{{1, 10}}), second.statusAnswers);
    ASSERT_EQ(1u, second.values.size());
    EXPECT_EQ("B;8;two\n", ValueText(second.values[0].value));

    const ScenarioTask& third = scenario.tasks[2];
    EXPECT_TRUE(third.name.empty() && third.values.empty() && third.selection.empty() &&
                third.statusAnswers.empty());
}

// The sample in the vault stand-in: what a run starts from.
TEST(ScenarioVault, SeedsTheSampleAndMakesItsItems) {
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(SampleFolder(), &scenario, &error)) << Narrow(error);
    standin::TempFolder base;
    std::unique_ptr<standin::ClientInstallation> installation;  // the item records' type library
    HRESULT hr =
        standin::ClientInstallation::Install(base.path(), standin::TypeLibBesideProgram(), &installation);
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    const std::wstring root = base.path() + L"\\Vault";
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    standin::VaultModel model(root);
    ASSERT_TRUE(SeedVault(scenario, model, &error)) << Narrow(error);

    const long bracket = model.FileIdAt(root + L"\\Parts\\Bracket.fhdprt");
    const long plate = model.FileIdAt(root + L"\\Parts\\Plate.fhdprt");
    const long frame = model.FileIdAt(root + L"\\Assemblies\\Frame.fhdasm");
    ASSERT_NE(0, bracket);
    EXPECT_NE(0, model.FolderIdAt(root + L"\\Drawings"));
    EXPECT_EQ(2, model.LatestVersion(bracket));
    EXPECT_EQ(L"A", model.Revision(bracket, 1));
    EXPECT_EQ(L"Work in progress", model.WorkflowState(bracket, 0));
    std::optional<_variant_t> large = model.CardValue(bracket, 0, L"Description", L"Large");
    ASSERT_TRUE(large.has_value());
    EXPECT_EQ("Bent bracket, large", ValueText(*large));
    EXPECT_EQ(std::vector<long>({bracket, plate}), model.References(frame, 0));
    EXPECT_TRUE(model.VariableId(L"Source version").has_value());
    std::ifstream copy(std::filesystem::path(root + L"\\Parts\\Bracket.fhdprt"));
    std::string firstLine;
    std::getline(copy, firstLine);
    EXPECT_EQ("# A bent sheet-metal bracket in two sizes, with its flat pattern.", firstLine);

    standin::SafeArrayOwner items;
    hr = BuildItems(scenario.tasks[0], model, &items);
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    ULONG count = 0;
    hr = standin::RecordVectorLength(items.get(), sizeof(CmdDataItem), &count);
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    ASSERT_EQ(4u, count);
    standin::SafeArrayData data(items.get());
    const CmdDataItem* item = data.As<CmdDataItem>();
    EXPECT_EQ(1, item[0].kind);
    EXPECT_EQ(bracket, item[0].firstId);
    EXPECT_EQ(model.File(bracket)->folderId, item[0].secondId);
    EXPECT_EQ(2, item[0].fourthId) << "the latest version";
    EXPECT_EQ(Narrow(root + L"\\Parts\\Bracket.fhdprt"), Narrow(item[0].firstText));
    EXPECT_EQ("Large", Narrow(item[0].secondText));
    EXPECT_EQ(2, item[2].kind);
    EXPECT_EQ(model.FolderIdAt(root + L"\\Assemblies"), item[2].firstId);
    EXPECT_EQ(Narrow(root + L"\\Assemblies"), Narrow(item[2].firstText));
    EXPECT_EQ("Flat pattern", Narrow(item[3].secondText));
}

}  // namespace
