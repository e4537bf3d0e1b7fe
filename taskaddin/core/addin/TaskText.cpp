#include "TaskText.h"

// The string library that reads the add-in's string file is not here yet, so every lookup
// answers the English default. When it comes, it is asked for kTaskStringFile, id and
// kTaskStringSection here, and only here.
CString TaskText(UINT /*id*/, const wchar_t* defaultText) { return CString(defaultText); }
