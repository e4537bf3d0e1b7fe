/*
 * Turns an HRESULT into the message shown for it. GetVaultErrorText sorts the code into one of
 * five kinds: a row of the range table, a special code, a network code, an archive-server code, or
 * anything else, which goes to the system. Table codes and most special ones end in
 * GetLocalizedText, which asks the client's string component and falls back to an English default,
 * so there is a text even without the client. The tables are constant and checked during
 * compilation.
 */
#include "ErrorMessages.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <memory>
#include <new>

#include "ComPtr.h"
#include "vdx.h"

namespace {

constexpr wchar_t kApplicationName[] = L"FERNHOLD QDV";
constexpr wchar_t kInterfaceFile[] = L"VdxInterface";
constexpr wchar_t kErrorCodesSection[] = L"ErrorCodes";

// The client's codes with a text in VdxInterface, ErrorCodes: codes first to last have the string
// ids firstId, firstId + 1, and so on. Ids are not in code order and some are shared.
struct CodeRange {
    uint32_t first;
    uint32_t last;
    // Id of the code `first`; a later code adds its distance, so 0x80040202, in the row from
    // 0x80040200 with id 2, has id 4.
    unsigned firstId;
};

// Sorted by code without overlaps, as the binary search in FindRange needs. A row ends where the
// codes have a gap or the ids stop rising in step: 0x80040231 and 0x80040232 are neighbours but
// share id 53, so each has a row of its own.
constexpr CodeRange kCodeRanges[] = {
    {0x00000000, 0x00000001, 0},   {0x00040218, 0x00040219, 26},  {0x0004023D, 0x0004023E, 267},
    {0x0004023F, 0x0004023F, 291}, {0x80004001, 0x80004001, 64},  {0x80004003, 0x80004003, 32},
    {0x80004005, 0x80004005, 66},  {0x8000FFFF, 0x8000FFFF, 66},  {0x80040200, 0x80040216, 2},
    {0x8004021A, 0x8004021B, 28},  {0x8004021D, 0x8004021D, 31},  {0x8004021E, 0x8004021F, 35},
    {0x80040221, 0x80040221, 8},   {0x80040223, 0x80040226, 37},  {0x80040227, 0x80040227, 44},
    {0x80040228, 0x8004022A, 41},  {0x8004022B, 0x8004022B, 30},  {0x8004022C, 0x80040230, 45},
    {0x80040231, 0x80040231, 53},  {0x80040232, 0x80040232, 53},  {0x80040233, 0x80040235, 50},
    {0x80040236, 0x8004023B, 54},  {0x8004023C, 0x8004023D, 61},  {0x8004023E, 0x8004023E, 60},
    {0x8004023F, 0x8004023F, 63},  {0x80040240, 0x80040241, 67},  {0x80040243, 0x80040243, 2},
    {0x80040244, 0x80040245, 69},  {0x80040246, 0x80040247, 72},  {0x80040249, 0x80040249, 186},
    {0x8004024A, 0x8004024B, 123}, {0x8004024C, 0x80040256, 128}, {0x80040257, 0x80040257, 140},
    {0x80040258, 0x8004025A, 143}, {0x8004025C, 0x80040265, 146}, {0x80040266, 0x80040268, 157},
    {0x8004026C, 0x80040274, 165}, {0x80040275, 0x80040277, 175}, {0x80040278, 0x8004027B, 179},
    {0x8004027E, 0x8004027E, 185}, {0x8004027F, 0x80040286, 188}, {0x80040287, 0x80040299, 197},
    {0x8004029A, 0x8004029C, 217}, {0x8004029E, 0x800402A3, 226}, {0x800402A4, 0x800402A4, 235},
    {0x800402A5, 0x800402A7, 232}, {0x800402A8, 0x800402AD, 220}, {0x800402AE, 0x800402B2, 236},
    {0x800402B3, 0x800402B3, 254}, {0x800402B4, 0x800402C0, 241}, {0x800402C2, 0x800402CD, 255},
    {0x800402CE, 0x800402D1, 269}, {0x800402D4, 0x800402DF, 275}, {0x800402E0, 0x800402E0, 285},
    {0x800402E1, 0x800402E1, 287}, {0x800402E4, 0x800402E4, 290}, {0x800402EA, 0x800402EC, 296},
    {0x800402F5, 0x800402F5, 314}, {0x800402F6, 0x800402F6, 304}, {0x800402F7, 0x800402F7, 307},
    {0x800402FA, 0x800402FE, 309}, {0x800402FF, 0x80040307, 315}, {0x80040309, 0x80040311, 324},
    {0x80040400, 0x80040401, 74},  {0x80040403, 0x80040408, 76},  {0x8004040A, 0x8004041F, 82},
    {0x80040420, 0x80040420, 103}, {0x80040421, 0x80040421, 141}, {0x80040422, 0x80040422, 141},
    {0x80040423, 0x80040424, 104}, {0x80040425, 0x80040425, 90},  {0x80040426, 0x8004042E, 106},
    {0x8004042F, 0x80040430, 116}, {0x80040431, 0x80040431, 115}, {0x800404C5, 0x800404C5, 118},
    {0x800404C6, 0x800404C8, 120}, {0x800404C9, 0x800404CB, 125}, {0x800404CC, 0x800404CC, 139},
    {0x800404CD, 0x800404CD, 142}, {0x800404CE, 0x800404CE, 156}, {0x800404CF, 0x800404D0, 161},
    {0x800404D1, 0x800404D1, 178}, {0x800404D2, 0x800404D2, 184}, {0x800404D3, 0x800404D3, 187},
    {0x800404D4, 0x800404D4, 216}, {0x800404D5, 0x800404D5, 288}, {0x8007000E, 0x8007000E, 33},
    {0x80070057, 0x80070057, 34},
};

// The English defaults known for the client's codes. Every other code of kCodeRanges has a default
// that names the code (CodeDefault), since only the client's string file knows its text.
struct EnglishText {
    uint32_t code;
    const wchar_t* text;
};

// Texts that several codes share.
constexpr wchar_t kUnspecified[] = L"An unspecified error occurred.";
constexpr wchar_t kLoginFailed[] = L"Login failed because of an invalid user name or password.";
constexpr wchar_t kNoDatabase[] =
    L"Could not open database. This could happen if the network connection is broken or if the database "
    L"has been removed.";
constexpr wchar_t kNoMoreRevisions[] =
    L"You have reached the end of the revision generator list. Please contact your\n"
    L"system administrator to add more revision generator entries in the workflow editor.";
constexpr wchar_t kHostNotFound[] =
    L"The host could not be found on the network. Ensure that the name or IP address is correct and try "
    L"again.";
constexpr wchar_t kColdStorage[] =
    L"The file that you are trying to access is currently placed in cold storage.";

// Searched from the front by exact code, so the order is free, and a code entered twice would get
// its first text.
constexpr EnglishText kEnglishTexts[] = {
    {0x00000000, L"The method was successfully executed."},
    {0x00000001, L"The method was successfully executed but returned 'false'."},
    {0x0004023F,
     L"The vault has Unique File Names turned on for this file's extension, and a file with the same "
     L"name is already in the vault."},
    {0x80004001, L"The called method is not implemented."},
    {0x80004005, kUnspecified},
    {0x8000FFFF, kUnspecified},
    {0x80040200, kLoginFailed},
    {0x80040243, kLoginFailed},
    {0x80040206, kNoDatabase},
    {0x80040221, kNoDatabase},
    {0x8004020A,
     L"An attempt was made to access a record in the database that is locked by another user.\n"
     L"This can sometimes happen during high workload on the database.\n"
     L"Usually this is solved if you try the operation again."},
    {0x8004020F, L"An ttempt was made to create a new file or folder with the same name as an existing one."},
    {0x80040211, L"The operation is not permitted since the file is checked out."},
    {0x80040214, L"The folder could not be found."},
    {0x80040226, L"The operation was cancelled by the user."},
    {0x80040231, kNoMoreRevisions},
    {0x80040232, kNoMoreRevisions},
    {0x800402DE, L"Item has to be checked out to perform this operation."},
    {0x800402E0, L"The object does not reference to the latest version."},
    {0x80040300, L"The file is referenced by a file '%s' that is checked out on another computer."},
    {0x80040305, L"%d blocking warnings found"},
    {0x80040421, kHostNotFound},
    {0x80040422, kHostNotFound},
    {0x80040278, kColdStorage},
    {0x800404D5, kColdStorage},
    {0x8007000E, L"Not enough memory to complete the operation."},
    {0x80070057, L"An invalid argument was given to the method."},
};

// Proves what FindRange relies on: no row ends before it starts, and each starts strictly after
// the end of the one before. A reversed row would also make the unsigned subtraction in CodeCount
// wrap.
constexpr bool RangesInCodeOrder() {
    for (std::size_t i = 0; i < std::size(kCodeRanges); ++i) {
        if (kCodeRanges[i].last < kCodeRanges[i].first) return false;
        if (i > 0 && kCodeRanges[i].first <= kCodeRanges[i - 1].last) return false;
    }
    return true;
}

// Both ends belong to a row, hence the 1: 0x80040200 to 0x80040216 counts 0x16 + 1 = 23 codes.
constexpr unsigned CodeCount() {
    unsigned count = 0;
    for (const CodeRange& range : kCodeRanges) count += range.last - range.first + 1;
    return count;
}

// The row holding the code, or null. upper_bound gives the first row that starts above the code,
// so only the row before it can hold the code: for 0x80040217 that is 0x80040200 to 0x80040216,
// which ends too low, hence null. It is constexpr because the compile-time checks call it too.
constexpr const CodeRange* FindRange(uint32_t code) {
    const CodeRange* range = std::upper_bound(std::begin(kCodeRanges), std::end(kCodeRanges), code,
                                              [](uint32_t c, const CodeRange& r) { return c < r.first; });
    if (range == std::begin(kCodeRanges)) return nullptr;
    --range;
    return code <= range->last ? range : nullptr;
}

// An English text without a row would never be shown, as RowText runs only for codes that
// FindRange has found.
constexpr bool EveryEnglishTextHasARow() {
    for (const EnglishText& english : kEnglishTexts)
        if (!FindRange(english.code)) return false;
    return true;
}

static_assert(RangesInCodeOrder(), "the code ranges must be in code order and must not overlap");
// Adding, removing or stretching a row changes this total, so the number has to change with the
// table. It catches a mistyped bound that still leaves the rows in order.
static_assert(CodeCount() == 316, "the client has 316 codes with a text of their own");
static_assert(EveryEnglishTextHasARow(), "an English default for a code without a string id");

// A code that only the client's string file has a text for: the default names it.
_bstr_t CodeDefault(uint32_t code) {
    wchar_t text[32];
    swprintf(text, std::size(text), L"Vault error 0x%08X.", code);
    return text;
}

// The code must lie in the range, or the id belongs to another text. For 0x80040206, in the row
// from 0x80040200 with id 2, the id is 2 + 6 = 8 and the default is kNoDatabase; 0x80040221 shares
// both.
_bstr_t RowText(uint32_t code, const CodeRange& range) {
    const auto english = std::find_if(std::begin(kEnglishTexts), std::end(kEnglishTexts),
                                      [code](const EnglishText& e) { return e.code == code; });
    const _bstr_t defaultText =
        english != std::end(kEnglishTexts) ? _bstr_t(english->text) : CodeDefault(code);
    return GetLocalizedText(range.firstId + (code - range.first), defaultText, kInterfaceFile,
                            kErrorCodesSection);
}

_bstr_t InterfaceText(unsigned id, const wchar_t* defaultText) {
    return GetLocalizedText(id, defaultText, kInterfaceFile, kErrorCodesSection);
}

// The codes whose message is more than one text of VdxInterface, or a text of another file.
constexpr uint32_t kSpecialCodes[] = {0x80040220, 0x80040222, 0x8004027C, 0x8004027D, 0x800402D3, 0x80040312};

// GetVaultErrorText tries the rows first, so a special code that also had a row would get the
// row's single text and never reach SpecialCodeText.
constexpr bool NoSpecialCodeHasARow() {
    for (uint32_t code : kSpecialCodes)
        if (FindRange(code)) return false;
    return true;
}

static_assert(NoSpecialCodeHasARow(), "a special code with a string id of its own");

bool IsSpecialCode(uint32_t code) {
    return std::find(std::begin(kSpecialCodes), std::end(kSpecialCodes), code) != std::end(kSpecialCodes);
}

// Expects a code from kSpecialCodes. A code added to that list needs a case here as well: without
// one it takes the default branch, where GetDatabaseErrorText answers an empty text.
_bstr_t SpecialCodeText(uint32_t code) {
    switch (code) {
        case 0x8004027C:
            return InterfaceText(183, L"The SQL Server version is not supported by Tavorin.") + L"\n\n" +
                   InterfaceText(196, L"Supported versions:") +
                   L"\n  SQL Server 2019 or later.\n  For SQL Server 2019 Cumulative Update 22 or later.";
        case 0x8004027D:
            return L"E_VDX_GET_VDXFORMATROUTER";
        case 0x800402D3: {
            _bstr_t text = InterfaceText(274,
                                         L"The operating system version is not supported\n"
                                         L"The following is the minimum requirement:");
            Lst<_bstr_t> systems;
            GetSupportedOsList(systems);
            for (auto* node = systems.Head(); node; node = node->next) text += L"\n" + node->element;
            return text;
        }
        // This text is in another file and section, so InterfaceText cannot fetch it.
        case 0x80040312:
            return GetLocalizedText(388,
                                    L"FERNHOLD file is updated for compatibility with the NIMBARA platform.",
                                    L"RefDlg", L"TS");
        default:  // the two database codes
            return GetDatabaseErrorText(static_cast<HRESULT>(code));
    }
}

// The low 16 bits, 0x2EE0 to 0x2FA0, are 12000 to 12192 in decimal, the form in which
// GetWinInetErrorText compares them.
bool IsNetworkCode(uint32_t code) { return code >= 0x80072EE0 && code <= 0x80072FA0; }

bool IsArchiveServerCode(uint32_t code) { return code >= 0x80040532 && code <= 0x800405C4; }

// Numbers the error from the start of the range in IsArchiveServerCode, so 0x80040532 is error 0
// and 0x800405C4 is error 146. The two places must keep the same start.
_bstr_t ArchiveServerText(uint32_t code) {
    wchar_t text[1024];
    swprintf(text, std::size(text), L"Archive server revision control error %d (0x0%X)",
             static_cast<int>(code - 0x80040532), code);
    return text;
}

// FormatMessageW allocates its buffer with LocalAlloc, so it has to go back through LocalFree, not
// delete.
struct LocalMemory {
    void operator()(wchar_t* memory) const { LocalFree(memory); }
};

// The operating system's message for the code; without one, the text that a COM error object
// gives such a code.
_bstr_t SystemMessage(uint32_t code) {
    wchar_t* allocated = nullptr;
    // With ALLOCATE_BUFFER the function stores the address of its own buffer in `allocated`, hence
    // the cast of a pointer to a pointer. IGNORE_INSERTS leaves placeholders such as %1 in the
    // text, since there are no arguments to fill them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&allocated), 0, nullptr);
    // Owns the buffer from here on, so it is freed on each return and also when building the
    // _bstr_t throws.
    const std::unique_ptr<wchar_t, LocalMemory> message(allocated);
    if (length > 0 && message) {
        DWORD end = length;
        // System messages usually end in a line break, which is cut off: "Text\r\n" has length 6,
        // so `end` goes to 5 and then to 4. Requiring more than 1 keeps the second look at end - 1
        // inside the buffer.
        if (end > 1 && message.get()[end - 1] == L'\n') {
            --end;
            if (message.get()[end - 1] == L'\r') --end;
        }
        message.get()[end] = L'\0';
        return message.get();
    }
    wchar_t text[32];
    // 0x80040200 itself is left out, as its number would be 0. Code 0x80040217, which has no row,
    // becomes "IDispatch error #23" if the system has no message for it.
    if (code >= 0x80040201 && code <= 0x8004FFFF)
        swprintf(text, std::size(text), L"IDispatch error #%d", static_cast<int>(code - 0x80040200));
    else
        swprintf(text, std::size(text), L"Unknown error 0x%0lX", static_cast<unsigned long>(code));
    return text;
}

}  // namespace

// As the tables stand, the first four kinds do not overlap, so their order does not affect the
// result; SystemMessage must stay last because it takes whatever is left. Success codes are looked
// up too: S_OK is code 0 and has a row.
_bstr_t GetVaultErrorText(HRESULT hr) {
    const auto code = static_cast<uint32_t>(hr);
    if (const CodeRange* range = FindRange(code)) return RowText(code, *range);
    if (IsSpecialCode(code)) return SpecialCodeText(code);
    if (IsNetworkCode(code)) return GetWinInetErrorText(hr);
    if (IsArchiveServerCode(code)) return ArchiveServerText(code);
    return SystemMessage(code);
}

// The default is copied into the result, so the caller's pointer has to live only as long as the
// call.
_bstr_t GetLocalizedText(unsigned id, const wchar_t* defaultText, const wchar_t* file,
                         const wchar_t* section) {
    ComPtr<IVdxLocalizedStrings> strings;
    if (FAILED(strings.CreateInstance(CLSID_VdxLocalizedStrings, nullptr, CLSCTX_INPROC_SERVER)) || !strings)
        return defaultText;
    // Only S_OK will do here: another success code, such as S_FALSE, also leads to the default.
    if (strings->Initialize(_bstr_t(kApplicationName), _bstr_t(file)) != S_OK) return defaultText;
    _bstr_t text;
    // A failed lookup leaves the text null, which is all that counts.
    strings->GetText(static_cast<long>(id), _bstr_t(section), text.GetAddress());
    if (!static_cast<const wchar_t*>(text)) return defaultText;
    return text;
}

// The ids 207 and 209 count within "Database"; the same numbers reached through kCodeRanges are
// different entries, in VdxInterface.
_bstr_t GetDatabaseErrorText(HRESULT code) {
    constexpr wchar_t kFile[] = L"Database";
    constexpr wchar_t kSection[] = L"Error Messages";
    switch (static_cast<uint32_t>(code)) {
        case 0x80040220:
            return GetLocalizedText(207,
                                    L"The FERNHOLD QDV Database Server cannot be found.\n"
                                    L"Make Sure the service is installed and started.",
                                    kFile, kSection);
        case 0x80040222:
            return GetLocalizedText(209, L"The ODBC data source was not found.", kFile, kSection);
        default:
            return _bstr_t(L"");
    }
}

_bstr_t GetWinInetErrorText(HRESULT code) {
    struct NetworkText {
        unsigned code;
        const wchar_t* text;
    };
    static constexpr NetworkText kNetworkTexts[] = {
        {12007, L"The server name could not be resolved."},
        {12029, L"The attempt to connect to the server failed."},
        {12030, L"The connection with the server has been terminated."},
        {12031, L"The connection with the server has been reset."},
        {12163, L"The Internet connection has been lost"},
    };
    // Drops the severity and facility bits: 0x80072EE7 leaves 0x2EE7, which is 12007, the text for
    // an unresolved server name. A number not in the list is printed in decimal.
    const unsigned low = static_cast<uint32_t>(code) & 0xFFFF;
    for (const NetworkText& network : kNetworkTexts)
        if (network.code == low) return network.text;
    wchar_t text[64];
    swprintf(text, std::size(text), L"A WinINet error occured (code=%d).", static_cast<int>(low));
    return text;
}

// The list is not cleared first, so SpecialCodeText passes a new one. A bad_alloc is turned into
// _com_error, so that callers of GetVaultErrorText have a single exception type to handle.
void GetSupportedOsList(Lst<_bstr_t>& list) {
    try {
        list.AddTail(L"Windows XP Service Pack 2");
        list.AddTail(L"Windows Server 2003 Service Pack 1");
    } catch (const std::bad_alloc&) {
        _com_issue_error(E_OUTOFMEMORY);
    }
}
