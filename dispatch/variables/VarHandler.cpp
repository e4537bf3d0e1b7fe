/*
 * Turns a text with percent-sign references into its final form in one scan from left to right,
 * appending literal pieces and values to a growing output. A name is looked up among the action's
 * variables first, then among the predefined names, the serial numbers and the current file's
 * card. A static variable text runs through the same scan one level deeper, and a chain of open
 * levels on the stack stops loops. A function call is evaluated only after its level has been
 * scanned. The token list, the level chain and the card cache belong to the handler and have no
 * lock.
 */
#include "VarHandler.h"

#include <comutil.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "OmvarRegistry.h"
#include "Texts.h"
#include "VaultErrorText.h"

namespace {

constexpr long kFileKind = 1;
constexpr long kFolderKind = 2;
constexpr wchar_t kUnknownFormat[] = L"Unknown format";
constexpr wchar_t kBadDate[] = L"Could not convert date type";
// The parenthesis is part of the prefix, so a plain "SerialNumber" is still looked up as a card
// variable.
constexpr wchar_t kSerialPrefix[] = L"SerialNumber(";
constexpr wchar_t kReuseSerialPrefix[] = L"ReuseSerialNumber(";
// The vault's answer to a card read of a name that is no variable of the card.
constexpr HRESULT kUnknownVariable = static_cast<HRESULT>(0x80040212);

// A null object and an interface that the object does not support both give null, so callers test
// one pointer and no HRESULT.
template <class Interface>
ComPtr<Interface> Query(IUnknown* object) {
    ComPtr<Interface> result;
    if (!object || FAILED(object->QueryInterface(IidOf<Interface>(), reinterpret_cast<void**>(&result))))
        return nullptr;
    return result;
}

CString Text(const _bstr_t& text) { return CString(static_cast<const wchar_t*>(text)); }

CString Decimal(long value) {
    CString text;
    text.Format(L"%ld", value);
    return text;
}

// %g: six significant digits, the exponent with at least two digits.
CString GeneralNumber(double value) {
    // to_chars writes no terminating zero, hence the copy up to result.ptr. It also ignores the
    // locale: the decimal point is "." everywhere. 1234567.0 becomes "1.23457e+06", and six digits
    // with sign and exponent stay far below 64 characters.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    CString text;
    for (const char* p = buffer; p != result.ptr; ++p) text += static_cast<wchar_t>(*p);
    return text;
}

// The type is matched exactly, so a by-reference variant or a type not listed, such as VT_BOOL,
// reads kUnknownFormat. An empty variant is an empty text, not "N/A": the card has the variable
// but no value in it.
CString CardValueText(const VARIANT& value) {
    switch (value.vt) {
        case VT_EMPTY:
            return CString();
        case VT_I4:
            return Decimal(value.lVal);
        case VT_INT:
            return Decimal(value.intVal);
        case VT_R8:
            return GeneralNumber(value.dblVal);
        case VT_DATE: {
            _bstr_t text;
            // LOCALE_NOUSEROVERRIDE leaves out the date formats that the user customized in the
            // system settings.
            if (FAILED(VarBstrFromDate(value.date, 0, LOCALE_NOUSEROVERRIDE, text.GetAddress())))
                return kBadDate;
            return Text(text);
        }
        case VT_BSTR:
            return CString(value.bstrVal);
        default:
            return kUnknownFormat;
    }
}

// A version's date as the year, month and day without separators, a blank, then hh:mm:ss.
CString VersionTimeText(const VARIANT& date) {
    // The conversion also accepts a date that arrives as another type, such as a text. For 5 March
    // 2021, 7:08:09, the result is "20210305 07:08:09"; the zero padding makes such texts sort by
    // time for four-digit years.
    _variant_t converted;
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&date), 0, VT_DATE)))
        return VarHandler::kNotAvailable;
    SYSTEMTIME time{};
    if (!VariantTimeToSystemTime(converted.date, &time)) return VarHandler::kNotAvailable;
    CString text;
    text.Format(L"%d%02d%02d %02d:%02d:%02d", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
                time.wSecond);
    return text;
}

CString VersionDate(IVdxVersion* version) {
    _variant_t date;
    if (!version || FAILED(version->GetDate(&date))) return VarHandler::kNotAvailable;
    return VersionTimeText(date);
}

// Steps through the history with a position that the vault hands out, where 0 means that there is
// no first version. The result may be null, so callers must test it.
ComPtr<IVdxVersion> FirstVersion(IVdxFile* file) {
    ComPtr<IVdxVersionHistory> history;
    if (!file || FAILED(file->GetVersionHistory(&history)) || !history) return nullptr;
    long position = 0;
    if (FAILED(history->GetFirstVersionPosition(&position)) || position == 0) return nullptr;
    ComPtr<IVdxVersion> version;
    if (FAILED(history->GetNextVersion(&position, &version))) return nullptr;
    return version;
}

// Serves folders, users and workflow states alike, and a null object reads "N/A".
CString ObjectName(IVdxObject* object) {
    _bstr_t name;
    if (!object || FAILED(object->GetName(name.GetAddress()))) return VarHandler::kNotAvailable;
    return Text(name);
}

// The generator of a serial-number token: the text between its first "(" and its last
// character, which should be ")"; without "(" the token without its last character.
CString GeneratorName(const CString& token) {
    // In "SerialNumber(Parts)" the "(" is at 12 and the length is 19, so Mid(13, 5) gives "Parts".
    // "ReuseSerialNumber(Parts)" gives the same name, which lets both kinds of token share one
    // entry in the run context.
    const int open = token.Find(L'(');
    if (open < 0) return token.Left(token.GetLength() - 1);
    return token.Mid(open + 1, token.GetLength() - open - 2);
}

bool StartsWith(const CString& text, const wchar_t* prefix) {
    const CString start(prefix);
    return text.Left(start.GetLength()) == start;
}

// Removes every percent sign at both ends, not just one. A token of nothing but percent signs
// becomes empty, because the second loop stops at `first`.
CString StripPercents(const CString& token) {
    int first = 0;
    int last = token.GetLength();
    while (first < last && token[first] == L'%') ++first;
    while (last > first && token[last - 1] == L'%') --last;
    return token.Mid(first, last - first);
}

// The first `a` or `b` from `from` on, `end` when neither comes; eight characters at a time
// where the processor has SSE2 (every 64-bit one).
const wchar_t* FindEither(const wchar_t* from, const wchar_t* end, wchar_t a, wchar_t b) {
#ifdef __SSE2__
    const __m128i wantA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wantB = _mm_set1_epi16(static_cast<short>(b));
    // A block is loaded only when eight characters are left, so nothing past `end` is read; the
    // shorter rest goes to find_if below. The load is the unaligned one because `from` can stand
    // at any character.
    for (; end - from >= 8; from += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const unsigned found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chars, wantA), _mm_cmpeq_epi16(chars, wantB))));
        // The mask has two bits for each 16-bit character, hence the halving. A match in the third
        // character sets bits 4 and 5: countr_zero gives 4, and half of it is offset 2.
        if (found != 0) return from + std::countr_zero(found) / 2;
    }
#endif
    return std::find_if(from, end, [a, b](wchar_t ch) { return ch == a || ch == b; });
}

// The first "%" from `from` on, or `end`; *parenthesis is set when a "(" comes before it.
const wchar_t* NextPercent(const wchar_t* from, const wchar_t* end, bool* parenthesis) {
    for (;;) {
        // Once a parenthesis is known, both wanted characters are "%", so later parentheses no
        // longer interrupt the search. The flag is only ever set here, never cleared, and a caller
        // can carry it from one search to the next.
        from = FindEither(from, end, L'%', *parenthesis ? L'%' : L'(');
        if (from == end || *from == L'%') return from;
        *parenthesis = true;
        ++from;
    }
}

// Length and the first and last characters: names that share none of them differ, without a
// look at the rest.
std::uint64_t NameKey(std::wstring_view name) {
    // front() and back() must not be called on an empty name. No other name has the key 0, since
    // its length is at least 1. "Name" gives 0x4004E0065: length 4, "N" as 0x4E, "e" as 0x65.
    if (name.empty()) return 0;
    return std::uint64_t{name.size()} << 32 | std::uint64_t{name.front()} << 16 | name.back();
}

// From the end: the names of one action often begin alike.
bool SameName(const wchar_t* name, std::size_t length, std::wstring_view other) {
    if (length != other.size()) return false;
    for (std::size_t i = length; i-- > 0;)
        if (name[i] != other[i]) return false;
    return true;
}

}  // namespace

// ---- expansion

CString VarHandler::ExpandString(const CString& text, bool doubleAmpersands) {
    // The origins matter only during the expansion here; callers that need them afterwards use
    // ExpandWithOrigins.
    return ExpandWithOrigins(text, doubleAmpersands).TakeText();
}

// Starts at depth 0 with an empty output, so Expand's own function evaluation covers the whole
// text.
ExpandedText VarHandler::ExpandWithOrigins(const CString& text, bool doubleAmpersands) {
    ExpandedText expanded;
    // Values are mostly longer than their tokens.
    expanded.Reserve(text.GetLength() + text.GetLength() / 2 + 16);
    Expand(text, doubleAmpersands, 0, &expanded);
    return expanded;
}

// Appended piece by piece from the text, so that an inserted value is never searched again: a
// value from the vault, the machine or the user stays exactly as it came, "%%", tokens and
// function calls in it included.
bool VarHandler::Expand(const CString& text, bool doubleAmpersands, int depth, ExpandedText* out) {
    // The output may already hold text of the outer levels. Everything this level evaluates or
    // searches starts at `first`, so that text stays untouched.
    const int first = out->GetLength();
    const std::size_t level = replaced_.Size();
    // Drops this level's tokens on every way out, an exception included. The records point into
    // the characters of `text` and hold offsets into this level's output, so they must not outlive
    // the call.
    struct Forget {
        ReplacedTokens& replaced;
        std::size_t size;
        ~Forget() { replaced.Resize(size); }
    } forget{replaced_, level};
    std::uint64_t seen = 0;
    // Tells whether the administrator's own characters at this level hold a "(". Without one there
    // can be no function call, and the evaluation at the end is skipped.
    bool call = false;
    const wchar_t* position = text.GetString();
    const wchar_t* const end = position + text.GetLength();
    for (;;) {
        const wchar_t* const open = NextPercent(position, end, &call);
        if (open == end) break;
        // Kept apart from `call`, because a "(" between two percent signs belongs to a name, as in
        // "%SerialNumber(Parts)%", and is no function call.
        bool callAfterOpen = false;
        const wchar_t* const close = NextPercent(open + 1, end, &callAfterOpen);
        // A percent sign without a partner is ordinary text: "50% (net)" keeps its "%", and the
        // "(" after it counts after all. `position` has not moved, so the append after the loop
        // writes the whole rest.
        if (close == end) {
            call = call || callAfterOpen;
            break;
        }
        out->Append(position, static_cast<int>(open - position), false);
        // Two adjacent percent signs are an escaped one. The "%" is marked as written text, like
        // the pieces around it, and is not scanned again.
        if (close == open + 1) {
            out->Append(L"%", 1, false);
        } else {
            const std::wstring_view name(open + 1, static_cast<std::size_t>(close - open - 1));
            // Replace must stay on the left of ||. With `call` first, a call already found would
            // skip Replace, and the remaining tokens would vanish from the output.
            call = Replace(name, doubleAmpersands, depth, level, &seen, out) || call;
        }
        position = close + 1;
    }
    out->Append(position, static_cast<int>(end - position), false);
    if (!call) return false;
    EvaluateFunctionFrom(first, out);
    // Asked after the evaluation: a parenthesis still left may belong to a call that is completed
    // only by the text of the level above.
    return out->FindWritten(L'(', first) >= 0;
}

// A token that occurs again gets the value of its first occurrence, though each occurrence is
// evaluated (a serial-number generator is asked each time).
bool VarHandler::Replace(std::wstring_view name, bool doubleAmpersands, int depth, std::size_t level,
                         std::uint64_t* seen, ExpandedText* out) {
    // Everything the token appends begins here, so a repeated token can be cut off again. Offsets
    // recorded for earlier tokens stay valid, because they lie before this point.
    const int start = out->GetLength();
    const bool call = Insert(name, doubleAmpersands, depth, out);
    const std::uint64_t key = NameKey(name);
    // The product's top six bits choose one of 64 bits. A clear bit proves that the name is new at
    // this level and saves the search; a set bit may come from another name, so the key and then
    // the characters are compared.
    const std::uint64_t bit = std::uint64_t{1} << (key * 0x9E3779B97F4A7C15u >> 58);
    if (*seen & bit) {
        // The search starts at `level`, because tokens below it belong to outer levels, whose
        // offsets may refer to a different output.
        for (std::size_t index = level; index < replaced_.Size(); ++index) {
            const Replaced& earlier = replaced_[index];
            if (earlier.key != key ||
                !SameName(earlier.name, static_cast<std::size_t>(earlier.nameLength), name))
                continue;
            out->Truncate(start);
            // Copies the first value within the output. It already has its ampersands doubled, so
            // they are not doubled again. For "%A%-%A%" the second value is cut off and the first
            // one put in its place.
            out->AppendOwn(earlier.start, earlier.length);
            return false;  // the first occurrence told whether the value holds a call
        }
    }
    *seen |= bit;
    // Only the first occurrence is recorded, with its length after doubling and after any nested
    // function call, so repeats copy the finished value.
    replaced_.Push(key, name, start, out->GetLength() - start);
    return call;
}

void VarHandler::EvaluateFunctionFrom(int first, ExpandedText* out) {
    // With nothing in front, the whole output is moved through the evaluation. Otherwise the tail
    // is taken out with its origins, evaluated and appended again, so a "(" of the outer level
    // cannot be mistaken for part of this call.
    if (first == 0) {
        *out = EvaluateFunction(std::move(*out));
        return;
    }
    ExpandedText own = out->Mid(first, out->GetLength() - first);
    out->Truncate(first);
    out->Append(EvaluateFunction(std::move(own)));
}

bool VarHandler::Insert(std::wstring_view name, bool doubleAmpersands, int depth, ExpandedText* out) {
    const int start = out->GetLength();
    const Variable* variable = ActionVariable(name);
    bool call = false;
    // Static texts are handled here and not in VariableValue, since only this path keeps the
    // origin of each nested character. The administrator's parentheses stay visible to the outer
    // level while inserted values stay opaque.
    if (variable && variable->GetType() == Variable::VarTypeStaticString) {
        // A static text is the administrator's: expanded, its call evaluated, at its own level. It
        // is expanded without doubling: the "&" of every value in it is doubled once, here, not
        // again at each level.
        if (!ExpandNested(variable, variable->GetValue(), false, depth, out, &call))
            out->Append(kTooDeep, static_cast<int>(std::size(kTooDeep)) - 1, true);
    } else {
        // The whole value is appended as inserted text (the last argument), so a "(" in a file
        // name or card value never starts a function call.
        const CString value = variable ? VariableValue(*variable, depth) : NamedValue(name);
        out->Append(value.GetString(), value.GetLength(), true);
    }
    if (doubleAmpersands) out->DoubleAmpersandsFrom(start);
    return call;
}

bool VarHandler::ExpandNested(const Variable* owner, const CString& text, bool doubleAmpersands, int depth,
                              ExpandedText* expanded, bool* call) {
    // The outermost text has depth 0, so 16 nested levels are possible: a text at depth 15 may
    // open one more, a text at depth 16 may not.
    if (depth + 1 > kMaxDepth) return false;
    if (owner) {
        // Follows the chain of open levels outwards. If A's text holds "%B%" and B's holds "%A%",
        // the second visit to A finds it in the chain and stops there, well before the depth
        // limit.
        for (const Level* level = expanding_; level; level = level->outer)
            if (level->owner == owner) return false;
    }
    // Puts this level at the head of the chain and takes it off again in the destructor, also when
    // an exception passes. The chain points into this stack frame, so an entry must never outlive
    // the call.
    struct Entered {
        const Level*& innermost;
        Level level;
        Entered(const Level*& i, const Variable* owner) : innermost(i), level{owner, i} {
            innermost = &level;
        }
        ~Entered() { innermost = level.outer; }
    } entered(expanding_, owner);
    const bool expandedCall = Expand(text, doubleAmpersands, depth + 1, expanded);
    if (call) *call = expandedCall;
    return true;
}

// Unlike ExpandString, this returns a static variable's text as it stands: its references are not
// expanded and its calls not evaluated.
CString VarHandler::EvaluateVariable(const CString& token) {
    const CString stripped = StripPercents(token);
    const std::wstring_view name(stripped.GetString(), static_cast<std::size_t>(stripped.GetLength()));
    const Variable* variable = ActionVariable(name);
    return variable ? VariableValue(*variable, 0) : NamedValue(name);
}

CString VarHandler::NamedValue(std::wstring_view name) {
    // The order decides who wins: a predefined name hides a card variable of the same name. Such a
    // card variable can still be reached through an action variable of the data-card type.
    if (const Source* source = PredefinedSource(name)) return (this->*source->read)();
    const CString text(name.data(), static_cast<int>(name.size()));
    if (StartsWith(text, kSerialPrefix)) return GetSerialNumber(text);
    if (StartsWith(text, kReuseSerialPrefix)) return ReuseSerialNumber(text);
    return GetCardVariable(text, CString());
}

const Variable* VarHandler::ActionVariable(std::wstring_view name) const {
    if (!context_ || !context_->action) return nullptr;
    for (const auto& variable : context_->action->Variables()) {
        const CString& own = variable->GetName();
        // The search ends at the first match whatever its type, so reordering the action's
        // variables can change a result when names repeat.
        if (!SameName(own.GetString(), static_cast<std::size_t>(own.GetLength()), name)) continue;
        return variable->GetType() == Variable::VarTypeNone ? nullptr : variable.get();
    }
    return nullptr;
}

CString VarHandler::VariableValue(const Variable& variable, int depth) {
    const CString& name = variable.GetName();
    switch (variable.GetType()) {
        // Insert expands static texts itself, so this case serves EvaluateVariable. A run-time
        // value is returned unexpanded on both paths.
        case Variable::VarTypeStaticString:
        case Variable::VarTypeRuntimeVariable:
            return variable.GetValue();
        case Variable::VarTypeDatacardVariable:
            // The variable's value names the card variable and its extra text the configuration;
            // an empty extra means the configuration of the run.
            return GetCardVariable(variable.GetValue(), variable.GetExtra());
        case Variable::VarTypeEnvironmentVariable:
            return EnvironmentValue(&variable, variable.GetValue(), false, depth);
        case Variable::VarTypeRegistryVariable:
            return GetRegistryValue(variable.GetValue());
        case Variable::VarTypeSerialNumber:
            // Serial-number types pass the variable's own name, not its value, so the generator is
            // taken from that name.
            return GetSerialNumber(name);
        case Variable::VarTypeReuseSerialNumber:
            return ReuseSerialNumber(name);
        default: {
            CString value;
            // Types with a predefined source ignore the variable's name and value. A type that has
            // none falls back to the card variable of the same name.
            if (SourceValue(variable.GetType(), &value)) return value;
            return GetCardVariable(name, CString());
        }
    }
}

// One table serves the lookup by name, the lookup by type and the editor's check, so a new
// predefined name needs just one row. The order of rows is free, as the lookup by name sorts its
// own pointers.
std::span<const VarHandler::Source> VarHandler::Sources() {
    static const Source kSources[] = {
        {Variable::VarTypeTimeFileModified, L"TimeFileModified", &VarHandler::FileModificationTime},
        {Variable::VarTypeTimeFileCreated, L"TimeFileCreated", &VarHandler::FileCreationTime},
        {Variable::VarTypeCurrentRevision, L"CurrentRevisionOfFile", &VarHandler::FileRevision},
        {Variable::VarTypeCurrentVersion, L"CurrentVersionOfFile", &VarHandler::FileVersion},
        {Variable::VarTypeNameOfUserCreatedFile, L"NameOfUserCreatedFile", &VarHandler::FileCreator},
        {Variable::VarTypeWorkflowState, L"SelectedFileCurrentWorkflowState", &VarHandler::FileWorkflowState},
        {Variable::VarTypeCurrentFolderPath, L"CurrentFolderPath", &VarHandler::CurrentFolderPath},
        {Variable::VarTypeRootFolderPath, L"RootFolderPath", &VarHandler::RootFolderPath},
        {Variable::VarTypeNameOfCurrentFolder, L"NameOfCurrentFolder", &VarHandler::CurrentFolderName},
        {Variable::VarTypePathToSelectedFile, L"PathToSelectedFile", &VarHandler::PathToSelectedFile},
        {Variable::VarTypeNameOfSelectedFile, L"NameOfSelectedFile", &VarHandler::SelectedFileName},
        {Variable::VarTypeNameOfLoggedInUser, L"NameOfLoggedInUser", &VarHandler::LoggedInUserName},
        {Variable::VarTypeDirOfSelectedFile, L"DirOfSelectedFile", &VarHandler::DirOfSelectedFile},
        {Variable::VarTypeCurrentConfig, L"CurrentConfig", &VarHandler::CurrentConfig},
        {Variable::VarTypeNameOfCurrentVault, L"NameOfCurrentVault", &VarHandler::VaultName},
    };
    return kSources;
}

const VarHandler::Source* VarHandler::PredefinedSource(std::wstring_view name) {
    // Compared as C strings are: up to a NUL in the name.
    name = name.substr(0, name.find(L'\0'));
    // Built once, on first use, and then shared by all handlers. The pointers stay valid because
    // the table they point into is static too.
    static const std::vector<const Source*> kByName = [] {
        std::vector<const Source*> sources;
        for (const Source& source : Sources()) sources.push_back(&source);
        std::sort(sources.begin(), sources.end(),
                  [](const Source* a, const Source* b) { return std::wstring_view(a->name) < b->name; });
        return sources;
    }();
    const auto found =
        std::lower_bound(kByName.begin(), kByName.end(), name,
                         [](const Source* source, std::wstring_view key) { return source->name < key; });
    // lower_bound finds the first name that is not less than the one wanted, which may be a
    // different name or the end, so equality is still tested.
    return found != kByName.end() && (*found)->name == name ? *found : nullptr;
}

bool VarHandler::IsPredefinedNameNoCase(const CString& name) {
    return std::any_of(Sources().begin(), Sources().end(),
                       [&name](const Source& source) { return name.CompareNoCase(source.name) == 0; });
}

bool VarHandler::SourceValue(unsigned type, CString* value) {
    for (const Source& source : Sources()) {
        if (source.type == type) {
            *value = (this->*source.read)();
            return true;
        }
    }
    return false;
}

// Does nothing when there is no action or no variable of that name; it never adds one. The type is
// not looked at, and later variables of the same name keep their values.
void VarHandler::SetVariable(const CString& name, const CString& value) {
    if (!context_ || !context_->action) return;
    for (const auto& variable : context_->action->Variables()) {
        if (variable->GetName() == name) {
            variable->SetValue(value);
            return;
        }
    }
}

// ---- run context

long VarHandler::GetCurrentFileId() const { return context_ ? context_->CurrentFileId() : 0; }

long VarHandler::GetCurrentFolderId() const { return context_ ? context_->CurrentFolderEntry() : 0; }

// An id of 0 is passed on to the vault like any other; GetCardVariable tests for it beforehand,
// the readers of file values leave it to the failing call.
ComPtr<IVdxFile> VarHandler::GetFileObject(long fileId) const {
    if (!context_ || !context_->vault) return nullptr;
    ComPtr<IUnknown> object;
    if (FAILED(context_->vault->GetObjectById(kFileKind, fileId, &object))) return nullptr;
    return Query<IVdxFile>(object);
}

CString VarHandler::SelectedFileName() const {
    const CString* name = context_ ? context_->CurrentName() : nullptr;
    return name ? *name : CString(kNotAvailable);
}

CString VarHandler::PathToSelectedFile() const {
    const CString folder = DirOfSelectedFile();
    // Tested before joining, so a missing folder does not end up as the start of a path.
    if (folder == kNotAvailable) return kNotAvailable;
    return folder + L"\\" + SelectedFileName();
}

// Does the work for the path and the name of a folder. A missing vault, an unknown id and an
// object that is no folder all read "N/A".
CString VarHandler::FolderValue(long folderId, bool wantPath) const {
    if (!context_ || !context_->vault) return kNotAvailable;
    ComPtr<IUnknown> object;
    if (FAILED(context_->vault->GetObjectById(kFolderKind, folderId, &object))) return kNotAvailable;
    const ComPtr<IVdxFolder> folder = Query<IVdxFolder>(object);
    if (!folder) return kNotAvailable;
    if (!wantPath) return ObjectName(folder);
    _bstr_t path;
    if (FAILED(folder->GetLocalPath(path.GetAddress()))) return kNotAvailable;
    return Text(path);
}

CString VarHandler::CurrentFolderPath() const {
    return FolderValue(context_ ? context_->currentFolderId : 0, true);
}

CString VarHandler::CurrentFolderName() const {
    return FolderValue(context_ ? context_->currentFolderId : 0, false);
}

// Takes the folder of the current item from the run context, whereas CurrentFolderPath reads the
// context's currentFolderId; do not swap one for the other.
CString VarHandler::DirOfSelectedFile() const { return FolderValue(GetCurrentFolderId(), true); }

CString VarHandler::CurrentConfig() const { return context_ ? context_->currentConfiguration : CString(); }

CString VarHandler::RootFolderPath() const {
    _bstr_t path;
    // Only S_OK counts here: a success code such as S_FALSE also reads "N/A".
    if (!context_ || !context_->vault || context_->vault->GetRootFolderPath(path.GetAddress()) != S_OK)
        return kNotAvailable;
    return Text(path);
}

CString VarHandler::VaultName() const {
    _bstr_t name;
    if (!context_ || !context_->vault || FAILED(context_->vault->GetName(name.GetAddress())))
        return CString();
    return Text(name);
}

CString VarHandler::LoggedInUserName() const {
    // The user manager is another interface of the vault object itself; a null vault passes
    // through Query as null.
    const ComPtr<IVdxUserMgr> users = Query<IVdxUserMgr>(context_ ? context_->vault : nullptr);
    ComPtr<IVdxUser> user;
    if (!users || FAILED(users->GetLoggedInUser(&user)) || !user) return kNotAvailable;
    return ObjectName(user);
}

// ---- values of the current file, each from a file object of its own

CString VarHandler::FileRevision() const {
    const ComPtr<IVdxFile> file = GetFileObject(GetCurrentFileId());
    _bstr_t revision;
    if (!file || FAILED(file->GetCurrentRevision(revision.GetAddress()))) return kNotAvailable;
    return Text(revision);
}

CString VarHandler::FileVersion() const {
    const ComPtr<IVdxFile> file = GetFileObject(GetCurrentFileId());
    long version = 0;
    if (!file || FAILED(file->GetCurrentVersion(&version))) return kNotAvailable;
    return Decimal(version);
}

CString VarHandler::FileWorkflowState() const {
    const ComPtr<IVdxFile> file = GetFileObject(GetCurrentFileId());
    ComPtr<IVdxState> state;
    if (!file || FAILED(file->GetCurrentState(&state)) || !state) return kNotAvailable;
    return ObjectName(state);
}

CString VarHandler::FileCreator() const {
    // The creator is the user of the first version in the history.
    const ComPtr<IVdxVersion> first = FirstVersion(GetFileObject(GetCurrentFileId()));
    ComPtr<IVdxUser> user;
    if (!first || FAILED(first->GetUser(&user)) || !user) return kNotAvailable;
    return ObjectName(user);
}

CString VarHandler::FileCreationTime() const {
    const ComPtr<IVdxVersion> first = FirstVersion(GetFileObject(GetCurrentFileId()));
    return first ? VersionDate(first) : CString(kNotAvailable);
}

CString VarHandler::FileModificationTime() const {
    const ComPtr<IVdxFile> file = GetFileObject(GetCurrentFileId());
    long number = 0;
    ComPtr<IVdxVersionHistory> history;
    ComPtr<IVdxVersion> version;
    // Each call needs the result of the one before, and || stops at the first failure. The current
    // version's number picks its entry in the history, and the date of that entry is the
    // modification time.
    if (!file || FAILED(file->GetCurrentVersion(&number)) || FAILED(file->GetVersionHistory(&history)) ||
        !history || FAILED(history->GetVersion(number, &version)) || !version)
        return kNotAvailable;
    return VersionDate(version);
}

// ---- data-card values

CString VarHandler::VaultFailed() {
    // Counts real vault failures only; a missing current file or an unknown name returns "N/A"
    // without passing through here.
    if (context_) ++context_->vaultReadFailures;
    return kNotAvailable;
}

CString VarHandler::GetCardVariable(const CString& name, const CString& configuration) {
    const CString inConfiguration =
        configuration.IsEmpty() && context_ ? context_->currentConfiguration : configuration;
    const long fileId = GetCurrentFileId();
    if (fileId == 0) return kNotAvailable;
    // The id is recorded only after a successful read. Until then it is 0, so after a failed first
    // read the next call drops what was fetched and starts with a new file object.
    if (cachedFileId_ != fileId) {
        cachedFile_ = nullptr;
        cachedEnumerator_ = nullptr;
        cachedFileId_ = 0;
    }
    if (!cachedFile_ && !cachedEnumerator_) cachedFile_ = GetFileObject(fileId);
    if (!cachedFile_) return VaultFailed();
    // Fetched only when none is left over: a read that ends early keeps the enumerator, a
    // successful one releases it below.
    if (!cachedEnumerator_ &&
        (FAILED(cachedFile_->GetCardEnumerator(_bstr_t(L""), &cachedEnumerator_)) || !cachedEnumerator_))
        return VaultFailed();
    _variant_t value;
    short unused = 0;
    const HRESULT read = cachedEnumerator_->GetVar(_bstr_t(name.GetString()), _bstr_t(inConfiguration.GetString()),
                                                   &value, &unused);
    // A name that is no card variable is an ordinary "N/A": any "%...%" of a text ends up here.
    if (read == kUnknownVariable) return kNotAvailable;
    if (FAILED(read)) return VaultFailed();
    cachedFileId_ = fileId;
    // Drops the enumerator but keeps the file object, so the next read of the same file asks for a
    // new enumerator without looking up the file again.
    cachedEnumerator_ = nullptr;
    return CardValueText(value);
}

// ---- machine values

bool VarHandler::SplitRegistryPath(const CString& path, HKEY* root, CString* subKey, CString* valueName) {
    static const std::pair<const wchar_t*, HKEY> kRoots[] = {
        {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {L"HKEY_USERS", HKEY_USERS},
    };
    // In "HKEY_CURRENT_USER\Software\Tool\Size" the first backslash is at 17 and the last at 31:
    // the subkey is the 13 characters from 18 on, "Software\Tool", and the value name is "Size". A
    // path that ends in a backslash has an empty value name, the key's default value.
    const int first = path.Find(L'\\');
    const int last = path.ReverseFind(L'\\');
    CString rootName = path.Left(first);
    rootName.MakeUpper();
    *subKey = path.Mid(first + 1, last - first - 1);
    *valueName = path.Mid(last + 1);
    // The root's letter case does not matter, but abbreviations such as HKCU are not known. When
    // no root matches, *root is left alone although the subkey and value name have already been
    // written.
    for (const auto& [name, key] : kRoots) {
        if (rootName == name) {
            *root = key;
            return true;
        }
    }
    return false;
}

CString VarHandler::GetRegistryValue(const CString& path) {
    HKEY root = nullptr;
    CString subKey, valueName, text;
    if (!SplitRegistryPath(path, &root, &subKey, &valueName)) return kNotAvailable;
    // A missing key, a missing value and denied access all read "N/A"; an existing empty text
    // stays empty.
    if (!OmvarRegistry::ReadString(root, subKey, valueName, &text)) return kNotAvailable;
    return text;
}

CString VarHandler::GetEnvironmentValue(const CString& name, bool doubleAmpersands) {
    // Without an owner the loop check has nothing to compare for this first name; variables
    // referred to inside it are still checked.
    return EnvironmentValue(nullptr, name, doubleAmpersands, 0);
}

CString VarHandler::EnvironmentValue(const Variable* owner, const CString& name, bool doubleAmpersands,
                                     int depth) {
    CString lookup = name;
    // A name without a percent sign skips the expansion, so the parentheses of "ProgramFiles(x86)"
    // are never parsed as a function call.
    if (name.Find(L'%') >= 0) {
        // A name that loops back to itself names no variable at all.
        ExpandedText expanded;
        if (!ExpandNested(owner, name, doubleAmpersands, depth, &expanded) ||
            expanded.Text().Find(kTooDeep) >= 0)
            return kTooDeep;
        lookup = expanded.Text();
    }
    // A result of 0 is explained only by the last error, so an old ERROR_ENVVAR_NOT_FOUND must be
    // cleared first, or an empty variable could read "N/A".
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableW(lookup, nullptr, 0);
    if (size == 0) return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? CString(kNotAvailable) : CString();
    CString value;
    for (;;) {
        // A result that fits excludes the terminating zero, one that does not fit includes it. For
        // a value of 6 characters the first call gives 7 and this one 6, which is below 7 and ends
        // the loop. Had the value grown to 10 characters, this call would give 11 and the loop
        // would run again with that size.
        const DWORD length = GetEnvironmentVariableW(lookup, value.GetBuffer(static_cast<int>(size)), size);
        if (length == 0) {
            value.ReleaseBuffer(0);
            return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? CString(kNotAvailable) : CString();
        }
        if (length < size) {
            value.ReleaseBuffer(static_cast<int>(length));
            return value;
        }
        size = length;  // it grew meanwhile
    }
}

// ---- serial numbers

CString VarHandler::GetSerialNumber(const CString& token) {
    const CString generator = GeneratorName(token);
    const ComPtr<IVdxSerialNumbers> numbers = Query<IVdxSerialNumbers>(context_ ? context_->vault : nullptr);
    if (!numbers) return kNotAvailable;
    ComPtr<IVdxSerialValue> value;
    HRESULT hr = numbers->GetNextValue(_bstr_t(generator.GetString()), 0, _bstr_t(L""), 2, 1, 1, 1, &value);
    _bstr_t text;
    if (SUCCEEDED(hr) && value) hr = value->GetText(text.GetAddress());
    // `numbers` is not null here, which means that context_ and its vault exist; the lines below
    // use them without a test. The message box holds up the command until the user closes it.
    if (FAILED(hr)) {
        const CString message = DispatchText(owntext::kSerialNumberFailed) + generator + L"\nCause: " +
                                GetVaultErrorText(hr, context_->vault);
        ShowMessage(context_->parentWindow, message, kDispatchCaption, MB_OK);
        return kNotAvailable;
    }
    if (!value || text.length() == 0) return kNotAvailable;
    // Stored under the generator's name and overwritten by each draw, so ReuseSerialNumber returns
    // the latest number.
    context_->serialNumbers[generator] = Text(text);
    return Text(text);
}

CString VarHandler::ReuseSerialNumber(const CString& token) {
    if (context_) {
        const auto drawn = context_->serialNumbers.find(GeneratorName(token));
        if (drawn != context_->serialNumbers.end()) return drawn->second;
    }
    // With nothing drawn yet in this run, the first reuse draws and stores a number, and later
    // ones return it.
    return GetSerialNumber(token);
}
