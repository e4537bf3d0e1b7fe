/*
 * Turns the process's command line into start options. The whole text is kept, then split into
 * arguments, and each argument is compared with the known switches, ignoring case. An argument
 * that matches none stays in the list and sets nothing.
 */
#include "CommandLine.h"

// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cwchar>
#include <memory>

namespace ferncad {

namespace {

// CommandLineToArgvW puts the pointers and their strings in one block, so a single LocalFree
// releases both.
struct LocalFreer {
    void operator()(wchar_t** argv) const { LocalFree(argv); }
};

std::vector<std::wstring> SplitArguments(const std::wstring& commandLine) {
    std::vector<std::wstring> arguments;
    // CommandLineToArgvW answers an empty string with the path of the running program.
    if (commandLine.empty()) return arguments;
    int count = 0;
    std::unique_ptr<wchar_t*, LocalFreer> argv(CommandLineToArgvW(commandLine.c_str(), &count));
    if (!argv) return arguments;
    // Argument 0 is the program. The strings are copied because the block is freed on return.
    for (int i = 1; i < count; ++i) arguments.emplace_back(argv.get()[i]);
    return arguments;
}

bool Is(const std::wstring& argument, const wchar_t* word) { return _wcsicmp(argument.c_str(), word) == 0; }

}  // namespace

StartOptions ParseCommandLine(const std::wstring& commandLine) {
    StartOptions options;
    options.commandLine = commandLine;
    options.arguments = SplitArguments(commandLine);
    // The last mode switch wins: "/B" followed by "/R" ends as Regression.
    for (const auto& argument : options.arguments) {
        if (Is(argument, L"/B") || Is(argument, L"/BQdv")) options.mode = StartMode::Background;
        if (Is(argument, L"/R") || Is(argument, L"/RQdv")) options.mode = StartMode::Regression;
        if (Is(argument, L"-object")) options.connected = true;
        if (Is(argument, L"-Embedding") || Is(argument, L"/Embedding")) options.embedding = true;
        if (Is(argument, L"/regserver") || Is(argument, L"-regserver")) options.registerServer = true;
        if (Is(argument, L"/unregserver") || Is(argument, L"-unregserver")) options.unregisterServer = true;
    }
    return options;
}

const wchar_t* ModeName(StartMode mode) {
    switch (mode) {
        case StartMode::Background:
            return L"background";
        case StartMode::Regression:
            return L"regression";
        case StartMode::Interactive:
            break;
    }
    return L"interactive";
}

}  // namespace ferncad
