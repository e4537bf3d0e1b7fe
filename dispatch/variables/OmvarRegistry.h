// The add-in's reads and writes of single registry values: its registry variables read texts, the
// registry command writes texts and numbers. Every call works in the process's own registry view
// (the 32-bit build in the 32-bit view) and reports a failure only by its result.
#pragma once
#include <windows.h>

#include "CString.h"

namespace OmvarRegistry {

// Opens root\subKey for reading values (no registry-view flag) and reads the value as text,
// without its terminating zero. False when the key cannot be opened or the value read.
bool ReadString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, CString* text);

// Creates root\subKey with the keys missing on the way, or opens it, for setting values, and sets
// the value (the empty name is the key's default value) to the text with its terminating zero
// (REG_SZ) or to the number (REG_DWORD). False when the key cannot be had or the value not set.
bool WriteString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, const wchar_t* text);
bool WriteDWORD(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD number);

}  // namespace OmvarRegistry
