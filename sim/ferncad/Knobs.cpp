#include "Knobs.h"

#include <cwchar>

#include "Win32.h"

namespace ferncad {

namespace {

// "-Name" or "-Name=value" (also with "/"); false for other arguments.
bool SplitSwitch(const std::wstring& argument, std::wstring& name, std::wstring& value) {
    if (argument.size() < 2 || (argument[0] != L'-' && argument[0] != L'/')) return false;
    size_t equals = argument.find(L'=');
    name = argument.substr(1, equals == std::wstring::npos ? std::wstring::npos : equals - 1);
    value = equals == std::wstring::npos ? std::wstring() : argument.substr(equals + 1);
    return true;
}

bool IsName(const std::wstring& name, const wchar_t* knob) { return _wcsicmp(name.c_str(), knob) == 0; }

void ReadRegistry(Knobs& knobs) {
    RegKey key;
    if (!key.Open(HKEY_CURRENT_USER, kKnobKey)) return;
    if (auto log = key.Text(L"Log")) knobs.log = *log;
    if (auto never = key.Number(L"NeverRegister")) knobs.neverRegister = *never != 0;
    if (auto delay = key.Number(L"RegisterDelay")) knobs.registerDelayMs = *delay;
    if (auto revision = key.Text(L"Revision")) knobs.revision = *revision;
    if (auto refuse = key.Number(L"RefuseExit")) knobs.refuseExit = *refuse != 0;
    if (auto exit = key.Number(L"ExitAtStart")) knobs.exitAtStart = *exit != 0;
    if (auto stays = key.Number(L"LauncherStays")) knobs.launcherStays = *stays != 0;
}

void ReadArguments(const std::vector<std::wstring>& arguments, Knobs& knobs) {
    for (const auto& argument : arguments) {
        std::wstring name, value;
        if (!SplitSwitch(argument, name, value)) continue;
        if (IsName(name, L"Log")) knobs.log = value;
        if (IsName(name, L"NeverRegister")) knobs.neverRegister = true;
        if (IsName(name, L"RegisterDelay"))
            knobs.registerDelayMs = static_cast<DWORD>(wcstoul(value.c_str(), nullptr, 10));
        if (IsName(name, L"Revision")) knobs.revision = value;
        if (IsName(name, L"RefuseExit")) knobs.refuseExit = true;
        if (IsName(name, L"ExitAtStart")) knobs.exitAtStart = true;
        if (IsName(name, L"LauncherStays")) knobs.launcherStays = true;
    }
}

}  // namespace

Knobs ReadKnobs(const std::vector<std::wstring>& arguments) {
    Knobs knobs;
    ReadRegistry(knobs);
    ReadArguments(arguments, knobs);
    return knobs;
}

}  // namespace ferncad
