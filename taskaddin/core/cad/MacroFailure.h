// The message of a macro run that failed, with the reason the newer macro-run call gives by its
// error code.
#pragma once

#include "CString.h"

// Message 12; when the code has a reason, followed by a blank, message 95, a blank and the reason.
// The older macro-run call gives no code: pass 0.
CString MacroFailureMessage(long errorCode);
