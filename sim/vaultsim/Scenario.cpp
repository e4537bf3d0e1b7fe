/*
 * Reads a scenario folder's scenario.ini, with the content and script files it names, into a
 * Scenario, or reports the first error with its line where it has one. LoadScenario feeds a Parser
 * line by line; the parser remembers the current section and hands each key and value to that
 * section's method, or to DispatchSections for the sections that one knows. What may depend on
 * text further down (card types, references, selections, launch paths) is queued with its line
 * number and settled in Finish, which must follow the last line. A failed load leaves an empty
 * Scenario, not a half-filled one.
 */
#include "Scenario.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "DispatchSections.h"
#include "Handles.h"
#include "Output.h"
#include "ScenarioText.h"

namespace vaultsim {

// Sharing is for reading only, so a file that another process has open for writing fails here with
// a sharing violation instead of being read half written. When the file cannot be opened, *bytes
// is left as it was.
HRESULT ReadWholeFile(const std::wstring& path, std::string* bytes) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return HRESULT_FROM_WIN32(GetLastError());
    bytes->clear();
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes->append(buffer, read);
    return S_OK;
}

namespace {

constexpr wchar_t kIniName[] = L"scenario.ini";
constexpr wchar_t kFilesFolder[] = L"files";
// The vault stand-in keeps every version with its own copy of the content: a count past this
// would have the seeding allocate without bound for one line of the file.
constexpr long kMostVersions = 100;

// Nothing when the bytes are not UTF-8: a stray byte would otherwise read as U+FFFD.
std::optional<std::wstring> FromUtf8(std::string_view bytes) {
    // MultiByteToWideChar fails on a length of 0, so without this test every empty line would be
    // reported as not being UTF-8.
    if (bytes.empty()) return std::wstring();
    const int size = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(), length);
    return text;
}

// Left in place, the mark would become the first character of the first line, and a "[task]" there
// would no longer start with a bracket. The result is a view into the caller's bytes, which must
// outlive it.
std::string_view WithoutByteOrderMark(std::string_view bytes) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.remove_prefix(3);
    return bytes;
}

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` indexes the table and must be from 1 to 12; Date tests that first and relies on ||
// stopping there.
int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Every line ended by CR LF, as a multi-line text box stores a task's macro.
std::wstring WithCrLf(const std::wstring& text) {
    std::wstring result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The CR of a CR LF pair is dropped because the LF after it writes both characters;
        // otherwise the pair would come out as two line ends. "a\nb\r\nc\rd" gives three CR LF,
        // and a last line without an ending gets none.
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        if (text[i] == L'\n' || text[i] == L'\r') {
            result += L"\r\n";
        } else {
            result += text[i];
        }
    }
    return result;
}

// The whole text must be a number: "1.5mm" leaves `end` at the m and is refused. Empty text needs
// its own test, since wcstod would answer 0 with `end` at the terminator. errno is cleared first
// because wcstod sets it on overflow, as for 1e999, but does not reset it on success.
std::optional<double> FloatingPoint(const std::wstring& text) {
    if (text.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    errno = 0;
    double value = std::wcstod(text.c_str(), &end);
    if (*end != L'\0' || errno != 0) return std::nullopt;
    return value;
}

// "2024-03-15" as a VT_DATE.
std::optional<_variant_t> Date(const std::wstring& text) {
    int year = 0, month = 0, day = 0, consumed = 0;
    // %n stores how many characters were read and is not counted in the result, hence 3 and not 4.
    // Comparing it with the length refuses "2024-03-15x"; "2024-3-5" passes, as the widths are
    // upper limits.
    if (swscanf(text.c_str(), L"%4d-%2d-%2d%n", &year, &month, &day, &consumed) != 3 ||
        consumed != static_cast<int>(text.size()))
        return std::nullopt;
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    DATE date = 0;
    // The conversion would carry 2024-02-31 over into March.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        !SystemTimeToVariantTime(&time, &date))
        return std::nullopt;
    return _variant_t(date, VT_DATE);
}

// The type number is the word's place in the list, so "floating point" gives 3. CardValue switches
// on the same numbers, so the list and its cases must change together.
std::optional<long> VariableType(const std::wstring& word) {
    const wchar_t* names[] = {L"text", L"integer", L"floating point", L"yes/no", L"date"};
    for (long type = 1; type <= 5; ++type)
        if (SameText(word, names[type - 1])) return type;
    return std::nullopt;
}

// A card value's text as a value of the variable's type.
std::optional<_variant_t> CardValue(long type, const std::wstring& text) {
    // Type 1, text, takes the default branch and cannot fail. The others give nothing when the
    // text does not convert, and the callers turn that into an error with the line.
    switch (type) {
        case 2:
            if (auto value = Number(text)) return _variant_t(*value, VT_I4);
            return std::nullopt;
        case 3:
            if (auto value = FloatingPoint(text)) return _variant_t(*value);
            return std::nullopt;
        case 4:
            if (auto value = YesNo(text)) return _variant_t(*value);
            return std::nullopt;
        case 5:
            return Date(text);
        default:
            return _variant_t(text.c_str());
    }
}

// A task value's text by its type word: text, integer, number, single or yes/no.
std::optional<_variant_t> TaskValue(const std::wstring& type, const std::wstring& text, bool* knownType) {
    *knownType = true;
    // `knownType` keeps two failures apart for TaskKey: a type word that does not exist, and a
    // text that does not fit a type that does. "number" is the floating point type of the cards;
    // "single" goes through the same parsing and is then narrowed to a float.
    if (SameText(type, L"text")) return _variant_t(text.c_str());
    if (SameText(type, L"integer")) return CardValue(2, text);
    if (SameText(type, L"number")) return CardValue(3, text);
    if (SameText(type, L"single")) {
        if (auto value = FloatingPoint(text)) return _variant_t(static_cast<float>(*value));
        return std::nullopt;
    }
    if (SameText(type, L"yes/no")) return CardValue(4, text);
    *knownType = false;
    return std::nullopt;
}

// The number ends up in the task's __type value; nothing is returned for another word, so that
// TaskKey can name it in its error.
std::optional<long> TaskType(const std::wstring& word) {
    if (SameText(word, L"conversion")) return 1;
    if (SameText(word, L"print")) return 2;
    if (SameText(word, L"script")) return 3;
    return std::nullopt;
}

std::optional<long> StatusRequestNamed(const std::wstring& word) {
    if (SameText(word, L"cancel")) return kStatusCancelRequested;
    if (SameText(word, L"suspend")) return kStatusSuspendRequested;
    if (SameText(word, L"resume")) return kStatusResumeRequested;
    return std::nullopt;
}

// What is checked once the whole file is read, with the line it came from.
struct PendingCard {
    // An index and not a pointer: scenario_.files grows with each file section, which may move its
    // elements.
    std::size_t file;
    std::wstring variable, configuration, text;
    int line;
};
struct PendingReference {
    std::size_t file;
    std::wstring path;
    int line;
};
// Queued because the "versions" line that sets the upper limit may stand below the revision or
// state line in the section.
struct PendingVersionFact {
    std::size_t file;
    long version;
    int line;
};
// Kept in step with scenario_.files, one entry per file at the same index. It starts as the vault
// file's own name with the section's line, and a "from" line replaces both, so that a read error
// points at the line that chose the name.
struct FileOrigin {
    std::wstring from;  // name in the files folder
    int line;           // of the section, or of its "from"
};
struct PendingSelection {
    std::size_t task, item;
    int line;
};

// Fills the caller's Scenario directly through a reference, so that object must outlive the
// parser. Call Line for each line in order and stop at the first false; call Finish once, and only
// if there was no error. A method that fails has already stored its message through Fail, so its
// callers just pass the false on.
class Parser {
  public:
    Parser(const std::wstring& folder, Scenario* scenario)
        : folder_(folder), scenario_(*scenario), dispatch_(folder, *scenario) {}

    bool Line(int number, const std::wstring& raw);
    // A line whose bytes are no UTF-8 text.
    bool NotText(int number) { return Fail(number, L"not UTF-8 text"); }
    bool Finish();
    const std::wstring& Error() const { return error_; }

  private:
    enum class Section { None, Variables, Folders, File, Task, Selection, Status, Setup, Launch, Administrate, Dispatch };

    // Returns false in every case, so that a method can record its error and leave in one
    // statement.
    bool Fail(int line, const std::wstring& text) {
        error_ = std::wstring(kIniName) + L" line " + std::to_wstring(line) + L": " + text;
        return false;
    }
    // For errors that belong to no single line, such as a path that is both a file and a folder.
    bool Fail(const std::wstring& text) {
        error_ = std::wstring(kIniName) + L": " + text;
        return false;
    }

    bool StartSection(const std::wstring& name);
    void StartTask();
    ScenarioTask& CurrentTask();
    bool Variable(const std::wstring& key, const std::wstring& value);
    bool Folder(const std::wstring& key, bool hasValue);
    bool FileKey(const std::wstring& key, const std::wstring& value);
    bool TaskKey(const std::wstring& key, const std::wstring& value);
    bool ScriptResource(const std::wstring& value);
    bool SelectionKey(const std::wstring& key, const std::wstring& value);
    bool StatusKey(const std::wstring& key, const std::wstring& value);
    bool SetupKey(const std::wstring& key, const std::wstring& value, bool hasValue);
    bool LaunchKey(const std::wstring& key, const std::wstring& value, bool hasValue);
    bool AdministrateKey(const std::wstring& key, const std::wstring& value, bool hasValue);
    // A step on a control: "<kind> <id>" and its value; `kinds` says which kinds the section knows.
    bool ControlStep(const std::wstring& key, const std::wstring& value, bool hasValue,
                     const std::vector<std::pair<const wchar_t*, ScenarioSetupStep::Kind>>& kinds,
                     const std::wstring& refusal, ScenarioSetupStep* step);
    bool CheckLaunches();
    bool VersionFact(const std::wstring& word, const std::wstring& rest, const std::wstring& value);
    bool VaultPath(const std::wstring& text, std::wstring* path);

    bool ReadContents();
    bool CollectFolders();
    bool ConvertCards();
    bool CheckReferences();
    bool CheckVersionFacts();
    bool CheckSelection();
    bool CheckSetups();
    const ScenarioFile* FileAt(const std::wstring& vaultPath) const;
    void AddFolder(const std::wstring& vaultPath);

    bool FinishDispatch();

    // Vault paths are compared ignoring case: the indexes below are keyed by the folded path, so
    // that a scenario of thousands of files loads in time linear in its size.
    static std::wstring Folded(const std::wstring& vaultPath);

    const std::wstring folder_;
    Scenario& scenario_;
    DispatchSections dispatch_;
    std::wstring error_;
    int line_ = 0;
    Section section_ = Section::None;
    std::size_t file_ = 0;  // the current file section's index
    // As given in [folders]; CollectFolders moves them to scenario_.folders, with their parents
    // put before them.
    std::vector<std::wstring> explicitFolders_;
    std::unordered_map<std::wstring, std::size_t> fileIndex_;  // folded path -> scenario_.files
    std::unordered_set<std::wstring> folderIndex_;             // folded paths of scenario_.folders
    bool taskSectionSeen_ = false;
    std::vector<PendingSelection> selections_;
    std::vector<FileOrigin> origins_;
    std::vector<PendingCard> cards_;
    std::vector<PendingReference> references_;
    std::vector<PendingVersionFact> versionFacts_;
    // FileCardData lines pile up here and become one single task value in Finish.
    std::map<std::size_t, std::wstring> cardMappings_;  // by task
    std::map<std::size_t, int> setupLines_;             // by task: the line of its [setup]
    std::map<std::size_t, int> launchLines_;            // ... and of its [launch]
    struct PendingLaunchPath {
        bool folder;
        std::wstring path;
        int line;
    };
    std::vector<PendingLaunchPath> launchPaths_;  // checked once every file and folder is known
};

// A comment sign counts only at the start of a line, so a value may hold # or ; itself.
bool Parser::Line(int number, const std::wstring& raw) {
    line_ = number;
    std::wstring text = Trim(raw);
    if (text.empty() || text[0] == L'#' || text[0] == L';') return true;
    if (text.front() == L'[') {
        if (text.back() != L']') return Fail(line_, L"a section name must end with ']'");
        return StartSection(Trim(text.substr(1, text.size() - 2)));
    }
    std::size_t equals = text.find(L'=');
    // A selected path may hold "=" itself: its configuration follows the last " = ".
    if (section_ == Section::Selection) {
        // The search finds the blank before the sign, so + 1 lands on the "=" itself. "file
        // Parts\a=b.fhdprt = Long" splits into the path Parts\a=b.fhdprt and the configuration
        // Long; without a spaced sign the whole line is the key.
        const std::size_t spaced = text.rfind(L" = ");
        equals = spaced == std::wstring::npos ? std::wstring::npos : spaced + 1;
    }
    // Tells "ok" from "ok =": both have an empty value, but the second is refused by methods that
    // allow none. Without a sign `equals` is npos, and the substr below takes the whole line as
    // the key.
    bool hasValue = equals != std::wstring::npos;
    std::wstring key = Trim(text.substr(0, equals));
    std::wstring value = hasValue ? Trim(text.substr(equals + 1)) : std::wstring();
    if (key.empty()) return Fail(line_, L"a line needs a key before '='");
    switch (section_) {
        case Section::None:
            return Fail(line_, L"\"" + key + L"\" is outside any section");
        case Section::Variables:
            return Variable(key, value);
        case Section::Folders:
            return Folder(key, hasValue);
        case Section::File:
            return FileKey(key, value);
        case Section::Task:
            return TaskKey(key, value);
        case Section::Selection:
            return SelectionKey(key, value);
        case Section::Status:
            return StatusKey(key, value);
        case Section::Setup:
            return SetupKey(key, value, hasValue);
        case Section::Launch:
            return LaunchKey(key, value, hasValue);
        case Section::Administrate:
            return AdministrateKey(key, value, hasValue);
        // These lines are passed on both split and whole. The problem comes back without a line
        // number, which Fail adds.
        case Section::Dispatch: {
            std::wstring problem;
            return dispatch_.Line(key, value, hasValue, text, line_, &problem) || Fail(line_, problem);
        }
    }
    return true;
}

bool Parser::StartSection(const std::wstring& name) {
    // Only the file section is matched by its first word, since its name carries a vault path; the
    // names in the table below are compared as a whole.
    auto [word, rest] = FirstWord(name);
    if (SameText(word, L"file")) {
        std::wstring path;
        if (!VaultPath(rest, &path)) return false;
        if (FileAt(path)) return Fail(line_, L"file " + path + L" is given twice");
        // Taken before the push_back, the size is the index the new file is about to get.
        fileIndex_.emplace(Folded(path), scenario_.files.size());
        scenario_.files.push_back(ScenarioFile{});
        scenario_.files.back().vaultPath = path;
        // Unless a "from" line says otherwise, the content comes from the file's own name:
        // Parts\A.fhdprt reads files\A.fhdprt.
        origins_.push_back({VaultName(path), line_});
        file_ = scenario_.files.size() - 1;
        section_ = Section::File;
        return true;
    }
    const std::pair<const wchar_t*, Section> sections[] = {
        {L"variables", Section::Variables}, {L"folders", Section::Folders}, {L"task", Section::Task},
        {L"selection", Section::Selection}, {L"status", Section::Status},   {L"setup", Section::Setup},
        {L"launch", Section::Launch},
        {L"administrate", Section::Administrate},
    };
    for (const auto& [sectionName, section] : sections) {
        if (SameText(name, sectionName)) {
            section_ = section;
            if (section == Section::Task) StartTask();
            if (section == Section::Setup) {
                // Called for its effect: it makes the first task if there is none, without which
                // tasks.size() - 1 would wrap around and back() would have nothing to return.
                CurrentTask();
                // emplace does not replace an entry, so a false `second` means that this task
                // already had the section.
                if (!setupLines_.emplace(scenario_.tasks.size() - 1, line_).second)
                    return Fail(line_, L"the task has a [setup] already");
                scenario_.tasks.back().setupLine = line_;
            }
            if (section == Section::Launch) {
                CurrentTask();
                if (!launchLines_.emplace(scenario_.tasks.size() - 1, line_).second)
                    return Fail(line_, L"the task has a [launch] already");
                scenario_.tasks.back().launchLine = line_;
            }
            if (section == Section::Administrate) {
                // Lines are numbered from 1, so 0 stands for a section not seen yet.
                if (scenario_.administrateLine != 0) return Fail(line_, L"the scenario has an [administrate] already");
                scenario_.administrateLine = line_;
            }
            return true;
        }
    }
    // DispatchSections is asked last. A false from Start is an error of its own; a true with
    // `known` still false means that the name is not one of its sections either, and the section
    // is unknown.
    bool known = false;
    std::wstring problem;
    if (!dispatch_.Start(name, line_, &known, &problem)) return Fail(line_, problem);
    if (known) {
        section_ = Section::Dispatch;
        return true;
    }
    return Fail(line_, L"unknown section [" + name + L"]");
}

// The first [task] takes over what was given for the first task above it; every later one is a
// task of its own.
void Parser::StartTask() {
    // With [selection], [task], [task] in the file, the selection makes task 0, the first [task]
    // keeps it and the second adds task 1.
    if (taskSectionSeen_ || scenario_.tasks.empty()) scenario_.tasks.push_back(ScenarioTask{});
    taskSectionSeen_ = true;
}

// The reference is good only until another task is added, which may move the list. Sections that
// belong to a task all come through here, so they may stand above the first [task].
ScenarioTask& Parser::CurrentTask() {
    if (scenario_.tasks.empty()) scenario_.tasks.push_back(ScenarioTask{});
    return scenario_.tasks.back();
}

bool Parser::Variable(const std::wstring& key, const std::wstring& value) {
    std::optional<long> type = VariableType(value);
    if (!type)
        return Fail(line_,
                    L"variable " + key + L" needs a type: text, integer, floating point, yes/no or date");
    // Variable names are compared exactly, upper and lower case apart, unlike section names and
    // key words; ConvertCards looks them up the same way.
    for (const ScenarioVariable& known : scenario_.variables)
        if (known.name == key) return Fail(line_, L"variable " + key + L" is given twice");
    scenario_.variables.push_back({key, *type});
    return true;
}

bool Parser::Folder(const std::wstring& key, bool hasValue) {
    if (hasValue) return Fail(line_, L"a folder line holds only the folder's vault path");
    std::wstring path;
    if (!VaultPath(key, &path)) return false;
    explicitFolders_.push_back(path);
    return true;
}

bool Parser::FileKey(const std::wstring& key, const std::wstring& value) {
    ScenarioFile& file = scenario_.files[file_];
    auto [word, rest] = FirstWord(key);
    if (SameText(key, L"from")) {
        // Only a bare name is taken, so that the content comes from the files folder itself and
        // not from a folder above or below it.
        if (value.empty() || value.find_first_of(L"\\/") != std::wstring::npos)
            return Fail(line_, L"from needs the name of a file in the files folder");
        origins_[file_] = {value, line_};
        return true;
    }
    if (SameText(key, L"versions")) {
        std::optional<long> versions = Number(value);
        if (!versions || *versions < 1 || *versions > kMostVersions)
            return Fail(line_, L"versions needs a number from 1 to " + std::to_wstring(kMostVersions) + L": " + value);
        file.versions = *versions;
        return true;
    }
    if (SameText(key, L"state")) {
        if (value.empty()) return Fail(line_, L"state needs the name of a workflow's state");
        dispatch_.FileState(file_, value, line_);
        return true;
    }
    // A bare "state" was handled above by the whole key; what arrives here is "state 2" or
    // "revision 2", with the version number in `rest`.
    if (SameText(word, L"revision") || SameText(word, L"state")) return VersionFact(word, rest, value);
    if (SameText(word, L"card")) {
        // "card Description @ Long = x" sets Description for the configuration Long; without the
        // sign the configuration is "@". The value stays text for now, since the variable's type
        // may be declared further down.
        std::size_t at = rest.find(L'@');
        std::wstring variable = Trim(rest.substr(0, at));
        std::wstring configuration = at == std::wstring::npos ? L"@" : Trim(rest.substr(at + 1));
        if (variable.empty() || configuration.empty())
            return Fail(line_, L"a card line is \"card <variable> [@ <configuration>] = <value>\"");
        cards_.push_back({file_, variable, configuration, value, line_});
        return true;
    }
    if (SameText(key, L"reference")) {
        std::wstring path;
        if (!VaultPath(value, &path)) return false;
        references_.push_back({file_, path, line_});
        return true;
    }
    return Fail(line_, L"unknown key \"" + key + L"\" in a file section");
}

bool Parser::VersionFact(const std::wstring& word, const std::wstring& rest, const std::wstring& value) {
    std::optional<long> version = Number(rest);
    if (!version || *version < 1)
        return Fail(line_, word + L" needs a version number from 1: \"" + rest + L"\"");
    // A second line for the same version overwrites the first. Whether the version exists is left
    // to CheckVersionFacts.
    ScenarioFile& file = scenario_.files[file_];
    (SameText(word, L"revision") ? file.revisions : file.states)[*version] = value;
    versionFacts_.push_back({file_, *version, line_});
    return true;
}

// Apart from the name, each key ends as an entry in task.values, in the order of the file: the
// fixed words such as type and script file give entries under set names, the general form "<type>
// <name>" under the name given. The fixed words are tested first, so they win over the general
// form.
bool Parser::TaskKey(const std::wstring& key, const std::wstring& value) {
    ScenarioTask& task = CurrentTask();
    if (SameText(key, L"name")) {
        task.name = value;
        return true;
    }
    if (SameText(key, L"type")) {
        std::optional<long> type = TaskType(value);
        if (!type) return Fail(line_, L"type is conversion, print or script, not \"" + value + L"\"");
        task.values.push_back({L"__type", _variant_t(*type, VT_I4)});
        return true;
    }
    if (SameText(key, L"script resource")) return ScriptResource(value);
    if (SameText(key, L"script file")) {
        if (value.empty()) return Fail(line_, L"script file needs the name of a file of the scenario");
        std::string bytes;
        // Read from beside scenario.ini, not from the files folder.
        HRESULT hr = ReadWholeFile(folder_ + L"\\" + value, &bytes);
        if (FAILED(hr))
            return Fail(line_, L"cannot read the script file \"" + value + L"\": " + HresultText(hr));
        // The byte order mark goes before decoding, as it would otherwise be the first character
        // of the script.
        const std::optional<std::wstring> script = FromUtf8(WithoutByteOrderMark(bytes));
        if (!script) return Fail(line_, L"the script file \"" + value + L"\" is not UTF-8 text");
        task.values.push_back({L"__script", _variant_t(WithCrLf(*script).c_str())});
        return true;
    }
    if (key == L"FileCardData") {
        // Lines "a" and "b" give "a\nb\n" for the current task. The index is valid because
        // CurrentTask above has made sure of a task.
        cardMappings_[scenario_.tasks.size() - 1] += value + L"\n";
        return true;
    }
    // "integer Copies = 3" gives the type word integer, the name Copies and the text 3. A missing
    // name gets the same message as an unknown type, while a known type with unfit text is
    // reported on its own below.
    auto [type, name] = FirstWord(key);
    bool knownType = false;
    std::optional<_variant_t> converted = TaskValue(type, value, &knownType);
    if (!knownType || name.empty())
        return Fail(line_, L"unknown key \"" + key +
                               L"\" in [task] (a value is \"<text|integer|number|single|yes/no> "
                               L"<name> = <value>\")");
    if (!converted) return Fail(line_, L"task value " + name + L" is no " + type + L": \"" + value + L"\"");
    task.values.push_back({name, *converted});
    return true;
}

bool Parser::ScriptResource(const std::wstring& value) {
    std::optional<long> id = Number(value);
    // The limit is what a WORD holds, so the cast below cannot cut the number. The entry's value
    // stays empty and the number is stored beside it.
    if (!id || *id < 1 || *id > 0xFFFF)
        return Fail(line_, L"script resource needs a resource number from 1 to 65535: \"" + value + L"\"");
    CurrentTask().values.push_back({L"__script", _variant_t(), static_cast<WORD>(*id)});
    return true;
}

bool Parser::SelectionKey(const std::wstring& key, const std::wstring& value) {
    auto [word, rest] = FirstWord(key);
    // Kind 1 is a file and 2 a folder; CheckSelection tests the same numbers.
    long kind = SameText(word, L"file") ? 1 : SameText(word, L"folder") ? 2 : 0;
    if (kind == 0)
        return Fail(line_, L"a selection line is \"file <path> [= <configuration>]\" or \"folder <path>\"");
    if (kind == 2 && !value.empty()) return Fail(line_, L"a folder is selected without a configuration");
    std::wstring path;
    if (!VaultPath(rest, &path)) return false;
    ScenarioTask& task = CurrentTask();
    task.selection.push_back({kind, path, value});
    // Both indexes are those of the entries just added; CheckSelection uses them once all files
    // and folders are known.
    selections_.push_back({scenario_.tasks.size() - 1, task.selection.size() - 1, line_});
    return true;
}

bool Parser::StatusKey(const std::wstring& key, const std::wstring& value) {
    auto [word, rest] = FirstWord(key);
    std::optional<long> read = Number(rest);
    if (!SameText(word, L"read") || !read || *read < 1)
        return Fail(line_, L"a status line is \"read <n> = cancel|suspend|resume\"");
    std::optional<long> answer = StatusRequestNamed(value);
    if (!answer)
        return Fail(line_, L"a status read answers cancel, suspend or resume, not \"" + value + L"\"");
    // emplace keeps the first answer, so a repeated read number is refused and not silently
    // replaced.
    if (!CurrentTask().statusAnswers.emplace(*read, *answer).second)
        return Fail(line_, L"status read " + rest + L" is given twice");
    return true;
}

bool Parser::SetupKey(const std::wstring& key, const std::wstring& value, bool hasValue) {
    using Kind = ScenarioSetupStep::Kind;
    ScenarioTask& task = CurrentTask();
    // Looking at the previous step is enough: each setup step is added through this method, so an
    // ok or cancel can only ever be the last one.
    if (!task.setup.empty() && (task.setup.back().kind == Kind::Ok || task.setup.back().kind == Kind::Cancel))
        return Fail(line_, L"nothing follows ok or cancel in [setup]");
    ScenarioSetupStep step;
    // Put together again from the trimmed parts, so "pick 5=A4" is kept as "pick 5 = A4".
    step.line = hasValue ? key + L" = " + value : key;
    step.lineNumber = line_;
    auto [word, rest] = FirstWord(key);
    if (SameText(key, L"ok") || SameText(key, L"cancel")) {
        if (hasValue) return Fail(line_, key + L" takes no value");
        step.kind = SameText(key, L"ok") ? Kind::Ok : Kind::Cancel;
    } else if (SameText(key, L"page")) {
        if (value.empty()) return Fail(line_, L"page needs a page's title: \"page = <title>\"");
        step.kind = Kind::Page;
        step.text = value;
    } else if (!ControlStep(key, value, hasValue,
                            {{L"type", Kind::Type},
                             {L"pick", Kind::Pick},
                             {L"tick", Kind::Tick},
                             {L"untick", Kind::Untick},
                             {L"click", Kind::Click}},
                            L"a setup step is page, type, pick, tick, untick, click, ok or cancel, not \"" + key + L"\"",
                            &step)) {
        // ControlStep has recorded the error already, be it the refusal text or a bad id or value.
        return false;
    }
    task.setup.push_back(step);
    return true;
}

// These steps belong to the scenario and not to a task. Compared with [setup] there is no page, ok
// or cancel, but there is row.
bool Parser::AdministrateKey(const std::wstring& key, const std::wstring& value, bool hasValue) {
    using Kind = ScenarioSetupStep::Kind;
    ScenarioSetupStep step;
    step.line = hasValue ? key + L" = " + value : key;
    step.lineNumber = line_;
    if (!ControlStep(key, value, hasValue,
                     {{L"type", Kind::Type},
                      {L"pick", Kind::Pick},
                      {L"tick", Kind::Tick},
                      {L"untick", Kind::Untick},
                      {L"click", Kind::Click},
                      {L"row", Kind::Row}},
                     L"an administration step is type, pick, tick, untick, click or row, not \"" + key + L"\"", &step))
        return false;
    scenario_.administrate.push_back(step);
    return true;
}

bool Parser::ControlStep(const std::wstring& key, const std::wstring& value, bool hasValue,
                         const std::vector<std::pair<const wchar_t*, ScenarioSetupStep::Kind>>& kinds,
                         const std::wstring& refusal, ScenarioSetupStep* step) {
    using Kind = ScenarioSetupStep::Kind;
    auto [word, rest] = FirstWord(key);
    // The caller's list decides which words exist in its section, and `refusal` is its message for
    // all others; a row step therefore fails in [setup] although the code below can handle it.
    const auto named =
        std::find_if(kinds.begin(), kinds.end(), [&](const auto& kind) { return SameText(word, kind.first); });
    if (named == kinds.end()) return Fail(line_, refusal);
    std::optional<long> id = Number(rest);
    // The range keeps ids within 16 bits and leaves out 0.
    if (!id || *id < 1 || *id > 0xFFFF)
        return Fail(line_, word + L" needs a control id from 1 to 65535: \"" + rest + L"\"");
    step->kind = named->second;
    step->control = static_cast<int>(*id);
    step->text = value;
    // Pick and row need a value and type takes any, an empty or absent one too. Tick, untick and
    // click refuse the sign itself, so "click 5 =" is an error although its value is empty.
    if (step->kind == Kind::Pick && value.empty())
        return Fail(line_, L"pick needs the item's text: \"pick <id> = <item>\"");
    if (step->kind == Kind::Row && value.empty())
        return Fail(line_, L"row needs the row's first column: \"row <id> = <text>\"");
    if (step->kind != Kind::Type && step->kind != Kind::Pick && step->kind != Kind::Row && hasValue)
        return Fail(line_, word + L" takes no value");
    return true;
}

bool Parser::LaunchKey(const std::wstring& key, const std::wstring& value, bool hasValue) {
    using Kind = ScenarioSetupStep::Kind;
    ScenarioSetupStep step;
    step.line = hasValue ? key + L" = " + value : key;
    step.lineNumber = line_;
    if (SameText(key, L"ok") || SameText(key, L"cancel")) {
        if (hasValue) return Fail(line_, key + L" takes no value");
        step.kind = SameText(key, L"ok") ? Kind::Ok : Kind::Cancel;
    } else if (SameText(key, L"add folder") || SameText(key, L"add files")) {
        const bool folder = SameText(key, L"add folder");
        step.kind = folder ? Kind::AddFolder : Kind::AddFiles;
        std::size_t start = 0;
        // The <= lets the loop see the empty part after a trailing comma, or an empty value, and
        // VaultPath refuses it. "Parts\A.x, Parts\B.x" gives two paths, each trimmed and queued
        // for CheckLaunches.
        while (start <= value.size()) {
            std::size_t end = value.find(L',', start);
            if (end == std::wstring::npos) end = value.size();
            std::wstring path;
            if (!VaultPath(Trim(value.substr(start, end - start)), &path)) return false;
            step.paths.push_back(path);
            launchPaths_.push_back({folder, path, line_});
            start = end + 1;
        }
        // A folder line goes through the same split, so a comma in it makes two paths and is
        // refused here.
        if (folder && step.paths.size() != 1) return Fail(line_, L"add folder takes one folder");
    } else if (SameText(key, L"page")) {
        if (value.empty()) return Fail(line_, L"page needs a tab's title: \"page = <title>\"");
        step.kind = Kind::Page;
        step.text = value;
    } else if (SameText(key, L"tick file") || SameText(key, L"untick file")) {
        // These two keys must be matched whole before ControlStep is tried, which would take
        // "tick" as the kind and then refuse "file" as a control id.
        if (value.empty()) return Fail(line_, key + L" needs the file's name: \"" + key + L" = <name>\"");
        step.kind = SameText(key, L"tick file") ? Kind::TickFile : Kind::UntickFile;
        step.text = value;
    } else if (!ControlStep(key, value, hasValue,
                            {{L"type", Kind::Type},
                             {L"pick", Kind::Pick},
                             {L"tick", Kind::Tick},
                             {L"untick", Kind::Untick},
                             {L"click", Kind::Click}},
                            L"a launch step is add folder, add files, page, type, pick, tick, untick, tick file, "
                            L"untick file, click, ok or cancel, not \"" + key + L"\"",
                            &step)) {
        return false;
    }
    CurrentTask().launch.push_back(step);
    return true;
}

bool Parser::CheckLaunches() {
    for (const auto& [task, line] : launchLines_)
        if (!scenario_.events.empty()) return Fail(line, L"[launch] belongs to a task; this scenario runs [events]");
    // Needs CollectFolders to have run: only then does the list hold the parents of files too, so
    // that Parts may be added when the scenario gives nothing but Parts\A.x.
    for (const PendingLaunchPath& added : launchPaths_) {
        bool known = !added.folder && FileAt(added.path);
        for (const std::wstring& folder : scenario_.folders)
            if (added.folder && SameText(folder, added.path)) known = true;
        if (!known)
            return Fail(added.line, std::wstring(added.folder ? L"folder " : L"file ") + added.path +
                                        L" is not in the vault");
    }
    return true;
}

bool Parser::VaultPath(const std::wstring& text, std::wstring* path) {
    *path = NormalVaultPath(text);
    // NormalVaultPath answers a path it refuses with an empty one, so empty never stands for the
    // root.
    if (path->empty()) return Fail(line_, L"not a vault path below the root: \"" + text + L"\"");
    return true;
}

bool Parser::Finish() {
    // Gives even a scenario without any task section one task.
    CurrentTask();
    for (const auto& [task, mapping] : cardMappings_)
        scenario_.tasks[task].values.push_back({L"FileCardData", _variant_t(mapping.c_str())});
    // The order matters: CollectFolders builds the folder list and index that CheckSelection and
    // CheckLaunches look in. The chain stops at the first failure, so the error kept is the first
    // one found.
    return ReadContents() && CollectFolders() && ConvertCards() && CheckReferences() && CheckVersionFacts() &&
           CheckSelection() && CheckSetups() && CheckLaunches() && FinishDispatch();
}

// Whether the steps close the dialog is the run's to check: a person's setup may leave it open.
bool Parser::CheckSetups() {
    for (const auto& [task, line] : setupLines_)
        if (!scenario_.events.empty())
            return Fail(line, L"[setup] belongs to a task; this scenario runs [events]");
    return true;
}

bool Parser::FinishDispatch() {
    // Asks whether a [task] was seen and not whether there are tasks, because Finish has made one
    // by now in any case.
    if (!scenario_.events.empty() && taskSectionSeen_)
        return Fail(L"a scenario runs either its tasks or its [events], not both");
    int line = 0;
    std::wstring problem;
    return dispatch_.Finish(&line, &problem) || Fail(line, problem);
}

// Each content file is read once: a large scenario makes its thousands of files from a few.
bool Parser::ReadContents() {
    std::unordered_map<std::wstring, std::string> read;  // by folded name
    for (std::size_t i = 0; i < scenario_.files.size(); ++i) {
        // Folded because Windows file names ignore case: "A.txt" and "a.txt" are one file and are
        // read once.
        const std::wstring key = Folded(origins_[i].from);
        auto found = read.find(key);
        if (found == read.end()) {
            const std::wstring relative = std::wstring(kFilesFolder) + L"\\" + origins_[i].from;
            std::string bytes;
            HRESULT hr = ReadWholeFile(folder_ + L"\\" + relative, &bytes);
            if (FAILED(hr))
                return Fail(origins_[i].line, L"cannot read " + relative + L" for " +
                                                  scenario_.files[i].vaultPath + L": " + HresultText(hr));
            found = read.emplace(key, std::move(bytes)).first;
        }
        // Each vault file gets its own copy, as the cache ends with this method.
        scenario_.files[i].content = found->second;
    }
    return true;
}

// Parents go in first: A\B\C adds A, then A\B, then A\B\C, so each folder in the list comes after
// the one that holds it. The recursion ends at an empty parent or at a known folder, whose own
// parents are then known as well. The spelling seen first is the one kept.
void Parser::AddFolder(const std::wstring& vaultPath) {
    if (vaultPath.empty() || folderIndex_.count(Folded(vaultPath))) return;
    AddFolder(VaultParent(vaultPath));
    folderIndex_.insert(Folded(vaultPath));
    scenario_.folders.push_back(vaultPath);
}

bool Parser::CollectFolders() {
    // The [folders] entries come before the files' parents, so their spelling wins when the two
    // differ only in case.
    for (const std::wstring& folder : explicitFolders_) AddFolder(folder);
    for (const ScenarioFile& file : scenario_.files) AddFolder(VaultParent(file.vaultPath));
    // Can be tested only when all folders are in: a file Parts beside a file Parts\A.x makes Parts
    // both.
    for (const std::wstring& folder : scenario_.folders)
        if (FileAt(folder)) return Fail(folder + L" is both a file and a folder");
    return true;
}

bool Parser::ConvertCards() {
    // By now all variables are read, so the pointer into their list stays valid, and as their
    // names are unique the inner loop finds one at most.
    for (const PendingCard& card : cards_) {
        const ScenarioVariable* variable = nullptr;
        for (const ScenarioVariable& known : scenario_.variables)
            if (known.name == card.variable) variable = &known;
        if (!variable) return Fail(card.line, L"card variable " + card.variable + L" is not in [variables]");
        std::optional<_variant_t> value = CardValue(variable->type, card.text);
        if (!value)
            return Fail(card.line, L"card value of " + card.variable + L" does not fit its type: \"" +
                                       card.text + L"\"");
        scenario_.files[card.file].cards.push_back({card.variable, card.configuration, *value});
    }
    return true;
}

bool Parser::CheckReferences() {
    for (const PendingReference& reference : references_) {
        // The path is handed to the scenario only after this test, in the spelling of the
        // reference line and not in that of the file it names.
        if (!FileAt(reference.path))
            return Fail(reference.line, L"reference " + reference.path + L" is not a file of the scenario");
        scenario_.files[reference.file].references.push_back(reference.path);
    }
    return true;
}

bool Parser::CheckVersionFacts() {
    for (const PendingVersionFact& fact : versionFacts_) {
        const ScenarioFile& file = scenario_.files[fact.file];
        if (fact.version > file.versions)
            return Fail(fact.line, L"version " + std::to_wstring(fact.version) + L" of " + file.vaultPath +
                                       L" does not exist (versions = " + std::to_wstring(file.versions) +
                                       L")");
    }
    return true;
}

bool Parser::CheckSelection() {
    for (const PendingSelection& selection : selections_) {
        const ScenarioItem& item = scenario_.tasks[selection.task].selection[selection.item];
        const bool known = item.kind == 1 ? FileAt(item.vaultPath) != nullptr
                                          : folderIndex_.count(Folded(item.vaultPath)) > 0;
        if (!known)
            return Fail(selection.line, L"selected " + std::wstring(item.kind == 1 ? L"file " : L"folder ") +
                                            item.vaultPath + L" is not in the vault");
    }
    return true;
}

// Folded as SameText (_wcsicmp) compares: letter by letter through towlower.
std::wstring Parser::Folded(const std::wstring& vaultPath) {
    std::wstring folded = vaultPath;
    for (wchar_t& c : folded) c = static_cast<wchar_t>(towlower(c));
    return folded;
}

// Null when there is no such file. The pointer leads into scenario_.files and is good only until
// another file section adds to it.
const ScenarioFile* Parser::FileAt(const std::wstring& vaultPath) const {
    const auto found = fileIndex_.find(Folded(vaultPath));
    return found == fileIndex_.end() ? nullptr : &scenario_.files[found->second];
}

}  // namespace

// " Parts / A.x" becomes Parts\A.x. A part that is empty, a dot or two dots, or that holds a colon
// refuses the whole path, so drive letters, leading separators and steps upwards all give an empty
// result.
std::wstring NormalVaultPath(const std::wstring& path) {
    std::wstring normal;
    std::size_t start = 0;
    // With <= a trailing separator leaves one more, empty part to look at, so "Parts\" is refused,
    // and so is an empty path.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring part = Trim(path.substr(start, end - start));
        if (part.empty() || part == L"." || part == L".." || part.find(L':') != std::wstring::npos) return {};
        normal += (normal.empty() ? L"" : L"\\") + part;
        start = end + 1;
    }
    return normal;
}

// Parts\A.x gives Parts; a name at the top gives an empty path, which is what ends AddFolder's
// recursion.
std::wstring VaultParent(const std::wstring& vaultPath) {
    std::size_t slash = vaultPath.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : vaultPath.substr(0, slash);
}

// Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
// returned.
std::wstring VaultName(const std::wstring& vaultPath) {
    return vaultPath.substr(vaultPath.find_last_of(L'\\') + 1);
}

bool LoadScenario(const std::wstring& folder, Scenario* scenario, std::wstring* error) {
    *scenario = Scenario{};
    std::string bytes;
    const std::wstring iniPath = folder + L"\\" + kIniName;
    HRESULT hr = ReadWholeFile(iniPath, &bytes);
    if (FAILED(hr)) {
        *error = L"cannot read " + iniPath + L": " + HresultText(hr);
        return false;
    }
    Parser parser(folder, scenario);
    // A view into `bytes`, which must stay unchanged while the lines are read.
    const std::string_view text = WithoutByteOrderMark(bytes);
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // Decoding line by line is what gives a bad byte its line number. Cutting before decoding
        // is sound, because the LF byte does not occur inside a longer UTF-8 sequence.
        const std::optional<std::wstring> line = FromUtf8(text.substr(start, end - start));
        if (!line) {
            parser.NotText(++number);
            break;
        }
        if (!parser.Line(++number, *line)) break;
        start = end + 1;
    }
    // After a failed line Finish must not run: its checks would work on half a scenario and could
    // replace the first error with a later one.
    if (parser.Error().empty()) parser.Finish();
    *error = parser.Error();
    // The parser has written into the caller's scenario all along, so what it left there before
    // the error is cleared.
    if (!error->empty()) *scenario = Scenario{};
    return error->empty();
}

// Looks only at the last step; a list without steps closes nothing.
bool ClosesTheDialog(const std::vector<ScenarioSetupStep>& steps) {
    using Kind = ScenarioSetupStep::Kind;
    return !steps.empty() && (steps.back().kind == Kind::Ok || steps.back().kind == Kind::Cancel);
}

// Kept apart from LoadScenario because steps that leave a dialog open are a valid scenario outside
// a run. A section line of 0 means that the task has no such section, while a [setup] without
// steps has a line and is refused. All setups are checked before any launch, so a setup's error is
// reported first even if a faulty [launch] stands above it.
bool CheckSetupsForRun(const Scenario& scenario, std::wstring* error) {
    for (const ScenarioTask& task : scenario.tasks) {
        if (task.setupLine == 0 || ClosesTheDialog(task.setup)) continue;
        *error = std::wstring(kIniName) + L" line " + std::to_wstring(task.setupLine) +
                 L": [setup] ends with ok or cancel in a run (steps that leave the dialog open are for "
                 L"--setup)";
        return false;
    }
    for (const ScenarioTask& task : scenario.tasks) {
        if (task.launchLine == 0 || ClosesTheDialog(task.launch)) continue;
        *error = std::wstring(kIniName) + L" line " + std::to_wstring(task.launchLine) +
                 L": [launch] ends with ok or cancel in a run (steps that leave a dialog open are for "
                 L"--launch)";
        return false;
    }
    return true;
}

}  // namespace vaultsim
