// Messages for the HRESULTs of vault-client calls, COM calls and the vault's network layer, as
// both add-ins show them. The vault's own codes are looked up by string id in the client's
// string file "VdxInterface", section "ErrorCodes", through the client's localised-string
// component, with an English default; network and archive-server codes get fixed English texts;
// anything else gets the system's message for the code.
//
// Nothing is kept between calls: every lookup creates the string component, asks it once and
// releases it. Each runs on the caller's thread, which must have COM initialised for the lookup
// to be tried (without COM every lookup gives its default).
#pragma once
#include <comutil.h>
#include <windows.h>

#include "Lst.h"

// The message for any code; a text with "%s" or "%d" comes back with the placeholder unfilled.
// Never reports a failure of its own; only running out of memory raises (_com_error with
// E_OUTOFMEMORY).
_bstr_t GetVaultErrorText(HRESULT code);

// The text of the id in the section of the client's string file (a name such as "VdxInterface"),
// in the user's language; the default when the component cannot be created or initialised or has
// no such text. A text that is there but empty comes back empty.
_bstr_t GetLocalizedText(unsigned id, const wchar_t* defaultText, const wchar_t* file,
                         const wchar_t* section);

// The texts of the database codes 0x80040220 and 0x80040222, from the string file "Database";
// an empty text for any other code.
_bstr_t GetDatabaseErrorText(HRESULT code);

// The network layer's message by the low 16 bits of the code; not localised.
_bstr_t GetWinInetErrorText(HRESULT code);

// Appends the operating systems that the message of 0x800402D3 names, in order.
void GetSupportedOsList(Lst<_bstr_t>& list);
