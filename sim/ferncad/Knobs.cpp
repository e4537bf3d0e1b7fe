#include "Knobs.h"

#include <winspool.h>

#include <algorithm>
#include <cwchar>
#include <memory>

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

// "A;B" gives A and B; empty names are dropped, and no names at all keep the default.
void SetPrinters(const std::wstring& list, Knobs& knobs) {
    std::vector<std::wstring> printers;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(L';', start);
        std::wstring name = list.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!name.empty()) printers.push_back(name);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    if (!printers.empty()) knobs.printers = printers;
}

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
    if (auto printers = key.Text(L"Printers")) SetPrinters(*printers, knobs);
    if (auto folder = key.Text(L"PrintFolder")) knobs.printFolder = *folder;
    if (auto timing = key.Text(L"Timing")) knobs.timing = *timing;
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
        if (IsName(name, L"Printers")) SetPrinters(value, knobs);
        if (IsName(name, L"PrintFolder")) knobs.printFolder = value;
        if (IsName(name, L"Timing")) knobs.timing = value;
    }
}

}  // namespace

// The default printer goes to the front: a document starts on the printer a user would get.
std::vector<std::wstring> PrintSystemPrinters() {
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
    if (needed == 0) return {};
    auto buffer = std::make_unique<BYTE[]>(needed);
    if (!EnumPrintersW(flags, nullptr, 4, buffer.get(), needed, &needed, &count)) return {};
    std::vector<std::wstring> printers;
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.get());
    for (DWORD i = 0; i < count; ++i)
        if (info[i].pPrinterName) printers.push_back(info[i].pPrinterName);
    wchar_t name[MAX_PATH];
    DWORD size = MAX_PATH;
    if (GetDefaultPrinterW(name, &size)) {
        for (auto p = printers.begin(); p != printers.end(); ++p) {
            if (*p != name) continue;
            std::rotate(printers.begin(), p, p + 1);
            break;
        }
    }
    return printers;
}

Knobs ReadKnobs(const std::vector<std::wstring>& arguments) {
    Knobs knobs;
    knobs.printers = PrintSystemPrinters();
    ReadRegistry(knobs);
    ReadArguments(arguments, knobs);
    return knobs;
}

bool TakeFailingMacroCall() {
    RegKey key;
    if (!key.Open(HKEY_CURRENT_USER, kKnobKey, KEY_READ | KEY_SET_VALUE)) return false;
    const std::optional<DWORD> left = key.Number(L"FailMacroCalls");
    if (!left || *left == 0) return false;
    const DWORD rest = *left - 1;
    RegSetValueExW(key.Get(), L"FailMacroCalls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&rest), sizeof(rest));
    return true;
}

}  // namespace ferncad
