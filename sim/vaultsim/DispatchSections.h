// The sections of a dispatch add-in's scenario ([user], [workflow], [serial], [action]
// and [events], Scenario.h tells their form), read line by line for the scenario loader.
// Problems come back as texts without the line; the loader puts the line in front.
#pragma once
#include <string>
#include <vector>

#include "Scenario.h"

namespace vaultsim {

class DispatchSections {
  public:
    DispatchSections(const std::wstring& folder, Scenario& scenario) : folder_(folder), scenario_(scenario) {}

    // Whether `name` names one of these sections; if so it is the current section from now on.
    // False with *problem set for a known kind with a bad name.
    bool Start(const std::wstring& name, int line, bool* known, std::wstring* problem);
    // A line of the current section: split at its first "=", and as it stands (trimmed).
    bool Line(const std::wstring& key, const std::wstring& value, bool hasValue, const std::wstring& wholeLine,
              int line, std::wstring* problem);
    // A file section's "state = <name>", checked against the workflows at the end.
    void FileState(std::size_t file, const std::wstring& state, int line);

    // The checks that need the whole file (files, folders, workflows and actions are known):
    // false with *line and *problem set.
    bool Finish(int* line, std::wstring* problem);

  private:
    enum class Section { None, User, Workflow, Serial, Action, Events };

    bool UserKey(const std::wstring& key, const std::wstring& value, std::wstring* problem);
    bool WorkflowKey(const std::wstring& key, bool hasValue, std::wstring* problem);
    bool SerialKey(const std::wstring& key, const std::wstring& value, std::wstring* problem);
    bool ActionKey(const std::wstring& key, const std::wstring& value, std::wstring* problem);
    bool ActivationLine(const std::wstring& value, std::wstring* problem);
    bool Event(const std::wstring& text, int line, std::wstring* problem);

    bool FinishAction(ScenarioAction& action, std::wstring* problem) const;
    bool FinishEvent(ScenarioEvent& event, std::vector<std::wstring>& addedFiles,
                     std::wstring* problem) const;
    bool IsState(const std::wstring& name) const;
    bool IsFolder(const std::wstring& path) const;

    struct PendingFileState {
        std::size_t file;
        int line;
    };

    const std::wstring folder_;
    Scenario& scenario_;
    Section section_ = Section::None;
    std::vector<PendingFileState> fileStates_;
};

}  // namespace vaultsim
