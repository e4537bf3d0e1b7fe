/*
 * Keeps a task's setup data and run data in memory for callers on different threads. Each method
 * locks mutex_ for its whole body, and the readers return copies, so a result doesn't change when
 * another thread writes later. Two calls in a row are not one atomic step. Set methods replace the
 * earlier value, while Add methods append and so keep a history in call order.
 */
#include "TaskState.h"

#include <objbase.h>

namespace standin {

// A missing name gives nullopt, which differs from a stored value that is itself VT_EMPTY.
std::optional<_variant_t> TaskValues::Value(const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

// Creates or overwrites the entry. _variant_t makes its own copy of the value, so the caller still
// has to clear the VARIANT it passed.
void TaskValues::SetValue(const std::wstring& name, const VARIANT& value) {
    std::lock_guard lock(mutex_);
    values_[name] = value;
}

std::map<std::wstring, _variant_t> TaskValues::Values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

std::vector<long> TaskPropertiesState::Flags() const {
    std::lock_guard lock(mutex_);
    return flags_;
}

void TaskPropertiesState::AddFlag(long flags) {
    std::lock_guard lock(mutex_);
    flags_.push_back(flags);
}

// One inner list for each AddPageList call. The setup dialog compares the number of lists before
// and after its hook to tell whether a new one came.
std::vector<std::vector<SetupPage>> TaskPropertiesState::PageLists() const {
    std::lock_guard lock(mutex_);
    return pageLists_;
}

// An empty list is appended too, so it still counts as a registration.
void TaskPropertiesState::AddPageList(std::vector<SetupPage> pages) {
    std::lock_guard lock(mutex_);
    pageLists_.push_back(std::move(pages));
}

std::vector<MenuCmd> TaskPropertiesState::MenuCmds() const {
    std::lock_guard lock(mutex_);
    return menuCmds_;
}

// Replaces the whole list, unlike AddPageList, so only the latest commands remain.
void TaskPropertiesState::SetMenuCmds(std::vector<MenuCmd> cmds) {
    std::lock_guard lock(mutex_);
    menuCmds_ = std::move(cmds);
}

std::wstring TaskPropertiesState::TaskText() const {
    std::lock_guard lock(mutex_);
    return taskText_;
}

void TaskPropertiesState::SetTaskText(const std::wstring& text) {
    std::lock_guard lock(mutex_);
    taskText_ = text;
}

std::optional<_variant_t> TaskPropertiesState::VariableEntry(long variableId) const {
    std::lock_guard lock(mutex_);
    auto found = variableEntries_.find(variableId);
    if (found == variableEntries_.end()) return std::nullopt;
    return found->second;
}

// Overwrites an earlier entry for the same id and keeps a copy of the value.
void TaskPropertiesState::SetVariableEntry(long variableId, const VARIANT& value) {
    std::lock_guard lock(mutex_);
    variableEntries_[variableId] = _variant_t(value);
}

std::map<long, _variant_t> TaskPropertiesState::VariableEntries() const {
    std::lock_guard lock(mutex_);
    return variableEntries_;
}

// The text form of a GUID is 38 characters with its braces, plus the terminator, so 40 is enough.
// If CoCreateGuid fails the text stays empty. No lock is needed because no other thread can have
// the object yet.
TaskInstanceState::TaskInstanceState() {
    GUID id{};
    wchar_t text[40] = L"";
    if (SUCCEEDED(CoCreateGuid(&id))) StringFromGUID2(id, text, 40);
    guid_ = text;
}

// The number is the key. Setting 3 as "A" and then 3 as "B" leaves one variable in its old
// position, and "A" is no longer found.
void TaskInstanceState::SetVariable(long number, const std::wstring& name, const VARIANT& value) {
    std::lock_guard lock(mutex_);
    for (Variable& variable : variables_) {
        if (variable.number == number) {
            variable = {number, name, value};
            return;
        }
    }
    variables_.push_back({number, name, value});
}

// Names need not be unique: if two numbers share one, the variable added first is returned.
std::optional<_variant_t> TaskInstanceState::VariableByName(const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    for (const Variable& variable : variables_)
        if (variable.name == name) return variable.value;
    return std::nullopt;
}

std::optional<_variant_t> TaskInstanceState::VariableByNumber(long number) const {
    std::lock_guard lock(mutex_);
    for (const Variable& variable : variables_)
        if (variable.number == number) return variable.value;
    return std::nullopt;
}

std::wstring TaskInstanceState::Name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void TaskInstanceState::SetName(const std::wstring& name) {
    std::lock_guard lock(mutex_);
    name_ = name;
}

std::wstring TaskInstanceState::Guid() const {
    std::lock_guard lock(mutex_);
    return guid_;
}

void TaskInstanceState::SetGuid(const std::wstring& guid) {
    std::lock_guard lock(mutex_);
    guid_ = guid;
}

std::vector<ProgressCall> TaskInstanceState::Progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

void TaskInstanceState::AddProgress(ProgressCall call) {
    std::lock_guard lock(mutex_);
    progress_.push_back(std::move(call));
}

long TaskInstanceState::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

// Changes the status without adding to StatusCalls.
void TaskInstanceState::SetStatus(long status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

std::vector<StatusCall> TaskInstanceState::StatusCalls() const {
    std::lock_guard lock(mutex_);
    return statusCalls_;
}

// Both changes are made under one lock, so no reader sees the new status without its call being
// recorded. The status is read before call is moved from.
void TaskInstanceState::AddStatusCall(StatusCall call) {
    std::lock_guard lock(mutex_);
    status_ = call.status;
    statusCalls_.push_back(std::move(call));
}

}  // namespace standin
