// What the tests of vaultsim.exe share: running a program as a process with its output caught,
// and the programs and folders beside the test program.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace vaultsim_test {

struct Outcome {
    DWORD exitCode = 0xFFFFFFFF;
    DWORD processId = 0;
    std::vector<std::string> lines;  // stdout and stderr as they came, without line ends

    std::string Text() const;
    bool Has(const std::string& line) const;
    bool HasStartingWith(const std::string& start) const;
    bool HasEndingWith(const std::string& end) const;
    // The index of the first line equal to `line` from `from` on, or lines.size() when none is.
    std::size_t Find(const std::string& line, std::size_t from = 0) const;
};

// Runs a program with stdout and stderr into one file and waits for it.
Outcome RunProgram(const std::wstring& program, const std::wstring& arguments);

std::wstring BesideThisProgram(const wchar_t* name);
std::string Narrow(const std::wstring& text);  // UTF-8
std::string Hex(HRESULT hr);                   // "0x80004005"

}  // namespace vaultsim_test
