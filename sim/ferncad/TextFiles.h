// Whole-file text reading and writing for the stand-in's documents, macros and outputs.
#pragma once
#include <windows.h>

#include <string>

namespace ferncad {

// Reads `path` and converts it from `codePage` (a UTF-8 byte-order mark is skipped).
HRESULT ReadTextFile(const std::wstring& path, UINT codePage, std::wstring& text);

// Writes `text` to `path` as UTF-8 without a byte-order mark, replacing the file.
HRESULT WriteTextFile(const std::wstring& path, const std::wstring& text);

}  // namespace ferncad
