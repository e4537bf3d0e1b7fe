#include "CommandLine.h"

#include <cerrno>
#include <cwchar>

namespace vaultsim {

const wchar_t kUsage[] =
    L"usage: vaultsim.exe --dll <path> (--progid <ProgID> | --clsid <{class id}>) [--text <text>] [--hook "
    L"<n>]...\n"
    L"  Registers the add-in DLL, creates it as the vault client does, describes it and calls the hooks\n"
    L"  in the order given, in a temporary vault and client installation.\n";

namespace {

bool ParseHook(const wchar_t* text, long* hook) {
    wchar_t* end = nullptr;
    errno = 0;
    long value = std::wcstol(text, &end, 10);
    if (end == text || *end != L'\0' || errno != 0) return false;
    *hook = value;
    return true;
}

}  // namespace

bool ParseCommandLine(int argc, wchar_t** argv, Options* options, std::wstring* error) {
    *options = Options{};
    for (int i = 1; i < argc; ++i) {
        std::wstring name = argv[i];
        if (name != L"--dll" && name != L"--progid" && name != L"--clsid" && name != L"--text" &&
            name != L"--hook") {
            *error = L"unknown argument: " + name;
            return false;
        }
        if (i + 1 >= argc) {
            *error = name + L" needs a value";
            return false;
        }
        const wchar_t* value = argv[++i];
        if (name == L"--dll") {
            options->dll = value;
        } else if (name == L"--progid") {
            options->progId = value;
        } else if (name == L"--clsid") {
            options->clsid = value;
        } else if (name == L"--text") {
            options->text = value;
        } else {
            long hook = 0;
            if (!ParseHook(value, &hook)) {
                *error = L"--hook needs a number: " + std::wstring(value);
                return false;
            }
            options->hooks.push_back(hook);
        }
    }
    if (options->dll.empty()) {
        *error = L"--dll is missing";
        return false;
    }
    if (options->progId.empty() == options->clsid.empty()) {
        *error = L"give either --progid or --clsid";
        return false;
    }
    return true;
}

}  // namespace vaultsim
