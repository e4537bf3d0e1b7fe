// vaultsim's command line:
//     vaultsim.exe --dll <path> (--progid <ProgID> | --clsid <{class id}>) [--text <text>] [--hook <n>]...
// --hook may be given several times; the hooks are called in that order. --text is the command
// record's text of every hook call (the caption of the pressed button for hooks 41 and 45).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vaultsim {

struct Options {
    std::wstring dll;
    std::wstring progId;  // one of progId and clsid is set
    std::wstring clsid;
    std::optional<std::wstring> text;
    std::vector<long> hooks;
};

// Fills options, or answers false with what is wrong in *error.
bool ParseCommandLine(int argc, wchar_t** argv, Options* options, std::wstring* error);

extern const wchar_t kUsage[];

}  // namespace vaultsim
