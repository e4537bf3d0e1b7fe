// The command line of a shell command in command-line mode: "/c " and what the administrator
// typed, with the values of variables put in, handed to Cmd.exe.
//
// What the administrator typed stays as typed: its quotes, "&", "|", "^" and "%" do what they do
// in Cmd.exe. Every value put in stays one argument, inert: it is quoted (or stays inside the
// administrator's quotes), its "%" stands outside the quotes between quote characters so that
// Cmd.exe finds no variable name in it, and backslashes before a quote are doubled so that the
// started program reads them as backslashes. Quotes next to a value merge with the
// administrator's where two would meet, and Cmd.exe's rule for a line after /c that begins with a
// quote (it drops that quote and the last one, unless the line is one quoted program) is applied
// to the administrator's quotes, as it would have been without the values.
#pragma once
#include "CString.h"
#include "ExpandedText.h"

// False when a value cannot be passed as one argument: it holds a quote, a carriage return, a line
// feed or a null, or follows an unquoted "^" of the administrator's that would escape its quoting.
bool QuoteCommandLineValues(const ExpandedText& parameters, CString* commandLine);
