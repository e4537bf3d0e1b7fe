// What FERNCAD.EXE was started with: the switches of the controller (" /B", " /R"), of the
// desktop launcher ("/BQdv", "/RQdv" and "-object ..."), of COM ("-Embedding") and of
// installation ("/regserver", "/unregserver"). Knob switches are Knobs.h's.
#pragma once

#include <string>
#include <vector>

namespace ferncad {

enum class StartMode { Interactive, Background, Regression };

struct StartOptions {
    std::wstring commandLine;             // as the process got it
    std::vector<std::wstring> arguments;  // without the program
    StartMode mode = StartMode::Interactive;
    bool connected = false;  // started by the desktop launcher
    bool embedding = false;  // started by COM for a client of the class
    bool registerServer = false;
    bool unregisterServer = false;
};

StartOptions ParseCommandLine(const std::wstring& commandLine);

const wchar_t* ModeName(StartMode mode);

}  // namespace ferncad
