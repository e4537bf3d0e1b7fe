// What the run-engine tests share: a probe command that records each of its runs, and a run of
// one action over its own file lists.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Action.h"
#include "ActionData.h"
#include "CString.h"
#include "Cmd.h"

namespace enginetest {

inline std::wstring Text(const CString& text) { return text.GetString(); }

// What a probe saw when it ran.
struct ProbeRun {
    std::wstring tag;
    std::wstring currentName;  // empty when there is no current name
    std::wstring configuration;
    std::vector<std::wstring> names;  // the whole name list of the context
    std::vector<long> fileIds;
    std::vector<long> folderIds;
    std::size_t flagCount = 0;
    bool beforeStateChange = false;
    bool keptCheckedOut = false;
    bool hasVault = false;

    // "tag", then " name" with a current name, then " [configuration]" inside a configuration.
    std::wstring Brief() const {
        std::wstring brief = tag;
        if (!currentName.empty()) brief += L" " + currentName;
        if (!configuration.empty()) brief += L" [" + configuration + L"]";
        return brief;
    }
};

using ProbeLog = std::vector<ProbeRun>;

inline std::vector<std::wstring> Briefs(const ProbeLog& log) {
    std::vector<std::wstring> briefs;
    for (const ProbeRun& run : log) briefs.push_back(run.Brief());
    return briefs;
}

// A command that records its runs and resets. It can end the run on its nth run, raise its
// action's cancel flag, or throw.
class ProbeCmd : public Cmd {
  public:
    static constexpr unsigned kType = 1000;  // no stored type: neither a loop nor a label

    ProbeCmd(Action* owner, ProbeLog& log, std::wstring tag)
        : Cmd(kType, owner, L"Probe", L""), log_(log), tag_(std::move(tag)) {}

    bool Edit(HWND) override { return false; }
    bool Run(ActionData* context) override {
        ++runs;
        log_.push_back(Seen(*context));
        if (cancels) context->action->cancel = true;
        if (endRunOn == runs) context->nextCommand = context->action->Commands().end();
        if (throws) throw std::runtime_error("probe");
        return true;
    }
    void Reset() override { ++resets; }

    int runs = 0;
    int resets = 0;
    int endRunOn = 0;  // the run on which the probe ends the action's run; 0 never
    bool cancels = false;
    bool throws = false;

  private:
    ProbeRun Seen(const ActionData& context) const {
        ProbeRun run;
        run.tag = tag_;
        if (const CString* name = context.CurrentName()) run.currentName = name->GetString();
        run.configuration = context.currentConfiguration.GetString();
        if (context.files) {
            for (const CString& name : context.files->names) run.names.push_back(name.GetString());
            run.fileIds = context.files->fileIds;
            run.folderIds = context.files->folderIds;
            run.flagCount = context.files->flags.size();
        }
        run.beforeStateChange = context.beforeStateChange;
        run.keptCheckedOut = context.action && context.action->keptCheckedOut;
        run.hasVault = context.vault != nullptr;
        return run;
    }

    ProbeLog& log_;
    std::wstring tag_;
};

// One action and a context of its own over the lists it owns.
struct ActionRun {
    ActionRun() {
        context.files = &files;
        context.selectedFolders = &selectedFolders;
        context.action = &action;
    }
    ActionRun(const ActionRun&) = delete;
    ActionRun& operator=(const ActionRun&) = delete;

    template <class Command, class... Args>
    Command& Add(Args&&... args) {
        auto command = std::make_unique<Command>(&action, std::forward<Args>(args)...);
        Command& added = *command;
        action.Commands().push_back(std::move(command));
        return added;
    }
    ProbeCmd& Probe(const wchar_t* tag) { return Add<ProbeCmd>(log, tag); }

    // Documents named name, with ids from 1001 and folder ids from 1, flags true.
    void AddDocuments(std::initializer_list<const wchar_t*> names) {
        for (const wchar_t* name : names) {
            long index = static_cast<long>(files.names.size());
            files.Append(name, 1001 + index, true, 1 + index);
        }
        context.ResetPositions();
    }

    bool Run() { return action.Run(&context); }

    Action action;
    FileSelection files;
    std::vector<long> selectedFolders;
    ActionData context;
    ProbeLog log;
};

}  // namespace enginetest
