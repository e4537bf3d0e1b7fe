// The steps of a scenario's [administrate] (Scenario.h), done for vaultsim --administrate on the
// add-in's dialogs as a person does them, before the person goes on: each dialog of the thread is
// seen as it is first activated (a CBT hook), and the steps left run from its own message loop on
// it, so that a step's click may open the next dialog, whose own loop takes the steps after it.
// Each step is printed ("Administration line 12: click 202"); one that cannot be done is told with
// why and ends the steps. Whatever the steps leave open, and a popup menu they open, waits for the
// person.
#pragma once
#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Scenario.h"

namespace vaultsim {

class AdministrationSteps {
  public:
    AdministrationSteps(const std::vector<ScenarioSetupStep>& steps, std::function<void(const std::wstring&)> print);
    ~AdministrationSteps();
    AdministrationSteps(const AdministrationSteps&) = delete;
    AdministrationSteps& operator=(const AdministrationSteps&) = delete;

    bool Active() const { return hook_ != nullptr && driver_ != nullptr; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK DriverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Run(HWND dialog);
    // Empty when done, else why not.
    std::wstring Do(const ScenarioSetupStep& step, HWND dialog);

    const std::vector<ScenarioSetupStep>& steps_;
    std::function<void(const std::wstring&)> print_;
    std::size_t next_ = 0;
    std::set<HWND> seen_;
    HHOOK hook_ = nullptr;
    HWND driver_ = nullptr;
};

}  // namespace vaultsim
