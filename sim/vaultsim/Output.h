// What vaultsim prints: progress and results on stdout, failures on stderr as "vaultsim: ...",
// and HRESULTs with the system's text for them.
#pragma once
#include <windows.h>

#include <string>

namespace vaultsim {

// printf-style with the Windows meaning of %s; %ls takes a wide string.
void Say(const wchar_t* format, ...);
// Prints the message on stderr after what stdout holds so far, and answers `code`.
int Fail(int code, const wchar_t* format, ...);

// "0x80070005 (Access denied.)": the code and the system's message for it.
std::wstring HresultText(HRESULT hr);
// The HRESULT, and the description of the error info that the failed call left, if any.
std::wstring CallFailureText(HRESULT hr);

std::wstring Text(BSTR text);

}  // namespace vaultsim
