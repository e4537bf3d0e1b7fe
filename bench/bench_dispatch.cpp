// The dispatch add-in, Dispatch.dll of the build tree created through COM in the vault stand-in
// as the client creates it:
//  - a menu action of 20 commands (card values and file names expanded, jumps, a registry value
//    and a parameter file per document, a loop over the documents) over 1,000 and 10,000
//    selected files: time(10,000) / time(1,000) <= 10.5;
//  - a before-check-out event with 1,000 stored actions of which one matches: < 5 ms an event;
//  - the stored list of those 1,000 actions loaded and saved, against reading and writing the
//    same stored text through the vault's dictionary: <= 2 times;
//  - the expansion of a 1 KiB text with 20 variables, against copying the text and looking the
//    20 names up: <= 3 times.
#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "Action.h"
#include "ActionData.h"
#include "ActionStore.h"
#include "AddIn.h"
#include "BenchHarness.h"
#include "ClientInstallation.h"
#include "HostEvents.h"
#include "Scenario.h"
#include "ScenarioVault.h"
#include "ScenarioWriter.h"
#include "TempFolder.h"
#include "VarHandler.h"

namespace {

// Called twice: the first call, with no buffer, answers the number of UTF-8 bytes, and the second
// fills a string of that size. The length goes in explicitly, so no terminating zero is counted,
// and an empty text gives an empty string.
std::string Narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// Found relative to the running program and not to the current directory: the file name is cut off
// at the last backslash and the path goes up one level, so C:\b\bench\x.exe gives
// C:\b\bench\..\dispatch\Dispatch.dll.
std::wstring DispatchDll() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring program(path, length);
    return program.substr(0, program.find_last_of(L'\\')) + L"\\..\\dispatch\\Dispatch.dll";
}

// Each jump leads to the label right behind it, so the same commands follow whether its condition
// holds or not. A change to the card values therefore can't shorten the walk; the conditions only
// make the add-in expand their variables.
std::string WalkAction(const std::wstring& work) {
    // The folder must already hold template.txt and a params subfolder, which wmain makes before
    // any part runs. Each document writes a parameter file named after itself, so 1,000 documents
    // leave 1,000 files there.
    const std::string out = Narrow(work);
    return "[action Walk]\nmenu = Bench\\Walk\n"
           "command = for all documents\n"
           "command = jump: %Description% = none -> l1\ncommand = label: l1\n"
           "command = jump: %NameOfSelectedFile% = x -> l2\ncommand = label: l2\n"
           "command = jump: %SelectedFileCurrentWorkflowState% = Released -> l3\ncommand = label: l3\n"
           "command = jump: %PathToSelectedFile% = x -> l4\ncommand = label: l4\n"
           "command = jump: %DirOfSelectedFile% = x -> l5\ncommand = label: l5\n"
           "command = jump: %Description% %NameOfSelectedFile% = x -> l6\ncommand = label: l6\n"
           "command = registry: HKEY_CURRENT_USER\\Software\\VaultAddInsBench\\Last = %NameOfSelectedFile% %Description% | string\n"
           "command = generate file: " + out + "\\template.txt -> " + out + "\\params\\%NameOfSelectedFile%.txt\n"
           "command = jump: %Part number% != x -> l7\ncommand = label: l7\n"
           "command = jump: always -> l8\ncommand = label: l8\n"
           "command = end for all documents\n";
}

// Writes count - 1 actions for folders named Elsewhere and the one for Parts last. With count =
// 1000 these are Elsewhere 1 to Elsewhere 999, then Parts, so the matching action stands behind
// all the others in the list.
std::string CheckOutActions(long count) {
    std::string ini;
    for (long n = 1; n < count; ++n)
        ini += "[action Elsewhere " + std::to_string(n) + "]\non = before check-out\npath = %\\Elsewhere" +
               std::to_string(n) + "\\%\ncommand = jump: %Description% = none -> done\ncommand = label: done\n";
    // Cancels the check-out only when Description is "none"; any other value takes the second jump
    // over the cancel command to done. The benchmark needs check-outs that go through, so the card
    // values of the part files must not be "none".
    ini += "[action Parts]\non = before check-out\npath = %\\Parts\\%\n"
           "command = jump: %Description% = none -> refuse\ncommand = jump: always -> done\n"
           "command = label: refuse\ncommand = cancel: TRUE\ncommand = label: done\n";
    return ini;
}

// One vault of a scenario, with the dispatch add-in created and described in it.
struct Run {
    // Does all the untimed preparation and leaves its outcome in ok. A constructor can't return a
    // failure, so callers must test ok before they use anything else here.
    Run(const std::wstring& base, const std::string& ini) : client(base + L"\\vault") {
        CreateDirectoryW((base + L"\\vault").c_str(), nullptr);
        const std::wstring folder = base + L"\\scenario";
        vaultsim::Scenario scenario;
        std::wstring problem;
        // The steps depend on each other and stop at the first failure: the scenario files are
        // written before they are loaded, and the client's objects are created before the model is
        // filled from the loaded scenario.
        ok = bench::WriteScenario(folder, ini, L"part.fhdprt", "part\r\n") &&
             vaultsim::LoadScenario(folder, &scenario, &problem) && SUCCEEDED(client.Create()) &&
             vaultsim::SeedVault(scenario, client.standIn.Model(), &problem);
        vaultsim::Options options;
        options.progId = vaultsim::kDispatchAddInProgId;
        CLSID clsid{};
        // These three answer 0 for success, unlike the bool helpers above, hence the comparisons.
        // The class id found by the first is what the second creates, so the DLL must have been
        // registered before a Run is made.
        ok = ok && vaultsim::FindClass(options, &clsid) == 0 && vaultsim::CreateAddIn(options, clsid, &addIn) == 0 &&
             vaultsim::Describe(addIn, client) == 0;
        if (!ok) std::fwprintf(stderr, L"bench_dispatch: %ls\n", problem.c_str());
        // Stays null when a step failed, since it is built from the add-in that those steps
        // create.
        if (ok) host = std::make_unique<standin::HostEvents>(client.standIn, addIn, client.registrations);
    }
    // Takes the part's number, counted from 1 as in the scenario, and looks its path up below the
    // vault's root. The path is widened one char at a time, which is right for ASCII only.
    long FileId(long n) const {
        const std::string path = bench::PartPath(n);
        return client.standIn.Model().FileIdAt(client.standIn.Model().RootPath() + L"\\" +
                                               std::wstring(path.begin(), path.end()));
    }
    // Compares the whole menu text, so the caller must spell it exactly as the action's menu line
    // does. Without a match the answer is 0.
    long MenuId(const std::wstring& text) const {
        for (const standin::Registration& registration : client.registrations->Registrations())
            if (registration.menuText == text) return registration.id;
        return 0;
    }

    // Members are destroyed in reverse order, so the host goes first, then the add-in, and the
    // client that both work with goes last. Keep this order when adding members.
    vaultsim::Client client;
    ComPtr<IVdxAddIn5> addIn;
    std::unique_ptr<standin::HostEvents> host;
    bool ok = false;
};

// Prepares one vault for each size before timing starts, then lets the sizes take turns. All the
// vaults stay alive until the end because the measured functions refer to them.
bool MenuAction(const bench::Options& options, const std::wstring& work) {
    const std::vector<long> sizes = options.smoke ? std::vector<long>{100} : std::vector<long>{1000, 10000};
    // Declared before runs, so that the vaults are gone before the temporary folders under them
    // are removed.
    std::vector<std::unique_ptr<standin::TempFolder>> temps;
    std::vector<std::unique_ptr<Run>> runs;
    std::vector<std::function<void()>> measures;
    bool done = true;
    for (const long size : sizes) {
        temps.push_back(std::make_unique<standin::TempFolder>());
        runs.push_back(std::make_unique<Run>(temps.back()->path(), "[variables]\nDescription = text\nPart number = text\n\n" +
                                                                        bench::PartFiles(size, "part.fhdprt") + WalkAction(work)));
        // Refers to the object on the heap and not to the vector's element, so it stays valid when
        // runs grows for the next size.
        Run& run = *runs.back();
        if (!run.ok) return false;
        // Looked up once, outside the timed function, so that the path lookups don't count as the
        // add-in's time. Copies of the function share the one list.
        auto fileIds = std::make_shared<std::vector<long>>();
        for (long n = 1; n <= size; ++n) fileIds->push_back(run.FileId(n));
        const long command = run.MenuId(L"Bench\\Walk");
        // The command stands left of "&& done", so it runs even after an earlier failure, and one
        // failed run keeps done false for good.
        auto once = [&run, &done, command, fileIds] {
            done = run.host->RunMenuCommand(command, *fileIds, {}, standin::VaultModel::kRootFolderId).result == S_OK && done;
        };
        // A first, untimed run makes the parameter files, which the timed runs then write over.
        once();
        measures.push_back(once);
    }
    const std::vector<bench::Figure> figures = bench::MeasureInterleaved(options.repetitions, measures);
    if (!done) return std::fwprintf(stderr, L"bench_dispatch: the menu action failed\n"), false;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        bench::PrintFigure("dispatch_menu_action", sizes[i], options.repetitions, figures[i],
                           bench::Value("per_file_us", figures[i].median * 1000 / sizes[i]));
    // A smoke run has a single figure, so figures[1] exists only without it. Ten times the files
    // at the same cost per file give 10; the limit leaves 5 percent above that.
    if (!options.smoke)
        bench::PrintRatio("dispatch_menu_10000_over_1000", figures[1].median / figures[0].median, 10.5);
    return true;
}

// Measures two things with one vault: the event that searches the stored actions, and the loading
// and saving of the list that holds them.
bool CheckOutAndStore(const bench::Options& options) {
    const long actions = options.smoke ? 10 : 1000;
    standin::TempFolder temp;
    Run run(temp.path(), "[variables]\nDescription = text\n\n" + bench::PartFiles(10, "part.fhdprt") + CheckOutActions(actions));
    if (!run.ok) return false;
    // One repetition times 20 events together, and the result is divided again: a median of 60 ms
    // is printed as 3 ms an event.
    constexpr int kEvents = 20;
    const long file = run.FileId(3);
    bool allowed = true;
    const bench::Figure events = bench::Measure(options.repetitions, nullptr, [&] {
        // CheckOut comes before "&& allowed", so a refused event doesn't shorten the rest of the
        // repetition; the refusal is reported after the measurement.
        for (int i = 0; i < kEvents; ++i) allowed = run.host->CheckOut({file}).performed && allowed;
    });
    if (!allowed) return std::fwprintf(stderr, L"bench_dispatch: a check-out was refused\n"), false;
    bench::PrintFigure("dispatch_before_checkout", actions, options.repetitions, events,
                       bench::Value("per_event_ms", events.median / kEvents));
    // The figure is an absolute time in milliseconds held against a limit of 5, although it is
    // printed through the ratio helper.
    if (!options.smoke) bench::PrintRatio("dispatch_before_checkout_ms_per_event", events.median / kEvents, 5);

    // The stored list, through the add-in's store and raw through the same dictionary.
    ComPtr<IVdxDictionary> dictionary;
    if (FAILED(run.client.vault->GetDictionary(_bstr_t(kActionDictionaryName), VARIANT_FALSE, &dictionary))) return false;
    ActionList list;
    ActionStore store(list);
    bool stored = true;
    std::size_t length = 0;
    // In turns: a load, a save of what it loaded, and the same text fetched and stored raw.
    const std::vector<bench::Figure> figures = bench::MeasureInterleaved(
        options.repetitions,
        {[&] { stored = store.LoadActions(run.client.vault) && stored; },
         [&] { stored = store.SaveActions(run.client.vault, nullptr) && stored; },
         [&] {
             // GetText hands over a string that the caller owns, hence the SysFreeString. The same
             // text is written back unchanged, so the next turn's load finds the list it expects.
             // Its length is kept for the stored_chars figure.
             BSTR text = nullptr;
             dictionary->GetText(_bstr_t(kDictKeyActions), &text);
             length = SysStringLen(text);
             dictionary->SetText(_bstr_t(kDictKeyActions), text);
             SysFreeString(text);
         }});
    // Checked after all repetitions: the list must hold exactly the stored number of actions, so
    // repeated loads that added to it instead of replacing it would fail here too.
    if (!stored || static_cast<long>(list.size()) != actions)
        return std::fwprintf(stderr, L"bench_dispatch: the stored list did not load and save\n"), false;
    const bench::Figure& load = figures[0];
    const bench::Figure& save = figures[1];
    const bench::Figure& raw = figures[2];
    bench::PrintFigure("dispatch_store_load", actions, options.repetitions, load, bench::Value("stored_chars", static_cast<double>(length)));
    bench::PrintFigure("dispatch_store_save", actions, options.repetitions, save);
    bench::PrintFigure("dispatch_store_raw", actions, options.repetitions, raw);
    // Load and save are added up because one raw turn does both a fetch and a store. With 6 ms, 8
    // ms and 7 ms the ratio is (6 + 8) / 7 = 2.
    if (!options.smoke)
        bench::PrintRatio("dispatch_store_over_raw", (load.median + save.median) / raw.median, 2,
                          "the rest is the heap blocks of the actions' objects, see below");
    return true;
}

bool Expansion(const bench::Options& options) {
    standin::TempFolder temp;
    standin::StandIn client(temp.path());
    standin::VaultModel& model = client.Model();
    const long parts = model.AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
    const long file = model.AddFile(parts, L"Bracket.fhdprt");
    ComPtr<IVdxVault5> vault;
    if (FAILED(client.CreateVault(&vault))) return false;
    Action action;
    std::map<std::wstring, std::wstring> lookups;
    std::wstring text;
    for (int n = 1; n <= 20; ++n) {
        auto variable = std::make_unique<Variable>();
        const std::wstring name = L"Var" + std::to_wstring(n);
        variable->SetName(name.c_str());
        variable->SetType(Variable::VarTypeStaticString);
        variable->SetValue((L"value " + std::to_wstring(n)).c_str());
        lookups[name] = L"value " + std::to_wstring(n);
        action.Variables().push_back(std::move(variable));
        text += L"%" + name + L"% and some text around it to make up a kibibyte of words.";
    }
    text.resize(1024, L'.');
    FileSelection files;
    files.Append(L"Bracket.fhdprt", file, true, parts);
    // Holds pointers to files and action, both locals of this function, so they must outlive each
    // expansion that uses the context.
    ActionData context;
    context.files = &files;
    context.ResetPositions();
    context.vault = vault;
    context.currentFolderId = parts;
    context.action = &action;
    const int rounds = options.smoke ? 10 : 1000;
    // Converted once here, so that making the CString is not part of the expansion's time.
    const CString source(text.c_str());
    std::size_t expandedLength = 0;
    const auto expandRounds = [&] {
        for (int i = 0; i < rounds; ++i) {
            // A new handler for each text, so the cost of setting one up counts in the expansion's
            // figure.
            VarHandler handler(&context);
            expandedLength += handler.ExpandString(source, false).GetLength();
        }
    };
    std::size_t copied = 0;
    // The yardstick: one copy of the text and a map lookup for each name. The sizes are added up
    // so that the work has a result that is used; one round adds 1,024 for the text and 151 for
    // the values, 1,175 in all.
    const auto copyRounds = [&] {
        for (int i = 0; i < rounds; ++i) {
            std::wstring target = text;
            for (const auto& [name, value] : lookups) copied += lookups.find(name)->second.size();
            copied += target.size();
        }
    };
    // The two take turns, repetition by repetition, so that a burst of load on the shared machine
    // falls on both sides of the ratio alike.
    std::vector<double> expandTimes;
    std::vector<double> copyTimes;
    for (int repetition = 0; repetition < options.repetitions; ++repetition) {
        // Measure with one repetition gives a single time, whose median is that time. The samples
        // are collected here and summarised after the loop, which is what lets the two sides
        // alternate.
        expandTimes.push_back(bench::Measure(1, nullptr, expandRounds).median);
        copyTimes.push_back(bench::Measure(1, nullptr, copyRounds).median);
    }
    const bench::Figure expand = bench::Summarise(expandTimes);
    const bench::Figure copy = bench::Summarise(copyTimes);
    context.vault = nullptr;
    bench::PrintFigure("dispatch_expansion_1kib", rounds, options.repetitions, expand,
                       bench::Value("per_text_us", expand.median * 1000 / rounds));
    bench::PrintFigure("dispatch_copy_and_lookups_1kib", rounds, options.repetitions, copy,
                       bench::Value("per_text_us", copy.median * 1000 / rounds));
    if (!options.smoke) bench::PrintRatio("dispatch_expansion_over_copy", expand.median / copy.median, 3);
    // Reads both sums, so the timed loops can't be dropped as having no effect, and fails the part
    // if either produced nothing.
    return expandedLength > 0 && copied > 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bench::Options options = bench::ParseOptions(argc, argv);
    // Declared first and so destroyed last: COM stays initialised until the installation and its
    // folder are gone.
    vaultsim::ComApartment apartment;
    standin::TempFolder base;
    std::unique_ptr<standin::ClientInstallation> installation;
    if (FAILED(standin::ClientInstallation::Install(base.path(), standin::TypeLibBesideProgram(), &installation)))
        return std::fwprintf(stderr, L"bench_dispatch: cannot install the vault client\n"), 1;
    // Must come before the parts run, because each Run looks the add-in's class up in the
    // registration made here.
    if (vaultsim::RegisterDll(DispatchDll()) != 0) return 1;
    const std::wstring work = base.path() + L"\\work";
    CreateDirectoryW(work.c_str(), nullptr);
    CreateDirectoryW((work + L"\\params").c_str(), nullptr);
    if (!bench::WriteBytes(work + L"\\template.txt", "Name = %NameOfSelectedFile%\r\nDescription = %Description%\r\n"))
        return 1;
    // "--only menu|store|expansion" runs one part; by default all of them run.
    std::wstring only;
    // Stops one short of the end so that argv[i + 1] exists. If the option is given twice, the
    // last value wins; an unknown value ends the program with 2, while a failed part ends it with
    // 1.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::wstring(argv[i]) == L"--only") only = argv[i + 1];
    if (!only.empty() && only != L"menu" && only != L"store" && only != L"expansion")
        return std::fwprintf(stderr, L"bench_dispatch: --only takes menu, store or expansion\n"), 2;
    const auto runs = [&only](const wchar_t* part) { return only.empty() || only == part; };
    // A part that was not asked for counts as passed. The first part that fails keeps the later
    // ones from running.
    const bool ok = (!runs(L"menu") || MenuAction(options, work)) && (!runs(L"store") || CheckOutAndStore(options)) &&
                    (!runs(L"expansion") || Expansion(options));
    return ok ? 0 : 1;
}
