// The paths that commands build from a pattern of the administrator's, with the values of
// variables put in. A value may name files and folders within the path the administrator wrote,
// never lead out of it:
//  - no "." or ".." segment holds a character of a value, nor a segment of dots and blanks only,
//    which the file system reads as one of them;
//  - the root (a drive, a share, the current drive's root) is the administrator's: when the
//    pattern begins with text of its own, no character of the root comes from a value, so a value
//    can neither root a relative path, nor turn "C:" into "C:\", nor "\" or "\\server\" into a
//    share. A pattern that begins with a value ("%DirOfSelectedFile%\out.pdf",
//    "%PathToSelectedFile%") leaves the root to that value.
// Separators are "\" and "/", as the file system reads them.
#pragma once
#include <windows.h>

#include "CString.h"
#include "ExpandedText.h"
#include "VarHandler.h"

bool IsConfinedPath(const ExpandedText& path);

// Expands a command's path pattern (no "&" doubling) into *path. A path that is not confined is
// refused: a message on `owner` (caption "Dispatch", warning icon) shows it, *path stays empty and
// the answer is false.
bool ExpandConfinedPath(VarHandler& variables, const CString& pattern, HWND owner, CString* path);
