// The path patterns of a conversion task: text with placeholders between angle brackets that the
// conversion fills per source file, vault variables between percent signs, and today's date in a
// date style. The pages edit them in Blob pattern edits; these helpers register the placeholder
// menus, read the vault's variable names, build the example line under a pattern and turn a
// typed vault root folder into "<VaultPath>". They keep no state between calls.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <vector>

#include "CString.h"
#include "Glimpane.h"
#include "vdx.h"

// Lets the bound edit hold a pattern of any length: a rich edit stops at 32767 characters unless
// told otherwise, and a stored pattern must load and save whole.
void AllowAnyLength(Blob& edit);

// The nine standard placeholders ("<Filename>" ... "<WorkflowState>"), top-level menu entries.
void AddStandardPatterns(Blob& edit);
// "<Today(n)>" for every date style, under "Todays Date".
void AddTodayPatterns(Blob& edit);
// Replaces names by the names of all vault variables, in the vault's order. Raises _com_error:
// E_POINTER without a vault or variable manager, the code of another failing call.
void GetVaultVariableNames(IVdxVault5* vault, std::vector<CString>& names);
// "%name%" for every name, under "Variables", grouped by initial letter.
void AddVariablePatterns(Blob& edit, const std::vector<CString>& names);

// "Example: " + the output path pattern with the sample values, + the extension of the output
// format (".pdf" for format 0 and for formats without a pattern in their name).
CString BuildOutputPathExample(Blob& edit, IVdxVault5* vault, long outputFormat);
// "Example: " + the pattern with every "<VaultPath>" replaced by the vault root folder path.
CString BuildPathExample(Blob& edit, IVdxVault5* vault);
// When the pattern begins with the vault root folder path (any case), sets the edit's text to
// "<VaultPath>" + the rest.
void UpdatePathExample(Blob& edit, IVdxVault5* vault);

// The vault variables (in the vault's order) written as "%name%" (case-sensitive) in any of the
// patterns, each once, appended to used when not yet there; returns them joined by ",".
CString CollectUsedVariables(const std::vector<CString>& vaultNames, std::initializer_list<CString> patterns,
                             std::vector<CString>& used);
