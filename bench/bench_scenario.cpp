// vaultsim's scenario load and the vault stand-in's seeding, at 1,000, 5,000 and 10,000 files
// (each with a card value, a reference and a place in the task's selection): the time must grow
// linearly with the files, so that the other benchmarks measure the add-ins, not the harness.
#include <windows.h>

#include <memory>

#include "AddIn.h"
#include "ClientInstallation.h"
#include "BenchHarness.h"
#include "Scenario.h"
#include "ScenarioVault.h"
#include "ScenarioWriter.h"
#include "TempFolder.h"

namespace {

// Puts the same part paths in the selection that the file section defines, so each selected entry
// names a file of the scenario. The variables come first and the selection last, and the text
// grows by a fixed set of entries per file.
std::string ScenarioOf(long files) {
    std::string ini = "[variables]\nDescription = text\n\n" + bench::PartFiles(files, "part.fhdprt");
    ini += "\n[task]\nname = Bench\ntype = conversion\n\n[selection]\n";
    for (long n = 1; n <= files; ++n) ini += "file " + bench::PartPath(n) + "\n";
    return ini;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bench::Options options = bench::ParseOptions(argc, argv);
    vaultsim::ComApartment apartment;
    // The item array's records need the client's type library registered.
    standin::TempFolder base;
    std::unique_ptr<standin::ClientInstallation> installation;
    if (FAILED(standin::ClientInstallation::Install(base.path(), standin::TypeLibBesideProgram(), &installation)))
        return std::fwprintf(stderr, L"bench_scenario: cannot install the vault client\n"), 1;
    const std::vector<long> sizes = options.smoke ? std::vector<long>{100} : std::vector<long>{1000, 5000, 10000};
    std::vector<std::unique_ptr<standin::TempFolder>> temps;
    std::vector<std::function<void()>> measures;
    bool ok = true;
    for (const long size : sizes) {
        temps.push_back(std::make_unique<standin::TempFolder>());
        const std::wstring base = temps.back()->path();
        const std::wstring folder = base + L"\\scenario";
        if (!bench::WriteScenario(folder, ScenarioOf(size), L"part.fhdprt", "part\r\n")) return 1;
        // The counter lives in the function object, which is why the lambda is mutable. Each
        // repetition raises it and seeds a vault folder of its own, vault1, then vault2, so no
        // round meets the files of an earlier one.
        measures.push_back([&ok, base, folder, size, round = 0]() mutable {
            vaultsim::Scenario scenario;
            std::wstring problem;
            const std::wstring root = base + L"\\vault" + std::to_wstring(++round);
            CreateDirectoryW(root.c_str(), nullptr);
            vaultsim::Client client(root);
            // Each step runs only if the one before it succeeded, and problem keeps the reason of
            // the first failure.
            if (!vaultsim::LoadScenario(folder, &scenario, &problem)) ok = false;
            else if (FAILED(client.Create())) ok = false, problem = L"cannot create the vault objects";
            else if (!vaultsim::SeedVault(scenario, client.standIn.Model(), &problem)) ok = false;
            standin::SafeArrayOwner items;
            // front() needs a task in the scenario, which the [task] section supplies. Since ok is
            // shared by all sizes and rounds, one failure makes every later round skip this step;
            // no figures are printed then.
            const HRESULT hr = ok ? vaultsim::BuildItems(scenario.tasks.front(), client.standIn.Model(), &items) : S_OK;
            if (FAILED(hr)) ok = false, problem = L"cannot make the item array: " + std::to_wstring(hr);
            if (!problem.empty()) std::fwprintf(stderr, L"scenario of %ld files: %ls\n", size, problem.c_str());
        });
    }
    const std::vector<bench::Figure> figures = bench::MeasureInterleaved(options.repetitions, measures);
    if (!ok) return 1;
    // Divides the median by the number of files: 2,000 ms for 10,000 files is 0.2 ms a file.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        bench::PrintFigure("scenario_load", sizes[i], options.repetitions, figures[i],
                           bench::Value("per_file_ms", figures[i].median / sizes[i]));
    // Compares the last size with the first; the 5,000 files in between are only printed. A smoke
    // run has one figure, so index 2 would not exist.
    if (!options.smoke)
        bench::PrintRatio("scenario_load_10000_over_1000", figures[2].median / figures[0].median, 10.5);
    return 0;
}
