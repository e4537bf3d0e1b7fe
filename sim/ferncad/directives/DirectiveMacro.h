/*
 * Directive macros: the stand-in's macro files until it gets a real macro engine. The first
 * line that is neither blank nor a VBA comment (starting with "'", as the marker lines that the
 * task add-in's macro generator puts around a macro) is "#ferncad directives"; every later line is one directive, or blank,
 * or a comment starting with '#' or "'". Words are separated by blanks; a word with blanks is
 * written in double quotes. Directives run in order until one fails or the file ends:
 *
 *     open <document file>                 opens a document and makes it the active one (28 when
 *                                          it cannot be read)
 *     save <file>                          saves the active document as <file>: the saved event
 *                                          first, then the file (what was exported); a .dxf or
 *                                          .dwg file also fires the DXF/DWG-exported event (27
 *                                          without an active document or when it cannot write);
 *                                          under the document's own name only the saved event
 *     export-flat-pattern <file> [each]    exports the active part's flat patterns to <file>, or
 *                                          with "each" to one "<feature> - <name>" file per
 *                                          pattern beside it; saved event, files, exported event
 *                                          (27 without a part that has flat patterns)
 *     print <file> [<printer>]             prints the active document into <file> and fires the
 *                                          print notification of its first view (27 as for save)
 *     close                                closes the active document: it leaves the walk of open
 *                                          documents, then fires its destroy notification; no
 *                                          document is active afterwards (27 without one)
 *     fail <code>                          ends the macro with error code <code>, not run
 *     return false | return true           ends the macro, not run (error 0) or run
 *     dialog <title> [owner <title>]       shows a top-level window with that title, owned by a
 *                                          window with the owner title, until it gets Enter,
 *                                          Escape or WM_CLOSE
 *     grow <MiB>                           grows the working set by that many MiB, kept to the end
 *     crash                                ends the process at once with exit code 5
 *     hang                                 never returns
 *
 * Any directive may end in "if <a> = <b>": it runs only when the two words are the same text,
 * ignoring case ("crash if "<Filepath>" = "C:\v\Frame.fhddrw"" crashes for that file alone,
 * once the task has filled in its placeholders).
 *
 * A line that is none of these makes the whole macro fail with error 1 before anything runs.
 */
#pragma once

#include <string>

#include "MacroHost.h"

namespace ferncad::macro {

bool IsDirectiveMacro(const std::wstring& text);

Outcome RunDirectives(const std::wstring& text, Host& host);

}  // namespace ferncad::macro
