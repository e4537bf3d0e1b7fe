// The add-in's read of one registry text, as its variables and commands use it.
#pragma once
#include <windows.h>

#include "CString.h"

namespace OmvarRegistry {

// Opens root\subKey for reading values (no registry-view flag) and reads the value as text,
// without its terminating zero. False when the key cannot be opened or the value read.
bool ReadString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, CString* text);

}  // namespace OmvarRegistry
