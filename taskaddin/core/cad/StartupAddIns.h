// The CAD application's start-up add-ins, switched off in the user's registry before a task run
// so that the hidden application starts without them, and switched on again after the run. Each
// add-in is a subkey of one of two keys whose default value switches it on: the number 1 or a
// text that is not empty. The controller owns one StartupAddIns and keeps it for its life.
#pragma once
#include <map>
#include <string>

inline constexpr const wchar_t* kAddInsStartupKey = L"Software\\Fernhold\\AddInsStartup";
inline constexpr const wchar_t* kStartupApplicationsKey = L"Software\\Fernhold\\Startup\\Applications";

class StartupAddIns {
  public:
    // Forgets what an earlier switch-off kept, then switches off the add-ins under both keys.
    void Disable();
    // Switches off the add-ins under HKEY_CURRENT_USER\root: a number 1 becomes 0, a text that is
    // not empty becomes an empty text, and the old value is kept (a path kept already stays as
    // it was). Every other add-in, and one that does not open for writing, is left alone.
    void DisableUnder(const wchar_t* root);
    // Writes the kept values back, in path order: "1" as the number 1, any other text as REG_SZ.
    // An add-in key that no longer opens is skipped. What is kept stays kept.
    void Restore() const;

    // Add-in key path -> its old default value as text ("1" for the number 1). Ordered and
    // compared case-sensitively.
    const std::map<std::wstring, std::wstring>& Saved() const { return saved_; }

  private:
    void SwitchOff(const std::wstring& path);

    std::map<std::wstring, std::wstring> saved_;
};
