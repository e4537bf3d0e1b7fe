// The add-in's SCRIPT resources, its built-in macro templates, read the way its script page
// reads one into a task's __script: the add-in DLL loaded as an image resource only, the
// resource's 8-bit text read in the thread's ANSI code page, and one line feed after it.
#pragma once
#include <windows.h>

#include <string>

#include "Scenario.h"

namespace vaultsim {

HRESULT LoadScriptResource(const std::wstring& dll, WORD id, std::wstring* text);

// Gives every task value of the scenario that names a SCRIPT resource the text of that resource
// of `dll`. False with *error set ("task 2 \"Print\": cannot read ...") when one cannot be read.
bool FillScriptResources(const std::wstring& dll, Scenario* scenario, std::wstring* error);

}  // namespace vaultsim
