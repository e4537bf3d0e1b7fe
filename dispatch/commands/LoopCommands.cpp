// The loop commands. Each finds its partner by scanning the running action's flat command list,
// counting nested starts and ends of its own kind only.
#include "LoopCommands.h"

#include <comdef.h>

#include <exception>
#include <iterator>
#include <set>

#include "Action.h"
#include "ActionData.h"
#include "Texts.h"
#include "VarHandler.h"

namespace {

// The position of `command` in the running action's list, or end() when it is not there.
CommandPosition PositionOf(const Cmd* command, CommandList& list) {
    for (auto position = list.begin(); position != list.end(); ++position)
        if (position->get() == command) return position;
    return list.end();
}

CommandList* RunningList(ActionData* context) {
    return context && context->action ? &context->action->Commands() : nullptr;
}

// Scans forward from `from` for the end of the loop whose start precedes `from`; `wrap`
// continues from the first command up to `from` again. end() when there is no match.
CommandPosition FindLoopEnd(CommandList& list, CommandPosition from, unsigned startType, unsigned endType,
                            bool wrap) {
    if (from == list.end()) {
        if (!wrap) return list.end();
        from = list.begin();
    }
    int depth = 0;
    CommandPosition position = from;
    do {
        unsigned type = (*position)->GetType();
        if (type == startType) {
            ++depth;
        } else if (type == endType) {
            if (depth == 0) return position;
            --depth;
        }
        ++position;
        if (position == list.end()) {
            if (!wrap) return list.end();
            position = list.begin();
        }
    } while (position != from);
    return list.end();
}

// Scans backwards from `from` (itself included) for the start of a loop; `depth` is the depth
// at `from`'s own count. `wrap` continues from the last command back to `from`. end() when there
// is no match.
CommandPosition FindLoopStart(CommandList& list, CommandPosition from, unsigned startType, unsigned endType,
                              int depth, bool wrap) {
    if (from == list.end()) return list.end();
    CommandPosition position = from;
    while (true) {
        unsigned type = (*position)->GetType();
        if (type == endType) {
            ++depth;
        } else if (type == startType) {
            if (depth == 0) return position;
            --depth;
        }
        if (position == list.begin()) {
            if (!wrap) return list.end();
            position = list.end();
        }
        --position;
        if (position == from) return list.end();
    }
}

}  // namespace

// ---- For all documents

CmdAllDocuments::CmdAllDocuments(Action* owner)
    : Cmd(TypeAllDocuments, owner, DispatchText(19, L"For all documents"),
          DispatchText(20, L"Start of block action")) {}

bool CmdAllDocuments::Edit(HWND) {
    SetText(DispatchText(owntext::kBlockStart));
    return true;
}

bool CmdAllDocuments::Run(ActionData* context) {
    if (!context) return false;
    ++documentIndex_;
    const auto index = static_cast<std::size_t>(documentIndex_);
    context->SetPositions(index);
    // The flag list is not asked: a document may have no flag entry.
    const FileSelection* files = context->files;
    if (files && index < files->fileIds.size() && index < files->names.size() &&
        index < files->folderIds.size())
        return true;

    context->ResetPositions();
    documentIndex_ = -1;
    CommandList* list = RunningList(context);
    if (!list) return true;
    CommandPosition self = PositionOf(this, *list);
    if (self == list->end()) return true;
    // The block check guarantees an end after every start, so the wrap never comes into play.
    CommandPosition end = FindLoopEnd(*list, std::next(self), TypeAllDocuments, TypeEndAllDocuments, true);
    if (end != list->end()) context->nextCommand = std::next(end);
    return true;
}

CmdEndAllDocuments::CmdEndAllDocuments(Action* owner)
    : Cmd(TypeEndAllDocuments, owner, DispatchText(28, L"End for all documents"),
          DispatchText(29, L"End of block action")) {}

bool CmdEndAllDocuments::Edit(HWND) {
    SetText(DispatchText(30, L"Block END"));
    return true;
}

bool CmdEndAllDocuments::Run(ActionData* context) {
    CommandList* list = RunningList(context);
    if (!list) return true;
    // The scan starts at this command, which counts itself from -1 to 0.
    CommandPosition start =
        FindLoopStart(*list, PositionOf(this, *list), TypeAllDocuments, TypeEndAllDocuments, -1, true);
    if (start != list->end()) context->nextCommand = start;
    return true;
}

// ---- For all configurations

namespace {

// The names of the file's configurations in the vault's order; empty ones and those the list
// fails to hand out are left out.
std::vector<CString> ConfigurationNames(IVdxFile* file) {
    std::vector<CString> names;
    ComPtr<IVdxStringList> list;
    if (FAILED(file->GetConfigurationList(_variant_t(0L), &list)) || !list) return names;
    long position = 0;
    if (FAILED(list->GetFirstPosition(&position))) return names;
    // A list whose position does not move on would never report its end.
    std::set<long> seen;
    while (list->IsEnd(position) == S_FALSE && seen.insert(position).second) {
        _bstr_t name;
        if (SUCCEEDED(list->GetNext(&position, name.GetAddress())) && name.length() > 0)
            names.emplace_back(static_cast<const wchar_t*>(name));
    }
    return names;
}

}  // namespace

CmdAllConfigs::CmdAllConfigs(Action* owner)
    : Cmd(TypeAllConfigs, owner, DispatchText(136, L"For all configurations"),
          DispatchText(20, L"Start of block action")) {}

bool CmdAllConfigs::Edit(HWND) {
    SetText(DispatchText(owntext::kBlockStart));
    return true;
}

void CmdAllConfigs::Reset() {
    configurations_.clear();
    nextName_ = 0;
}

bool CmdAllConfigs::Run(ActionData* context) {
    if (!context) return false;
    if (configurations_.empty()) {
        savedConfiguration_ = context->currentConfiguration;
        try {
            VarHandler variables(context);
            long fileId = variables.GetCurrentFileId();
            ComPtr<IVdxFile> file = fileId != 0 ? variables.GetFileById(fileId) : ComPtr<IVdxFile>();
            if (file) configurations_ = ConfigurationNames(file);
        } catch (const _com_error&) {
            configurations_.clear();
        } catch (const std::exception&) {
            configurations_.clear();
        }
        nextName_ = 0;
    }
    if (nextName_ < configurations_.size()) {
        context->currentConfiguration = configurations_[nextName_++];
        return true;
    }

    configurations_.clear();
    nextName_ = 0;
    context->currentConfiguration = savedConfiguration_;
    CommandList* list = RunningList(context);
    if (!list) return false;
    CommandPosition self = PositionOf(this, *list);
    if (self == list->end()) return false;
    CommandPosition end = FindLoopEnd(*list, std::next(self), TypeAllConfigs, TypeEndAllConfigs, false);
    context->nextCommand = end != list->end() ? std::next(end) : list->end();
    return end != list->end();
}

CmdEndAllConfigs::CmdEndAllConfigs(Action* owner)
    : Cmd(TypeEndAllConfigs, owner, DispatchText(137, L"End for all configurations"),
          DispatchText(29, L"End of block action")) {}

bool CmdEndAllConfigs::Edit(HWND) {
    SetText(DispatchText(30, L"Block END"));
    return true;
}

bool CmdEndAllConfigs::Run(ActionData* context) {
    CommandList* list = RunningList(context);
    if (!list) return false;
    CommandPosition self = PositionOf(this, *list);
    if (self == list->end() || self == list->begin()) return false;
    CommandPosition start =
        FindLoopStart(*list, std::prev(self), TypeAllConfigs, TypeEndAllConfigs, 0, false);
    if (start == list->end()) return false;
    context->nextCommand = start;
    return true;
}
