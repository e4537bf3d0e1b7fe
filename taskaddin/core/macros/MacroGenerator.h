// The macro generator: turns a task's macro template (the task value __script) into the VBA
// macro that the CAD application runs for one source file, and owns the task's error log.
//
// Init fills the task values in once per run: "[Name]" becomes the task value, escaped to stand
// inside the template's string literal, and "{Name}" or "{#n}" becomes the task-instance variable,
// inserted unchanged (it may be code). Generate then fills the facts of the current file (the
// "<...>" placeholders) into a copy and wraps it between the marker lines.
//
// Every text that lands inside VBA source stays one VBA string expression whatever it holds:
// quotes are doubled, control characters become Chr(n) pieces and characters above the escape
// limit ChrW(n) pieces. A value too long for one VBA line is built in a variable over several
// statements placed before the line that uses it, so a macro of any value still compiles.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ComPtr.h"
#include "vdx.h"

// The facts of the current source file that the per-file fill needs. The task run takes them
// from its file record and ReadRevisions; revision and workflow state matter only when
// NeedsRevision(), the latest revision only when NeedsLatestRevision().
struct MacroSourceFile {
    std::wstring path;           // full local path
    std::wstring configuration;  // the configuration or sheet selected (may be empty)
    long folderId = 0;           // vault folder (project) id
    long version = 0;            // the version, or the latest version when the record has none
    std::wstring revision;
    std::wstring latestRevision;
    std::wstring workflowState;
};

// The characters above this code are written as ChrW pieces: 127 with NewUnicodeSupport on, 255
// with it off.
unsigned VbaEscapeLimit();
// The client's NewUnicodeSupport switch, read once per process; on unless the value is a DWORD 0.
bool IsNewUnicodeSupport();
// The registry read behind IsNewUnicodeSupport, uncached.
bool ReadNewUnicodeSupport();

// One complete VBA string expression of `text`, e.g. "a""b" & Chr(10) & ChrW(8364); an empty
// text gives "" (an empty string, so the expression never goes missing).
std::wstring ToVbaString(std::wstring_view text);
std::wstring ToVbaString(std::wstring_view text, unsigned limit);
// `text` for the inside of a string literal that the template opens and closes: plain characters
// are copied (quotes doubled); any other is joined in between a closing and a reopening quote.
// With crlfAsVbLf a CR LF pair becomes "+vbLf+".
std::wstring EscapeForVbaLiteral(std::wstring_view text, unsigned limit, bool crlfAsVbLf = false);
std::wstring EscapeForVbaLiteral(std::wstring_view text);

// The year of a CAD base version text: every "fh" removed, the rest read as a decimal number
// (0 without leading digits).
long ReleaseYearFromVersionText(std::wstring_view versionText);

// Whether `value`, filled into an output path, keeps the output below the place where the
// administrator's pattern puts it: it may name sub-folders, but no "." or ".." folder (nor a
// name of dots and blanks, which Windows reads as one) and no root of its own (a leading
// backslash or slash, or a drive). The characters that the conversion template removes from a
// name before it saves hide nothing.
bool StaysInOutputFolder(std::wstring_view value);

// A value that would have led an output out of its folder: the placeholder it fills, as the
// output path writes it ("<Revision>", "%Part number%"), and the value.
struct RefusedPathValue {
    std::wstring placeholder;
    std::wstring value;
};

// The lines of "<VarReplacerScript>": per configuration a dictionary of the used variables'
// values. `lookup` gives a variable's text for a configuration, or false when it has no value.
template <class Lookup>
std::wstring BuildVariableLines(const std::vector<std::wstring>& configurations,
                                const std::vector<std::wstring>& variables, Lookup lookup);

class MacroGenerator {
  public:
    MacroGenerator() = default;
    MacroGenerator(const MacroGenerator&) = delete;
    MacroGenerator& operator=(const MacroGenerator&) = delete;

    // Starts a task: takes the template, fills in the task values and variables, reads the vault
    // root and the task instance GUID. Raises _com_error.
    void Init(IVdxVault5* vault, IVdxTaskInstance* task, const std::wstring& templateText);
    // Reads into `file` the revision facts that NeedsRevision and NeedsLatestRevision ask for,
    // from the vault by its path, folder id and version, before SetFile takes them. Raises
    // _com_error; a latest revision the vault cannot tell stays as the current file has it.
    void ReadRevisions(MacroSourceFile& file) const;
    // Replaces the facts of the current file.
    void SetFile(const MacroSourceFile& file);
    // The macro for the current file; releaseYear is the running CAD application's release year
    // (ReleaseYearFromVersionText), `today` the date of the "<Today(n)>" placeholders.
    _bstr_t Generate(long releaseYear);
    _bstr_t Generate(long releaseYear, DATE today);

    // Whether OutputPath or OutputPath2 use the revision or workflow state, or the latest revision:
    // the caller fetches those facts for SetFile only then.
    bool NeedsRevision() const { return needRevision_; }
    bool NeedsLatestRevision() const { return needLatestRevision_; }
    // After Generate: the first value that it filled in for the output paths (the current file's
    // configuration, revisions and workflow state when OutputPath or OutputPath2 use them, the
    // card values of UsedVariables) and that does not stay in the output folder. The caller
    // runs no macro then.
    const std::optional<RefusedPathValue>& RefusedOutputValue() const { return refusedValue_; }

    // The log file, or empty when the task sets no log folder. Raises E_POINTER before Init and
    // the COM error of a failed read.
    std::wstring GetErrorLogPath() const;
    // Appends `text` (no line end added) in the ANSI code page, every line ended by one CR LF.
    // Creates the log's folders when needed; never raises, writes nothing on failure.
    void AppendLog(std::wstring_view text) const;
    // Appends "An error occured: " + text and the vault's name and description of `code`. Raises
    // E_POINTER without a vault; a failed lookup writes nothing.
    void ReportError(HRESULT code, std::wstring_view text) const;

    // The text of a value, clearing the VARIANT.
    static std::wstring VariantToText(VARIANT& value);

  private:
    void SubstituteTokens(wchar_t open, wchar_t close, bool escaped);
    std::wstring TokenValue(const std::wstring& name, bool escaped, bool& isString) const;
    void SubstitutePlaceholders(std::wstring& text, DATE today, int& hoisted,
                                std::optional<RefusedPathValue>& refused) const;
    std::wstring BuildVariableScript(std::optional<RefusedPathValue>& refused) const;
    std::optional<RefusedPathValue> RefusedFileValue() const;
    std::wstring TaskValueText(const wchar_t* name) const;

    ComPtr<IVdxTaskInstance> task_;
    ComPtr<IVdxVault5> vault_;
    MacroSourceFile file_;
    std::wstring folderPath_;
    std::wstring vaultRoot_;
    std::wstring taskGuid_;
    std::wstring macroText_;
    std::wstring outputPaths_;  // OutputPath and OutputPath2, for the placeholders they use
    std::optional<RefusedPathValue> refusedValue_;
    bool needLatestRevision_ = false;
    bool needRevision_ = false;
    bool supported2017_ = false;
    bool supported2018_ = false;
    int hoistedByInit_ = 0;  // long-value variables Init made; Generate numbers on from here
};

// Implementation details shared with the template below.
namespace vba {
// Values longer than this as inline text are built over several statements instead.
inline constexpr std::size_t kMaxInlineLength = 200;
// Lines that build `target` (a VBA lvalue) from `text` in pieces: target = piece, then
// target = target & piece, each line far below VBA's 1023 characters. Lines end in `lineEnd`.
std::wstring BuildInPieces(const std::wstring& target, std::wstring_view text, const wchar_t* lineEnd);
}  // namespace vba

template <class Lookup>
std::wstring BuildVariableLines(const std::vector<std::wstring>& configurations,
                                const std::vector<std::wstring>& variables, Lookup lookup) {
    // Each line ends in LF CR, in this order, as the template that declares varDictionary expects.
    const wchar_t* lineEnd = L"\n\r";
    std::wstring script;
    for (const std::wstring& configuration : configurations) {
        const std::wstring configurationText = ToVbaString(configuration);
        script += L"varDictionary.Add " + configurationText + L", CreateObject(\"Scripting.Dictionary\") ";
        script += lineEnd;
        for (const std::wstring& variable : variables) {
            std::wstring value;
            const bool hasValue = lookup(configuration, variable, value);
            const std::wstring valueText = hasValue && !value.empty() ? ToVbaString(value) : L"\"\"";
            const std::wstring entry = L"varDictionary(" + configurationText + L")";
            const std::wstring nameText = ToVbaString(variable);
            if (valueText.size() <= vba::kMaxInlineLength) {
                script += entry + L".Add " + nameText + L", " + valueText + L" " + lineEnd;
            } else {
                script += entry + L".Add " + nameText + L", \"\" " + lineEnd;
                script += vba::BuildInPieces(entry + L"(" + nameText + L")", value, lineEnd);
            }
        }
    }
    return script;
}
