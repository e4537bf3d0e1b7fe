/*
 * Tells whether a name is this computer's by comparing it with a copy cached on the first call.
 */
#include "LocalComputer.h"

#include <windows.h>

#include <string>

namespace {

std::wstring ReadComputerName() {
    wchar_t name[100];
    DWORD length = 100;
    if (!GetComputerNameW(name, &length)) return {};
    // On success length excludes the terminating zero.
    return std::wstring(name, length);
}

}  // namespace

bool IsLocalComputerName(const wchar_t* name) {
    static const std::wstring localName = ReadComputerName();
    if (!name || !*name) return false;
    return lstrcmpiW(name, localName.c_str()) == 0;
}
