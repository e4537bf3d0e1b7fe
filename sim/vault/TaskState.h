// What the stand-in's task objects hold and record: the named values of a task, and what the
// add-in set through the task properties (setup time) and the task instance (launch and run
// time). A test seeds and reads a state; the COM object over it is what the add-in sees.
#pragma once
#include <comdef.h>
#include <windows.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vdx.h"

namespace standin {

// Named VARIANT values, compared by exact name.
class TaskValues {
  public:
    std::optional<_variant_t> Value(const std::wstring& name) const;
    void SetValue(const std::wstring& name, const VARIANT& value);
    std::map<std::wstring, _variant_t> Values() const;

  protected:
    mutable std::mutex mutex_;

  private:
    std::map<std::wstring, _variant_t> values_;
};

// A setup page the add-in handed over (its add-in pointer is not kept: the page dies with the add-in).
struct SetupPage {
    std::wstring title;
    long window = 0;
    bool hasAddIn = false;
};

struct MenuCmd {
    long cmdId = 0;
    std::wstring menuText;
    long flags = 0;
    std::wstring statusText;
};

class TaskPropertiesState : public TaskValues {
  public:
    std::vector<long> Flags() const;  // every SetFlag, in order
    void AddFlag(long flags);
    std::vector<std::vector<SetupPage>> PageLists() const;  // every SetSetupPages, in order
    void AddPageList(std::vector<SetupPage> pages);
    std::vector<MenuCmd> MenuCmds() const;  // the list as last set (seeded or by the add-in)
    void SetMenuCmds(std::vector<MenuCmd> cmds);
    // The text GetTaskText answers: the task's name, "Task" until seeded.
    std::wstring TaskText() const;
    void SetTaskText(const std::wstring& text);
    // The task's entries of data-card variables, by variable id.
    std::optional<_variant_t> VariableEntry(long variableId) const;
    void SetVariableEntry(long variableId, const VARIANT& value);
    std::map<long, _variant_t> VariableEntries() const;

  private:
    std::vector<long> flags_;
    std::vector<std::vector<SetupPage>> pageLists_;
    std::vector<MenuCmd> menuCmds_;
    std::wstring taskText_ = L"Task";
    std::map<long, _variant_t> variableEntries_;
};

struct ProgressCall {
    enum class Kind { Range, Position } kind;
    long value;                        // count of a range, position of a position
    long reserved;                     // 0 for a position
    std::optional<std::wstring> text;  // nullopt for a null BSTR
};

struct StatusCall {
    long status;
    HRESULT result;
    std::optional<std::wstring> message;
    std::vector<VdxResultFile> results;  // the result files, as the client reads them
    long reserved;
};

class TaskInstanceState : public TaskValues {
  public:
    TaskInstanceState();

    // Task variables, found by name or by number.
    void SetVariable(long number, const std::wstring& name, const VARIANT& value);
    std::optional<_variant_t> VariableByName(const std::wstring& name) const;
    std::optional<_variant_t> VariableByNumber(long number) const;

    std::wstring Name() const;
    void SetName(const std::wstring& name);
    std::wstring Guid() const;  // a fresh "{...}" GUID until set
    void SetGuid(const std::wstring& guid);

    std::vector<ProgressCall> Progress() const;
    void AddProgress(ProgressCall call);

    long Status() const;          // the status last set, 0 at first
    void SetStatus(long status);  // seeds without recording a call
    std::vector<StatusCall> StatusCalls() const;
    void AddStatusCall(StatusCall call);  // records the call and makes its status current

  private:
    struct Variable {
        long number;
        std::wstring name;
        _variant_t value;
    };
    std::vector<Variable> variables_;
    std::wstring name_ = L"Task";
    std::wstring guid_;
    std::vector<ProgressCall> progress_;
    long status_ = 0;
    std::vector<StatusCall> statusCalls_;
};

}  // namespace standin
