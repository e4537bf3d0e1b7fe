// Lexicore's string files: the language and folder gvInitStrDll names, the stack of default
// files, and the lookup TSS_internal and StrWnd share.
#pragma once
#include <optional>
#include <string>

namespace lexicore {

// The text of id in section of file (empty file: the default file on top of the stack), or
// nullopt when there is no such file, section or key, or no language and folder yet.
std::optional<std::wstring> LookUpText(const std::wstring& file, const std::wstring& section, int id);

}  // namespace lexicore
