// The test of a path pattern against the file system that the jump and wait commands share.
#pragma once
#include "CString.h"

// Whether anything matches the pattern, by the platform's search semantics: wildcards in its
// last part are honoured and a folder counts. The search handle is closed at once, so that
// repeated tests hold nothing.
bool ExistsAsFile(const CString& pattern);
