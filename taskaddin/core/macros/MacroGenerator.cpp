/*
 * Turns a task's macro template into the VBA text that is run for one file, and writes the task's
 * error log. Init binds the vault and task, fills the tokens in braces and square brackets once,
 * and notes which version facts the output paths ask for. For each file ReadRevisions fetches
 * those facts, SetFile stores them, and Generate fills the angle-bracket placeholders in a fresh
 * copy of the prepared text. Values bound for string literals pass through the escaping helpers,
 * which move long ones into VBA variables declared ahead of the statement. Values that could lead
 * an output name out of its folder are recorded in refusedValue_ while the macro is still built.
 */
#include "MacroGenerator.h"

#include <oleauto.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "DateStyles.h"
#include "Registry.h"
#include "SafeArray.h"
#include "TaskValues.h"
#include "Handles.h"

namespace {

constexpr wchar_t kNewUnicodeSupportKey[] = L"Software\\Fernhold\\Applications\\Quillvault EnterpriseVelmora";
// Completed with a running number, as in fhLongValue1. The name is declared by a Dim in the macro,
// so a template must not declare one of the same form itself.
constexpr wchar_t kLongValuePrefix[] = L"fhLongValue";

// A text cut into what VBA can hold in a literal and what must be written as an expression.
struct VbaPart {
    // VbLf carries no text. It is a kind of its own because EscapeForVbaLiteral writes it with the
    // literal open again behind it, while a Piece leaves the literal closed.
    enum class Kind { Literal, Piece, VbLf } kind;
    std::wstring text;  // Literal: the characters as they are; Piece: the expression
};

// Neighbouring ordinary characters gather in one Literal, so "a", a tab and "b" give three parts:
// a, Chr(9), b. Quotes stay single here; whoever writes a Literal out must double them. With limit
// 127 an e-acute (233) becomes ChrW(233), with 255 it stays as it is.
std::vector<VbaPart> SplitForVba(std::wstring_view text, unsigned limit, bool crlfAsVbLf) {
    std::vector<VbaPart> parts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // Only a complete CR LF pair becomes one VbLf. A lone CR or LF, or either of them when
        // crlfAsVbLf is off, falls through to Chr(13) or Chr(10).
        if (crlfAsVbLf && c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            parts.push_back({VbaPart::Kind::VbLf, {}});
            ++i;
        } else if (c < 32 || c == 127) {
            parts.push_back({VbaPart::Kind::Piece, L"Chr(" + std::to_wstring(unsigned(c)) + L")"});
        } else if (unsigned(c) > limit) {
            parts.push_back({VbaPart::Kind::Piece, L"ChrW(" + std::to_wstring(unsigned(c)) + L")"});
        } else {
            // A new Literal starts only after an expression or at the beginning; otherwise the
            // character joins the one already open, which keeps the VBA text short.
            if (parts.empty() || parts.back().kind != VbaPart::Kind::Literal)
                parts.push_back({VbaPart::Kind::Literal, {}});
            parts.back().text += c;
        }
    }
    return parts;
}

// Inside a VBA literal a quote is written as two; a single one would end the literal there.
std::wstring DoubleQuotes(std::wstring_view text) {
    std::wstring doubled;
    doubled.reserve(text.size());
    for (wchar_t c : text) {
        doubled += c;
        if (c == L'"') doubled += c;
    }
    return doubled;
}

// The search goes on behind the inserted text, so a value that contains the placeholder itself is
// not replaced again and the loop ends. An empty `from` would match everywhere and is turned away
// first.
void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to, std::size_t start = 0) {
    if (from.empty()) return;
    for (std::size_t pos = text.find(from, start); pos != std::wstring::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// The start of the VBA logical line that holds `pos`: continued lines (ending in " _") count.
std::size_t LogicalLineStart(const std::wstring& text, std::size_t pos) {
    // Statements can only be inserted ahead of a whole statement, never between its continued
    // lines. For "a = _", LF, "b" with `pos` at b, the LF is at 5 and " _" stands before it, so
    // the search goes back further, finds no LF and returns 0.
    std::size_t start = text.rfind(L'\n', pos == 0 ? 0 : pos - 1);
    while (start != std::wstring::npos && start > 0) {
        std::size_t end = start;  // the previous line ends before its LF (and a CR)
        if (end > 0 && text[end - 1] == L'\r') --end;
        if (end < 2 || text.compare(end - 2, 2, L" _") != 0) break;
        start = text.rfind(L'\n', end - 1);
    }
    return start == std::wstring::npos ? 0 : start + 1;
}

// Replaces every occurrence of `placeholder` from `from` on by `value` inside the template's
// string literal. Returns the position after the first replacement, or npos when there was none.
std::size_t ReplaceInLiteral(std::wstring& macro, std::size_t from, std::wstring_view placeholder,
                             std::wstring_view value, bool crlfAsVbLf, int& hoisted) {
    // The length test below is made on the escaped text, because that is what would lengthen the
    // template's line; quotes and ChrW expressions can make it much longer than the value.
    const std::wstring inlineText = EscapeForVbaLiteral(value, VbaEscapeLimit(), crlfAsVbLf);
    std::size_t firstEnd = std::wstring::npos;
    for (std::size_t pos = macro.find(placeholder, from); pos != std::wstring::npos;
         pos = macro.find(placeholder, pos)) {
        std::wstring replacement = inlineText;
        if (inlineText.size() > vba::kMaxInlineLength) {
            // Each occurrence gets a variable of its own. The caller's counter is raised, so that
            // names stay distinct across all values placed in the same macro.
            const std::wstring name = kLongValuePrefix + std::to_wstring(++hoisted);
            std::wstring statements = L"Dim " + name + L" As String\n";
            statements += vba::BuildInPieces(name, value, L"\n");
            // Closes the template's literal, joins the variable and opens the literal again:
            // "<Path>" with its quotes becomes "" & fhLongValue1 & "".
            replacement = L"\" & " + name + L" & \"";
            macro.replace(pos, placeholder.size(), replacement);
            // The placeholder is replaced first, while `pos` still points at it. The statements
            // then go in ahead of the line, which shifts everything behind them, so `pos` moves by
            // their length to stand at the replacement again.
            macro.insert(LogicalLineStart(macro, pos), statements);
            pos += statements.size();
        } else {
            macro.replace(pos, placeholder.size(), replacement);
        }
        // Steps over the inserted text, so that a value holding its own placeholder is not filled
        // a second time.
        pos += replacement.size();
        if (firstEnd == std::wstring::npos) firstEnd = pos;
    }
    return firstEnd;
}

// A path joined as Windows joins paths: a part with a drive letter or a UNC part stands alone,
// leading backslashes of any other part are skipped.
std::wstring AppendPath(std::wstring base, std::wstring_view part) {
    // With base "C:\Vault", "\Logs" gives "C:\Vault\Logs", while "D:\Logs" and "\\server\logs" are
    // returned unchanged. An empty part, or one of a single backslash, returns the base as it is.
    const bool unc = part.size() >= 2 && part[0] == L'\\' && part[1] == L'\\';
    const bool drive = part.size() >= 2 && part[1] == L':';
    if (unc || drive) return std::wstring(part);
    while (!part.empty() && part.front() == L'\\') part.remove_prefix(1);
    if (part.empty()) return base;
    while (!base.empty() && base.back() == L'\\') base.pop_back();
    return base + L"\\" + std::wstring(part);
}

// Cuts at the last separator of either kind; a name without one has no folder and gives an empty
// text.
std::wstring RemoveFileSpec(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    std::wstring folder = path.substr(0, slash);
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';  // "C:\" keeps its backslash
    return folder;
}

// Every line ends in exactly one CR LF: lone LFs and lone CRs become CR LF.
std::wstring WithCrLf(std::wstring_view text) {
    std::wstring result;
    result.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            result += L"\r\n";
            // Skips the LF of a pair that has just been written, so that CR LF does not turn into
            // two line ends.
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else {
            result += c;
        }
    }
    return result;
}

// Characters that the ANSI code page lacks are replaced by the system's default character. A
// failed conversion gives an empty text, which AppendLog then does not write.
std::string ToAnsi(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string ansi(size, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), ansi.data(), size, nullptr, nullptr);
    return ansi;
}

// Append access alone makes each write land at the end of the file. Others may read the log while
// it is open, but a second writer is turned away.
HANDLE OpenForAppend(const std::wstring& path) {
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Creates every folder of `folder`, from the first that can be made (a drive or UNC share stays).
bool CreateFolderChain(const std::wstring& folder) {
    // For "C:\A\B\C" the loop makes "C:\A" and "C:\A\B", and the return statement makes the last
    // folder. Results inside the loop are ignored, since upper folders usually exist already; only
    // the last call decides, and an existing folder counts as success.
    for (std::size_t i = 0; i < folder.size(); ++i) {
        if ((folder[i] == L'\\' || folder[i] == L'/') && i > 0 && folder[i - 1] != L':' &&
            folder[i - 1] != L'\\')
            CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
    }
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Opens the log for appending; when that fails, creates its folder chain and tries once more.
HANDLE OpenLog(const std::wstring& path) {
    HANDLE file = OpenForAppend(path);
    if (file != INVALID_HANDLE_VALUE || !CreateFolderChain(RemoveFileSpec(path))) return file;
    return OpenForAppend(path);
}

bool ContainsAny(const std::wstring& text, std::initializer_list<const wchar_t*> needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [&](const wchar_t* needle) { return text.find(needle) != std::wstring::npos; });
}

// Empty names are dropped, so "a,,b," gives a and b. Blanks around a name are kept as part of it.
std::vector<std::wstring> SplitAtCommas(const std::wstring& text) {
    std::vector<std::wstring> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(L',', start);
        if (comma == std::wstring::npos) comma = text.size();
        if (comma > start) names.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

// Expects a one-dimensional array of BSTRs; a null array or another dimension gives an empty list.
// The bounds are read from the array, since it need not start at 0.
std::vector<std::wstring> SafeArrayTexts(SAFEARRAY* array) {
    std::vector<std::wstring> texts;
    if (!array || SafeArrayGetDim(array) != 1) return texts;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        BSTR text = nullptr;
        // SafeArrayGetElement hands out a copy of the string, which has to be freed here. A null
        // string is kept as an empty text.
        if (SUCCEEDED(SafeArrayGetElement(array, &i, &text))) {
            texts.emplace_back(text ? text : L"");
            SysFreeString(text);
        }
    }
    return texts;
}

// Frees the array on every way out of the scope, also when an error is raised between fetching the
// configurations and using them.
struct SafeArrayOwner {
    SAFEARRAY* array = nullptr;
    ~SafeArrayOwner() {
        if (array) SafeArrayDestroy(array);
    }
};

// The revision and workflow state of the file's version (facts.version in facts.folderId), as
// the file's variable reader tells them. Every failure raises.
void ReadVersionFacts(IVdxFile* file, MacroSourceFile& facts) {
    ComPtr<IUnknown> readerObject;
    HRESULT hr = file->GetVariableReader(0, &readerObject);
    if (FAILED(hr)) ThrowHostError(hr);
    if (!readerObject) ThrowHostError(E_POINTER);
    ComPtr<IVdxVariableReader> reader;
    hr = readerObject.QueryInterface(__uuidof(IVdxVariableReader), &reader);
    if (FAILED(hr)) ThrowHostError(hr);
    if (!reader) ThrowHostError(E_POINTER);
    SafeArray<VARIANT> variables;
    SafeArray<VARIANT> folderVariables;
    VdxVersionInfo info{};
    hr = reader->ReadVersion(_variant_t(facts.version, VT_I4), facts.folderId,
                             SafeArray<VARIANT>::OutParam(variables),
                             SafeArray<VARIANT>::OutParam(folderVariables), &info);
    // The two strings are taken over, not copied, and before the result is tested, so that they
    // are freed even if the call failed after setting them.
    const _bstr_t revision(info.revision, false);
    const _bstr_t state(info.state, false);
    if (FAILED(hr)) ThrowHostError(hr);
    // An empty BSTR may be a null pointer, from which no std::wstring can be built; the length
    // test covers both.
    facts.revision = revision.length() ? static_cast<const wchar_t*>(revision) : L"";
    facts.workflowState = state.length() ? static_cast<const wchar_t*>(state) : L"";
}

}  // namespace

namespace vba {

// Writes target = "...", then target = target & "..." for each further piece, so 70 plain
// characters give three lines of 32, 32 and 6. An empty text gives no line at all and leaves the
// target as its declaration made it.
std::wstring BuildInPieces(const std::wstring& target, std::wstring_view text, const wchar_t* lineEnd) {
    // 32 characters of at most 15 expression characters each keep every line short. A piece ends
    // before a "<" whose ">" is not in it, so later placeholder fills find their placeholders whole.
    constexpr std::size_t kPieceLength = 32;
    std::wstring lines;
    bool first = true;
    while (!text.empty()) {
        std::size_t length = std::min(kPieceLength, text.size());
        const std::size_t open = text.substr(0, length).rfind(L'<');
        // With 40 characters and "<Revision>" starting at 28, the first 32 hold the "<" but not
        // its ">", so the piece is cut to 28 and the next one starts with the whole placeholder. A
        // "<" at position 0 is left alone, as cutting there would give an empty piece.
        if (length < text.size() && open != std::wstring_view::npos && open > 0 &&
            text.substr(open, length - open).find(L'>') == std::wstring_view::npos)
            length = open;
        if (length < text.size() && text[length - 1] == L'\r' && text[length] == L'\n') --length;
        // At least one character is taken in every pass; a piece of none would never end the loop.
        if (length == 0) length = 1;
        const std::wstring piece = ToVbaString(text.substr(0, length));
        lines += target + L" = " + (first ? L"" : target + L" & ") + piece + lineEnd;
        first = false;
        text.remove_prefix(length);
    }
    return lines;
}

}  // namespace vba

// A missing key or value counts as switched on; only a stored 0 switches it off.
bool ReadNewUnicodeSupport() {
    Registry key;
    DWORD value = 0;
    if (!key.Open(HKEY_CURRENT_USER, kNewUnicodeSupportKey, KEY_READ, false)) return true;
    if (!key.GetDWORD(L"NewUnicodeSupport", value)) return true;
    return value != 0;
}

bool IsNewUnicodeSupport() {
    // Read on the first call and kept for the life of the process, so every macro of a run is
    // escaped by the same rule. A changed setting takes effect with the next process.
    static const bool on = ReadNewUnicodeSupport();
    return on;
}

// Characters above the limit are written as ChrW expressions, which survive the macro file's
// conversion to the ANSI code page. With the setting off, 128 to 255 stay in the literals as they
// are.
unsigned VbaEscapeLimit() {
    return IsNewUnicodeSupport() ? 127 : 255;
}

// Gives a complete expression with its own quotes: a, tab, b becomes "a" & Chr(9) & "b". An empty
// text has no parts, so its pair of quotes is returned up front.
std::wstring ToVbaString(std::wstring_view text, unsigned limit) {
    if (text.empty()) return L"\"\"";
    std::wstring result;
    for (const VbaPart& part : SplitForVba(text, limit, false)) {
        if (!result.empty()) result += L" & ";
        if (part.kind == VbaPart::Kind::Literal)
            result += L"\"" + DoubleQuotes(part.text) + L"\"";
        else
            result += part.text;
    }
    return result;
}

std::wstring ToVbaString(std::wstring_view text) {
    return ToVbaString(text, VbaEscapeLimit());
}

// Gives text for a place between two quotes of the template: a, tab, b becomes a" & Chr(9) & "b,
// and the template's own quotes complete it. The result must therefore always end with the literal
// open, whatever the last part was.
std::wstring EscapeForVbaLiteral(std::wstring_view text, unsigned limit, bool crlfAsVbLf) {
    std::wstring result;
    bool open = true;  // inside the template's literal
    for (const VbaPart& part : SplitForVba(text, limit, crlfAsVbLf)) {
        switch (part.kind) {
        case VbaPart::Kind::Literal:
            if (!open) result += L" & \"";
            open = true;
            result += DoubleQuotes(part.text);
            break;
        case VbaPart::Kind::VbLf:
            if (!open) result += L" & \"";
            open = true;
            result += L"\"+vbLf+\"";
            break;
        case VbaPart::Kind::Piece:
            // The first expression after literal text has to close the literal; a following one is
            // only joined with another "&".
            result += open ? L"\" & " : L" & ";
            open = false;
            result += part.text;
            break;
        }
    }
    if (!open) result += L" & \"";
    return result;
}

std::wstring EscapeForVbaLiteral(std::wstring_view text) {
    return EscapeForVbaLiteral(text, VbaEscapeLimit());
}

// An empty value passes. "A/B" and "1.2" pass too, whereas "..\A", "\A" and "C:A" do not.
bool StaysInOutputFolder(std::wstring_view value) {
    // The value as the template saves it, without the characters that no file name may hold.
    std::wstring name;
    for (wchar_t c : value)
        if (std::wstring_view(L"<>*?\"|").find(c) == std::wstring_view::npos) name += c;
    // The template keeps a ':' only among the first two characters of the whole name, where it
    // names a drive; every later one goes.
    if (name.find(L':') < 2) return false;
    // Has to come before the folder check: "..:" is saved as "..", which is only recognised once
    // the colon is gone.
    std::erase(name, L':');
    if (!name.empty() && (name.front() == L'\\' || name.front() == L'/')) return false;
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = name.size();
        const std::wstring_view folder = std::wstring_view(name).substr(start, end - start);
        // Refuses a part made up of dots and blanks with at least one dot, such as "..", "." or ".
        // .". A part with any other character, like "a..b", is an ordinary name.
        if (folder.find(L'.') != std::wstring_view::npos && folder.find_first_not_of(L". ") == std::wstring_view::npos)
            return false;
        start = end + 1;
    }
    return true;
}

// "fh2018" gives 2018. Only the lower-case "fh" is removed, reading stops at the first character
// that is no digit, and a text without a leading number gives 0.
long ReleaseYearFromVersionText(std::wstring_view versionText) {
    std::wstring text(versionText);
    ReplaceAll(text, L"fh", L"");
    return wcstol(text.c_str(), nullptr, 10);
}

// Empties the variant it is given, so a caller that needs its type must look at it beforehand.
// Types not listed give an empty text.
std::wstring MacroGenerator::VariantToText(VARIANT& value) {
    wchar_t buffer[64] = L"";
    std::wstring text;
    switch (value.vt) {
    case VT_I2: text = std::to_wstring(value.iVal); break;
    case VT_I4: text = std::to_wstring(value.lVal); break;
    case VT_UI1: text = std::to_wstring(value.bVal); break;
    case VT_R4:
        // Six decimals are always written: 2.5 becomes 2.500000.
        swprintf(buffer, std::size(buffer), L"%f", double(value.fltVal));
        text = buffer;
        break;
    case VT_R8:
        swprintf(buffer, std::size(buffer), L"%f", value.dblVal);
        text = buffer;
        break;
    case VT_DATE: {
        BSTR date = nullptr;
        if (SUCCEEDED(VarBstrFromDate(value.date, LOCALE_USER_DEFAULT, 0, &date))) {
            text = date ? date : L"";
            SysFreeString(date);
        } else {
            text = L"Invalid DateTime";
        }
        break;
    }
    case VT_BSTR: text = value.bstrVal ? value.bstrVal : L""; break;
    case VT_BOOL: text = value.boolVal ? L"True" : L"False"; break;
    default: break;
    }
    VariantClear(&value);
    return text;
}

std::wstring MacroGenerator::TaskValueText(const wchar_t* name) const {
    _variant_t value;
    if (!GetTaskValue(task_, name, &value)) return {};
    return VariantToText(value.GetVARIANT());
}

// Must run before the other methods, and again for each task. The members are set step by step, so
// after an error Init has to be repeated before the generator is used.
void MacroGenerator::Init(IVdxVault5* vault, IVdxTaskInstance* task, const std::wstring& templateText) {
    if (!vault || !task) ThrowHostError(E_POINTER);
    // Nothing of the previous task's files reaches this one, its revisions least of all.
    file_ = {};
    folderPath_.clear();
    macroText_ = templateText;
    task_ = task;
    vault_ = vault;
    // Reset before the tokens are filled, because that step counts the long values it moves out
    // and Generate numbers on from there.
    hoistedByInit_ = 0;
    // Braces go first: a variable's text is inserted as code and may itself contain square-bracket
    // tokens, which the second pass then fills.
    SubstituteTokens(L'{', L'}', false);
    SubstituteTokens(L'[', L']', true);

    _bstr_t root;
    HRESULT hr = vault_->GetRootFolderPath(root.GetAddress());
    if (FAILED(hr)) ThrowHostError(hr);
    _bstr_t guid;
    hr = task_->GetGuid(guid.GetAddress());
    if (FAILED(hr)) ThrowHostError(hr);

    const std::wstring outputPath = TaskValueText(taskvalue::kOutputPath);
    const std::wstring outputPath2 = TaskValueText(taskvalue::kOutputPath2);
    // Only the output paths decide whether the vault is asked. If "<Revision>" stands elsewhere in
    // the template alone, SetFile keeps the empty text that the reset above left, and the
    // placeholder is filled with that.
    needRevision_ = ContainsAny(outputPath, {L"<Revision>", L"<WorkflowState>"}) ||
                    ContainsAny(outputPath2, {L"<Revision>", L"<WorkflowState>"});
    needLatestRevision_ = ContainsAny(outputPath, {L"<LatestRevision>"}) ||
                          ContainsAny(outputPath2, {L"<LatestRevision>"});
    // The line feed between the paths keeps the end of one and the start of the other from reading
    // as a placeholder together.
    outputPaths_ = outputPath + L"\n" + outputPath2;

    vaultRoot_ = root.length() ? static_cast<const wchar_t*>(root) : L"";
    while (!vaultRoot_.empty() && vaultRoot_.back() == L'\\') vaultRoot_.pop_back();
    taskGuid_ = guid.length() ? static_cast<const wchar_t*>(guid) : L"";
}

std::wstring MacroGenerator::TokenValue(const std::wstring& name, bool escaped, bool& isString) const {
    _variant_t value;
    HRESULT hr = S_OK;
    if (!escaped) {
        // "{#12}" asks for variable number 12, any other name is looked up as a name with number
        // 0.
        if (!name.empty() && name[0] == L'#') {
            // "#" signs alone name no number: no variable has it, so it reads as one not set.
            const std::size_t digits = name.find_first_not_of(L'#');
            if (digits == std::wstring::npos) return {};
            const long number = wcstol(name.c_str() + digits, nullptr, 10);
            hr = task_->GetVariable(nullptr, number, &value);
        } else {
            hr = task_->GetVariable(_bstr_t(name.c_str()), 0, &value);
        }
        if (FAILED(hr)) ThrowHostError(hr);
        // S_FALSE is a success code, so the test for failure lets it through; it means here that
        // the variable is not set, and the token becomes empty.
        if (hr == S_FALSE) return {};
    } else {
        if (!GetTaskValue(task_, name.c_str(), &value)) return {};
        // The file format is stored as a number but the template gets its name. Assigning the name
        // also turns the variant into a string, which isString below then reports.
        if (_wcsicmp(name.c_str(), taskvalue::kFileFormat) == 0 && value.vt == VT_I4)
            value = static_cast<const wchar_t*>(OutputFormatName(value.lVal));
    }
    // Has to be read before VariantToText, which clears the variant.
    isString = value.vt == VT_BSTR;
    return VariantToText(value.GetVARIANT());
}

void MacroGenerator::SubstituteTokens(wchar_t open, wchar_t close, bool escaped) {
    std::size_t p = macroText_.find(open);
    while (p != std::wstring::npos) {
        const std::size_t end = macroText_.find(close, p);
        if (end == std::wstring::npos) return;  // an unclosed token ends the scan; the rest stays
        const std::wstring token = macroText_.substr(p, end - p + 1);
        std::wstring name = token;
        // Strips repeated signs at both ends, so "[[Name]" is looked up as Name, while the whole
        // token, signs included, is what gets replaced. A token of signs alone gives an empty
        // name.
        name.erase(0, name.find_first_not_of(open));
        const std::size_t last = name.find_last_not_of(close);
        name.erase(last == std::wstring::npos ? 0 : last + 1);

        bool isString = false;
        std::wstring value = TokenValue(name, escaped, isString);
        std::size_t next = p;
        if (escaped) {
            // Quotes, control characters and long values are taken care of inside.
            const std::size_t firstEnd = ReplaceInLiteral(macroText_, p, token, value, isString, hoistedByInit_);
            next = firstEnd == std::wstring::npos ? p + 1 : firstEnd;
        } else {
            // Variables are code: inserted as they are, only their line breaks joined.
            if (isString) ReplaceAll(value, L"\r\n", L"\"+vbLf+\"");
            ReplaceAll(macroText_, token, value, p);
            // Goes on behind the value put in at `p`, so that braces inside it are not taken for a
            // token there.
            next = p + value.size();
        }
        p = macroText_.find(open, next);
    }
}

// Relies on the flags set by Init and is meant to run before SetFile, as it falls back on the file
// still current. Revision and workflow state are required, so a failure raises; the latest
// revision is optional and a failed call is passed over.
void MacroGenerator::ReadRevisions(MacroSourceFile& file) const {
    if (!needRevision_ && !needLatestRevision_) return;
    if (!vault_) ThrowHostError(E_POINTER);
    const _bstr_t path(file.path.c_str());
    ComPtr<IVdxFile> vaultFile;
    ComPtr<IVdxFolder> folder;
    if (needRevision_) {
        const HRESULT hr = vault_->GetFileFromPath(path, &vaultFile, &folder);
        if (FAILED(hr)) ThrowHostError(hr);
        if (!vaultFile) ThrowHostError(E_POINTER);
        ReadVersionFacts(vaultFile, file);
    }
    if (needLatestRevision_) {
        // A lookup that fails leaves the latest revision as the current file has it.
        file.latestRevision = file_.latestRevision;
        // When the version facts were read above, the file is already at hand and the vault is not
        // asked a second time.
        if (!vaultFile) {
            if (FAILED(vault_->GetFileFromPath(path, &vaultFile, &folder))) return;
            if (!vaultFile) ThrowHostError(E_POINTER);
        }
        _bstr_t latest;
        if (SUCCEEDED(vaultFile->GetLatestRevision(latest.GetAddress())))
            file.latestRevision = latest.length() ? static_cast<const wchar_t*>(latest) : L"";
    }
}

// Values the caller passes for facts that Init found unneeded are ignored in favour of the earlier
// ones.
void MacroGenerator::SetFile(const MacroSourceFile& file) {
    const MacroSourceFile previous = file_;
    file_ = file;
    // Facts nobody asked for keep what they held.
    if (!needRevision_) {
        file_.revision = previous.revision;
        file_.workflowState = previous.workflowState;
    }
    if (!needLatestRevision_) file_.latestRevision = previous.latestRevision;
    folderPath_ = RemoveFileSpec(file_.path);
}

_bstr_t MacroGenerator::Generate(long releaseYear) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DATE today = 0;
    SystemTimeToVariantTime(&now, &today);
    return Generate(releaseYear, today);
}

// Works on a copy of the prepared text, so it can be called for one file after another without
// Init.
_bstr_t MacroGenerator::Generate(long releaseYear, DATE today) {
    std::wstring text = macroText_;
    supported2017_ = releaseYear >= 2017;
    supported2018_ = releaseYear >= 2018;
    // Starts from the count Init left: if Init moved out two values, the first one here is
    // fhLongValue3, and each file's macro begins at that number again.
    int hoisted = hoistedByInit_;
    // Assigned anew for every macro, so a refusal for one file does not stick to the next. A
    // refused value does not stop the generation; it is only recorded.
    refusedValue_ = RefusedFileValue();
    SubstitutePlaceholders(text, today, hoisted, refusedValue_);
    std::wstring macro = L"' Please look at at ui_MacroFileAuthorized if you modify this macro.\n"
                         L"' Start Task Customization\n";
    macro += text;
    macro += L"\n' End Task Customization";
    return _bstr_t(macro.c_str());
}

std::optional<RefusedPathValue> MacroGenerator::RefusedFileValue() const {
    const std::pair<const wchar_t*, const std::wstring*> filled[] = {
        {L"<SelCfgOrSheet>", &file_.configuration},
        {L"<Revision>", &file_.revision},
        {L"<LatestRevision>", &file_.latestRevision},
        {L"<WorkflowState>", &file_.workflowState},
    };
    // Checks only values whose placeholder occurs in an output path, as elsewhere in the macro
    // they name no file. The first refused one in the order of the table is returned.
    for (const auto& [placeholder, value] : filled)
        if (outputPaths_.find(placeholder) != std::wstring::npos && !StaysInOutputFolder(*value))
            return RefusedPathValue{placeholder, *value};
    return std::nullopt;
}

// Task values placed by Init may contain these placeholders, an output path with "<Revision>" for
// instance, and they are filled here. This is also why BuildInPieces does not cut through them.
void MacroGenerator::SubstitutePlaceholders(std::wstring& text, DATE today, int& hoisted,
                                            std::optional<RefusedPathValue>& refused) const {
    auto literal = [&](std::wstring_view placeholder, const std::wstring& value) {
        ReplaceInLiteral(text, 0, placeholder, value, false, hoisted);
    };
    literal(L"<Filepath>", file_.path);
    literal(L"<Path>", folderPath_);
    literal(L"<VaultPath>", vaultRoot_);
    // The identifier, the version number and the True or False texts go in unescaped, since they
    // hold neither quotes nor control characters.
    ReplaceAll(text, L"<TaskInstanceGuid>", taskGuid_);
    literal(L"<SelCfgOrSheet>", file_.configuration);
    literal(L"<Revision>", file_.revision);
    literal(L"<LatestRevision>", file_.latestRevision);
    ReplaceAll(text, L"<Version>", std::to_wstring(file_.version));
    literal(L"<WorkflowState>", file_.workflowState);
    ReplaceAll(text, L"<Supported_2017FH>", supported2017_ ? L"True" : L"False");
    ReplaceAll(text, L"<Supported_2018FH>", supported2018_ ? L"True" : L"False");
    // Built only when the template asks for it, because it needs the vault and can raise. It
    // follows the literal fills, so a card value that happens to contain "<Revision>" is not
    // filled.
    if (text.find(L"<VarReplacerScript>") != std::wstring::npos)
        ReplaceAll(text, L"<VarReplacerScript>", BuildVariableScript(refused));
    for (const auto& [style, sample] : DateStyleSamples()) {
        const std::wstring placeholder = TodayPlaceholder(style);
        if (text.find(placeholder) != std::wstring::npos) ReplaceAll(text, placeholder, FileNameDate(today, style));
    }
}

// The values go into the output names only (the template's ReplaceVarTags), so each is checked.
std::wstring MacroGenerator::BuildVariableScript(std::optional<RefusedPathValue>& refused) const {
    std::wstring used;
    try {
        // Without a readable list of variables the script is simply empty, whereas a failed lookup
        // of the file further down raises.
        used = TaskValueText(taskvalue::kUsedVariables);
    } catch (const _com_error&) {
        return {};
    }
    const std::vector<std::wstring> variables = SplitAtCommas(used);
    if (variables.empty()) return {};

    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> folder;
    HRESULT hr = vault_->GetFileFromPath(_bstr_t(file_.path.c_str()), &file, &folder);
    if (FAILED(hr)) ThrowHostError(hr);
    if (!file) ThrowHostError(E_POINTER);
    SafeArrayOwner configurations;
    hr = file->GetConfigurations(&configurations.array);
    if (FAILED(hr)) ThrowHostError(hr);

    // A plain pointer is enough for the callback, as `file` holds the object until
    // BuildVariableLines has returned.
    IVdxFile* cardFile = file;
    return BuildVariableLines(SafeArrayTexts(configurations.array), variables,
                              [cardFile, &refused](const std::wstring& configuration, const std::wstring& variable,
                                                   std::wstring& text) {
                                  _variant_t value;
                                  cardFile->GetCardValue(_bstr_t(variable.c_str()),
                                                         _bstr_t(configuration.c_str()), &value);
                                  // Noted before VariantToText empties the variant. An empty or
                                  // null card value counts as not set and is not checked against
                                  // the output folder.
                                  const bool hasValue = value.vt != VT_EMPTY && value.vt != VT_NULL;
                                  text = VariantToText(value.GetVARIANT());
                                  // Keeps the first refusal, including one that RefusedFileValue
                                  // found before; the variable is reported in the form "%Name%".
                                  if (hasValue && !refused && !StaysInOutputFolder(text))
                                      refused = RefusedPathValue{L"%" + variable + L"%", text};
                                  return hasValue;
                              });
}

// With root "C:\Vault", folder "Logs" and identifier G the path is "C:\Vault\Logs\G.log"; a folder
// with a drive letter replaces the root. Returns an empty path when the task has no log folder
// value.
std::wstring MacroGenerator::GetErrorLogPath() const {
    if (!task_) ThrowHostError(E_POINTER);
    _variant_t value;
    if (!GetTaskValue(task_, taskvalue::kErrorLogPath, &value)) return {};
    const std::wstring folder = VariantToText(value.GetVARIANT());
    std::wstring path = AppendPath(vaultRoot_, folder);
    path = AppendPath(path, taskGuid_);
    return path + L".log";
}

// Logging is a side matter: without a path or an opened file the text is dropped and the caller is
// not told.
void MacroGenerator::AppendLog(std::wstring_view text) const {
    std::wstring path;
    try {
        path = GetErrorLogPath();
    } catch (const _com_error&) {
        return;
    }
    if (path.empty()) return;
    UniqueFileHandle file(OpenLog(path));
    if (!file.valid()) return;
    // Line ends are unified before the conversion, so the log has CR LF throughout whatever the
    // caller passed in. An empty text still creates the log file but writes nothing.
    const std::string bytes = ToAnsi(WithCrLf(text));
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

void MacroGenerator::ReportError(HRESULT code, std::wstring_view text) const {
    if (!vault_) ThrowHostError(E_POINTER);
    _bstr_t name, description;
    // If the vault has no name and description for the code, nothing is logged, the caller's text
    // included.
    if (FAILED(vault_->GetErrorNameAndDescription(code, name.GetAddress(), description.GetAddress()))) return;
    std::wstring report = L"An error occured: ";
    report += text;
    report += L"\r\n\t";
    report += name.length() ? static_cast<const wchar_t*>(name) : L"";
    report += L"\r\n\t";
    report += description.length() ? static_cast<const wchar_t*>(description) : L"";
    AppendLog(report);
}
