// The controller's trace log: an optional file, named by an administrator in the machine
// settings ("FHManagerTrace"), that gets one line for every step of the CAD application
// controller. A line is the local time "[yyyy-mm-dd hh:mm:ss] ", the host program's file name, a
// tab, the message, a tab and a line feed, appended in UTF-16 little-endian without a byte-order
// mark. The file is opened and closed for every line and denies other writers while it is open,
// so that a reader can watch it while the task runs; a line that finds the file held by another
// process is dropped. Tracing never fails and never throws.
#pragma once
#include <cstdarg>

#include "CString.h"

// Formats the message from the caller's printf format (Windows meaning: %s takes a wide string)
// and appends its line, when a trace file is set. Callers pass a constant format; a text of
// their own goes in through "%s", never as the format.
void TraceLine(const wchar_t* format, ...);
void vTraceLine(const wchar_t* format, va_list args);

// The trace file path: read on the first call in the process (environment variables expanded)
// and kept, also when it is empty or missing, so that changing the setting takes effect with the
// next process.
CString GetTracePath();

namespace trace_testing {
// Forgets the kept path and program name, so that the next line reads them again.
void ResetTraceSettings();
}  // namespace trace_testing
