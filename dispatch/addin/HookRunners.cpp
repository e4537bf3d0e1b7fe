// The hook runners: which actions a lock, add or state-change event runs, and the cancel request
// that before-event actions raise.
#include <comdef.h>

#include <memory>
#include <vector>

#include "OmvarAddIn.h"
#include "Texts.h"

namespace {

// Whether the condition matches any of the paths; none does for an empty list.
bool AnyPathMatches(const CString& condition, const std::vector<CString>& paths, ActionData& context) {
    for (const CString& path : paths)
        if (COmvarAddIn::MatchPathCondition(condition, path, context)) return true;
    return false;
}

// A before-event whose action could not have what it asked the vault for is refused: with a
// value read as "N/A" the action may have let pass what it would have cancelled.
void RefuseUnread(const Action& action, ActionData& context, int failuresBefore, bool* cancel) {
    if (context.vaultReadFailures == failuresBefore || !cancel) return;
    *cancel = true;
    CString text;
    text.Format(DispatchText(owntext::kValueUnread), action.GetName().GetString());
    ShowMessage(context.parentWindow, text, kDispatchCaption, MB_OK | MB_ICONERROR);
}

// Runs one action chosen by a hook; a before-event takes up its cancel request.
void RunForHook(Action& action, ActionData& context, bool after, bool* cancel) {
    action.cancel = false;
    context.action = &action;
    const int failuresBefore = context.vaultReadFailures;
    action.Run(&context);
    if (after) return;
    if (action.cancel && cancel)
        *cancel = true;
    else
        RefuseUnread(action, context, failuresBefore, cancel);
}

// Whether a lock or add action runs for the paths; a before-event whose condition could not be
// tested is refused instead.
bool ConditionHolds(const Action& action, const CString& condition, const std::vector<CString>& paths,
                    ActionData& context, bool after, bool* cancel) {
    const int failuresBefore = context.vaultReadFailures;
    if (AnyPathMatches(condition, paths, context)) return true;
    if (!after) RefuseUnread(action, context, failuresBefore, cancel);
    return false;
}

// The context of one action of a state-change event, over the lists it owns. The flag list and
// the selected-folder list stay empty.
struct ActionGroup {
    explicit ActionGroup(Action* action) {
        context.files = &files;
        context.selectedFolders = &selectedFolders;
        context.action = action;
    }
    ActionGroup(const ActionGroup&) = delete;
    ActionGroup& operator=(const ActionGroup&) = delete;

    FileSelection files;
    std::vector<long> selectedFolders;
    ActionData context;
};

using ActionGroups = std::vector<std::unique_ptr<ActionGroup>>;

// The group of the action, made and appended when there is none yet.
ActionGroup& GetActionGroup(ActionGroups& groups, Action* action) {
    for (auto& group : groups)
        if (group->context.action == action) return *group;
    groups.push_back(std::make_unique<ActionGroup>(action));
    return *groups.back();
}

bool WantsStateChange(const Action& action, const StateActionData& element, bool after) {
    return action.Has(Action::ActivationStateChange) && action.stateAfter == after &&
           action.stateId == element.stateId;
}

void AddElement(ActionGroup& group, StateActionData& element) {
    group.files.names.push_back(element.fileName);
    group.files.fileIds.push_back(element.fileId);
    group.files.folderIds.push_back(element.folderId);
    group.context.parentWindow = element.context.parentWindow;
    group.context.currentFolderId = element.context.currentFolderId;
    group.context.vault = element.context.vault;
}

}  // namespace

bool COmvarAddIn::RunLockHook(ActionList& actions, const std::vector<CString>& paths, ActionData& context,
                              bool after, int lockKind, bool* cancel) {
    if (cancel) *cancel = false;
    bool ran = false;
    for (auto& action : actions) {
        if (!action->Has(Action::ActivationCheckOut) || action->lockAfter != after ||
            action->lockKind != lockKind)
            continue;
        if (!ConditionHolds(*action, action->lockPathCondition, paths, context, after, cancel)) continue;
        RunForHook(*action, context, after, cancel);
        ran = true;
    }
    return ran;
}

bool COmvarAddIn::RunAddHook(ActionList& actions, const std::vector<CString>& paths, ActionData& context,
                             bool after, bool* cancel) {
    if (cancel) *cancel = false;
    bool ran = false;
    for (auto& action : actions) {
        if (!action->Has(Action::ActivationAdd) || action->addAfter != after) continue;
        if (!ConditionHolds(*action, action->addPathCondition, paths, context, after, cancel)) continue;
        RunForHook(*action, context, after, cancel);
        ran = true;
    }
    return ran;
}

bool COmvarAddIn::RunStateHook(ActionList& actions, std::vector<StateActionData*>& elements, bool after,
                               bool* cancel) {
    if (cancel) *cancel = false;
    ActionGroups groups;
    for (StateActionData* element : elements) {
        if (!element) continue;
        for (auto& action : actions) {
            ActionGroup& group = GetActionGroup(groups, action.get());
            if (!WantsStateChange(*action, *element, after)) continue;
            if (!MatchPathCondition(action->statePathCondition, element->fullPath, element->context))
                continue;
            action->cancel = false;
            AddElement(group, *element);
        }
    }

    bool ran = false;
    for (auto& group : groups) {
        if (group->files.names.empty()) continue;
        Action& action = *group->context.action;
        group->context.beforeStateChange = !after;
        group->context.ResetPositions();
        action.Run(&group->context);
        ran = true;
        if (after) continue;
        if (action.cancel && cancel)
            *cancel = true;
        else
            RefuseUnread(action, group->context, 0, cancel);
    }
    return ran;
}

namespace {

// "%" stands for any run of characters, also none; everything else must be equal. Tries every
// split, so "%.fhddrw" also matches a path with ".fhddrw" earlier in it.
bool MatchesWildcards(const CString& pattern, const CString& text) {
    int p = 0, t = 0;
    int starP = -1, starT = 0;  // the last "%" and where its run ends so far
    while (t < text.GetLength()) {
        if (p < pattern.GetLength() && pattern[p] == L'%') {
            starP = p++;
            starT = t;
        } else if (p < pattern.GetLength() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.GetLength() && pattern[p] == L'%') ++p;
    return p == pattern.GetLength();
}

}  // namespace

bool COmvarAddIn::MatchPathCondition(CString condition, CString path, ActionData& context) {
    if (condition.IsEmpty()) return true;
    if (!context.vault) return false;
    _bstr_t rootText;
    try {
        if (FAILED(context.vault->GetRootFolderPath(rootText.GetAddress()))) {
            ++context.vaultReadFailures;
            return false;
        }
    } catch (const _com_error&) {
        ++context.vaultReadFailures;
        return false;
    }
    CString root(rootText.length() > 0 ? static_cast<const wchar_t*>(rootText) : L"");
    condition.MakeLower();
    path.MakeLower();
    root.MakeLower();
    if (path.Left(root.GetLength()) == root) path = path.Mid(root.GetLength());
    if (condition.Left(root.GetLength()) == root) condition = condition.Mid(root.GetLength());

    // A condition that named only the root is left empty: any path.
    return condition.IsEmpty() || MatchesWildcards(condition, path);
}
