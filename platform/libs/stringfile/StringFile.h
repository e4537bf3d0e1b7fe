/*
 * The string files of the vault client and of its maker's libraries, read by the client's
 * localised-string component and by Lexicore alike.
 *
 * A string file "<file>" in language "<language>" is the INI file
 *     <string-file folder>\<file>.<language>.ini
 * (UTF-16 with a byte-order mark, or the ANSI code page), read with GetPrivateProfileStringW:
 * the section is the text's section name, the key is the text's id in decimal:
 *     [ErrorCodes]
 *     207=The server cannot be found.\nMake sure the service is started.
 * In a value, "\n" stands for a line feed, "\t" for a tab and "\\" for one backslash; surround the
 * value with double quotes to keep leading or trailing spaces. The installation of the client
 * (ClientInstallation.h) makes the string-file folder; "GB" is its language.
 */
#pragma once
#include <optional>
#include <string>

namespace stringfile {

// The text, or nullopt when the file, the section or the id is absent.
std::optional<std::wstring> ReadStringFileText(const std::wstring& folder, const std::wstring& language,
                                               const std::wstring& file, long id,
                                               const std::wstring& section);

// The same from the string file's path.
std::optional<std::wstring> ReadStringFileText(const std::wstring& path, long id, const std::wstring& section);

// The path of a string file: "<folder>\<file>.<language>.ini".
std::wstring StringFilePath(const std::wstring& folder, const std::wstring& language,
                            const std::wstring& file);

}  // namespace stringfile
