// What the add-in registered through the stand-in's command manager, in the order it did.
#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace standin {

struct Registration {
    enum class Kind { Command, Hook } kind;
    long id;     // the command id, or the hook code
    long flags;  // the command's flags, or the hook's
    // Commands only:
    std::wstring menuText;
    std::wstring statusText;
    std::wstring tooltip;
    long toolbarButton = 0;
    long toolbarFlags = 0;
};

class CmdMgrState {
  public:
    std::vector<Registration> Registrations() const;
    void Add(Registration registration);

  private:
    mutable std::mutex mutex_;
    std::vector<Registration> registrations_;
};

}  // namespace standin
