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
    const long sizes[] = {1000, 5000, 10000};
    double perFile[3] = {};
    const int count = options.smoke ? 1 : 3;
    for (int i = 0; i < count; ++i) {
        const long size = options.smoke ? 100 : sizes[i];
        standin::TempFolder temp;
        const std::wstring folder = temp.path() + L"\\scenario";
        if (!bench::WriteScenario(folder, ScenarioOf(size), L"part.fhdprt", "part\r\n")) return 1;
        bool ok = true;
        int round = 0;
        const bench::Figure figure = bench::Measure(options.repetitions, nullptr, [&] {
            vaultsim::Scenario scenario;
            std::wstring problem;
            const std::wstring root = temp.path() + L"\\vault" + std::to_wstring(++round);
            CreateDirectoryW(root.c_str(), nullptr);
            vaultsim::Client client(root);
            if (!vaultsim::LoadScenario(folder, &scenario, &problem)) ok = false;
            else if (FAILED(client.Create())) ok = false, problem = L"cannot create the vault objects";
            else if (!vaultsim::SeedVault(scenario, client.standIn.Model(), &problem)) ok = false;
            standin::SafeArrayOwner items;
            const HRESULT hr = ok ? vaultsim::BuildItems(scenario.tasks.front(), client.standIn.Model(), &items) : S_OK;
            if (FAILED(hr)) ok = false, problem = L"cannot make the item array: " + std::to_wstring(hr);
            if (!ok) std::fwprintf(stderr, L"scenario of %ld files: %ls\n", size, problem.c_str());
        });
        if (!ok) return 1;
        perFile[i] = figure.median / size;
        bench::PrintFigure("scenario_load", size, options.repetitions, figure,
                           bench::Value("per_file_ms", perFile[i]));
    }
    if (!options.smoke) bench::PrintRatio("scenario_load_10000_over_1000", perFile[2] * 10000 / (perFile[0] * 1000), 10.5);
    return 0;
}
