/*
 * Builds the "key: value" text that records an export or a print; it returns the text and writes
 * no file itself. Each record grows by appending to one string, so the order of the AddLine calls
 * is the order of the lines. The overloads that take facts go on with the caller's details, and
 * exports then add the preferences that the target's extension selects from a fixed table. The
 * overloads that take a model stop after the basic lines. Fields that may not apply, such as a
 * flat pattern or a sheet list, leave out their line when empty.
 */
#include "OutputFiles.h"

#include <cwchar>
#include <cwctype>

#include "Win32.h"

namespace ferncad {

namespace {

const wchar_t kExportSettingsKey[] = L"SOFTWARE\\Fernhold\\Fernhold 2024\\Export Settings";

// The value goes in as it stands, so a text that may hold line feeds has to pass through
// LineFeedsEscaped first to keep one line per key.
void AddLine(std::wstring& text, const wchar_t* key, const std::wstring& value) {
    text += key;
    text += L": ";
    text += value;
    text += L"\n";
}

// Chooses which of the four stores in Preferences a number is looked up in. The stores are
// separate, so an entry with the wrong kind would read the default and not the value that was set.
enum class Kind { Switch, Number, Double, Text };

struct PreferenceEntry {
    long number;
    Kind kind;
};

// One row serves all extensions that share a set of preferences. The formats must be in capitals,
// as FormatOf gives them, because they are compared exactly.
struct FormatPreferences {
    std::vector<std::wstring> formats;
    std::vector<PreferenceEntry> entries;
};

// The table is built on the first call and shared after that. A number may stand in several rows,
// as 1201 does for SAT and STEP, and the order of the entries is the order of the lines in the
// record.
const std::vector<FormatPreferences>& PreferenceTable() {
    using K = Kind;
    static const std::vector<FormatPreferences> table = {
        {{L"PDF"}, {{1001, K::Switch}, {1002, K::Switch}, {1003, K::Switch}, {1004, K::Switch}, {1005, K::Switch}}},
        {{L"IGS", L"IGES"},
         {{1101, K::Switch}, {1102, K::Number}, {1103, K::Switch}, {1104, K::Number}, {1105, K::Number},
          {1106, K::Switch}, {1107, K::Switch}, {1108, K::Switch}, {1109, K::Switch}, {1110, K::Switch}}},
        {{L"SAT"}, {{1201, K::Number}, {1202, K::Number}, {1203, K::Number}}},
        {{L"STEP", L"STP"}, {{1201, K::Number}, {1301, K::Number}}},
        {{L"X_T", L"X_B"}, {{1401, K::Number}, {1402, K::Switch}}},
        {{L"WRL"}, {{1501, K::Number}, {1502, K::Switch}}},
        {{L"STL"},
         {{1601, K::Switch}, {1602, K::Number}, {1603, K::Number}, {1604, K::Switch}, {1605, K::Switch},
          {1606, K::Switch}}},
        {{L"TIF", L"PSD"}, {{1701, K::Number}, {1702, K::Number}}},
        {{L"VPRT", L"VASM", L"VDRW"},
         {{1801, K::Switch}, {1802, K::Switch}, {1803, K::Switch}, {1804, K::Switch}, {1805, K::Switch},
          {1806, K::Switch}, {1807, K::Switch}, {1808, K::Switch}, {1809, K::Switch}, {1810, K::Switch},
          {1811, K::Number}, {1812, K::Text}}},
        {{L"HTML"}, {{1801, K::Switch}, {1811, K::Number}, {1812, K::Text}}},
        {{L"DXF", L"DWG"},
         {{1901, K::Number}, {1902, K::Number}, {1903, K::Number}, {1904, K::Switch}, {1905, K::Switch},
          {1906, K::Double}, {1907, K::Switch}, {1908, K::Number}, {1909, K::Switch}, {1910, K::Switch},
          {1911, K::Switch}, {1912, K::Text}, {1913, K::Number}}},
    };
    return table;
}

// Keeps a text of several lines on one record line: a carriage return and line feed between "a"
// and "b" come out as a\nb, with a backslash and an n. Carriage returns are dropped, and
// backslashes already in the text pass unchanged.
std::wstring LineFeedsEscaped(const std::wstring& text) {
    std::wstring escaped;
    for (wchar_t c : text) {
        if (c == L'\n')
            escaped += L"\\n";
        else if (c != L'\r')
            escaped += c;
    }
    return escaped;
}

std::wstring PreferenceValue(const PreferenceEntry& entry, const Preferences& preferences) {
    switch (entry.kind) {
        case Kind::Switch:
            return OnOff(preferences.Switch(entry.number));
        case Kind::Number:
            return std::to_wstring(preferences.Number(entry.number));
        case Kind::Double:
            return DoubleText(preferences.Double(entry.number));
        case Kind::Text:
            return LineFeedsEscaped(preferences.Text(entry.number));
    }
    // Each kind returns from its own case, so this only satisfies the rule that every path returns
    // a value.
    return std::wstring();
}

// A format without a row adds nothing. For a format with a row, every entry gets its line even
// when the preference was never set, so the record then shows the default, such as "off" or 0.
void AddPreferences(std::wstring& text, const std::wstring& format, const Preferences& preferences) {
    for (const auto& row : PreferenceTable()) {
        bool matches = false;
        for (const auto& candidate : row.formats) matches = matches || candidate == format;
        if (!matches) continue;
        for (const auto& entry : row.entries) {
            std::wstring key = L"preference-" + std::to_wstring(entry.number);
            AddLine(text, key.c_str(), PreferenceValue(entry, preferences));
        }
    }
}

void AddLines(std::wstring& text, const RecordLines& lines) {
    for (const auto& [key, value] : lines) AddLine(text, key.c_str(), value);
}

void AddConfigurationOrSheet(std::wstring& text, const DocumentModel& model) {
    // Type 3 is a drawing and names a sheet; every other type names a configuration. The first
    // entry of the list is the one recorded, and an empty list writes no line.
    if (model.type == 3 && !model.sheets.empty()) AddLine(text, L"sheet", model.sheets.front());
    if (model.type != 3 && !model.configurations.empty())
        AddLine(text, L"configuration", model.configurations.front());
}

}  // namespace

std::wstring OnOff(bool on) { return on ? L"on" : L"off"; }

std::wstring YesNo(bool yes) { return yes ? L"yes" : L"no"; }

std::wstring DoubleText(double value) {
    // The shortest text that reads back as the same number.
    wchar_t text[64];
    // Tries more digits until the text reads back equal: 0.25 gives "0.2" at one digit, which
    // fails, and "0.25" at two, which stops the loop. Seventeen significant digits are enough for
    // any finite double. A NaN never compares equal, so it runs through all the rounds and keeps
    // the last text.
    for (int digits = 1; digits <= 17; ++digits) {
        swprintf(text, 64, L"%.*g", digits, value);
        if (wcstod(text, nullptr) == value) break;
    }
    return text;
}

std::wstring JoinNames(const std::vector<std::wstring>& names) {
    std::wstring joined;
    // The separator goes in only once something has been joined, so a single name stands alone and
    // an empty list gives an empty text.
    for (const auto& name : names) joined += (joined.empty() ? L"" : L", ") + name;
    return joined;
}

std::wstring DescribeExport(const ExportFacts& facts, const Preferences& preferences) {
    std::wstring text;
    AddLine(text, L"exported", facts.target);
    AddLine(text, L"source", facts.source);
    AddLine(text, L"name", facts.name);
    AddLine(text, L"type", DocumentTypeName(facts.type));
    if (!facts.configurationOrSheet.empty())
        AddLine(text, facts.type == 3 ? L"sheet" : L"configuration", facts.configurationOrSheet);
    // Worked out once because it serves twice: as the value of the format line and as the key that
    // selects the preference row at the end.
    std::wstring format = FormatOf(facts.target);
    AddLine(text, L"format", format);
    if (!facts.flatPattern.empty()) AddLine(text, L"flat-pattern", facts.flatPattern);
    // Both levels are optional: the export may carry no STL settings, and the settings may lack
    // either value. Each value is therefore tested and written by itself.
    if (facts.stl && facts.stl->tessellationNumber)
        AddLine(text, L"stl-tessellation-number", std::to_wstring(*facts.stl->tessellationNumber));
    if (facts.stl && facts.stl->angleTolerance) AddLine(text, L"stl-angle-tolerance", *facts.stl->angleTolerance);
    if (!facts.sheets.empty()) AddLine(text, L"sheets", JoinNames(facts.sheets));
    if (!facts.configurations.empty()) AddLine(text, L"configurations", JoinNames(facts.configurations));
    AddLines(text, facts.details);
    AddPreferences(text, format, preferences);
    return text;
}

std::wstring DescribePrint(const PrintFacts& facts) {
    std::wstring text;
    AddLine(text, L"printed", facts.source);
    AddLine(text, L"name", facts.name);
    AddLine(text, L"type", DocumentTypeName(facts.type));
    if (!facts.configurationOrSheet.empty())
        AddLine(text, facts.type == 3 ? L"sheet" : L"configuration", facts.configurationOrSheet);
    AddLine(text, L"printer", facts.printer);
    if (!facts.view.empty()) AddLine(text, L"view", facts.view);
    AddLines(text, facts.details);
    return text;
}

// Reads the registry at the time of the call, so the result reflects the user's settings at that
// moment. Without the key both values stay unset, and with it either one may still be missing.
StlSettings ReadStlSettings() {
    StlSettings settings;
    RegKey key;
    if (!key.Open(HKEY_CURRENT_USER, kExportSettingsKey)) return settings;
    if (auto number = key.Number(L"STL Tessellation Number")) settings.tessellationNumber = *number;
    settings.angleTolerance = key.Text(L"STL Tessellation Angle Tolerance");
    return settings;
}

std::wstring FlatPatternFileName(const std::wstring& target, const std::wstring& feature) {
    std::wstring folder = FolderOf(target);
    // A target without a folder gets no leading backslash: "Bracket.dxf" with Flat-Pattern1 gives
    // "Flat-Pattern1 - Bracket.dxf".
    return (folder.empty() ? std::wstring() : folder + L"\\") + feature + L" - " + FileNameOf(target);
}

std::wstring FormatOf(const std::wstring& path) {
    // Cutting down to the file name first keeps a dot in a folder name from counting:
    // C:\Out.v2\Bracket has no extension. After that the last dot decides, so a.b.stl gives STL.
    std::wstring name = FileNameOf(path);
    size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos) return std::wstring();
    std::wstring format = name.substr(dot + 1);
    for (auto& c : format) c = static_cast<wchar_t>(towupper(c));
    return format;
}

std::wstring DescribeExport(const DocumentModel& model, const std::wstring& source,
                            const std::wstring& target, const std::wstring& flatPattern,
                            const std::optional<StlSettings>& stl) {
    std::wstring text;
    AddLine(text, L"exported", target);
    AddLine(text, L"source", source);
    AddLine(text, L"name", model.name);
    AddLine(text, L"type", DocumentTypeName(model.type));
    AddConfigurationOrSheet(text, model);
    AddLine(text, L"format", FormatOf(target));
    if (!flatPattern.empty()) AddLine(text, L"flat-pattern", flatPattern);
    if (stl && stl->tessellationNumber)
        AddLine(text, L"stl-tessellation-number", std::to_wstring(*stl->tessellationNumber));
    if (stl && stl->angleTolerance) AddLine(text, L"stl-angle-tolerance", *stl->angleTolerance);
    return text;
}

std::wstring DescribePrint(const DocumentModel& model, const std::wstring& source,
                           const std::wstring& printer) {
    std::wstring text;
    AddLine(text, L"printed", source);
    AddLine(text, L"name", model.name);
    AddLine(text, L"type", DocumentTypeName(model.type));
    AddConfigurationOrSheet(text, model);
    AddLine(text, L"printer", printer);
    // The first view of the model is the one recorded; a model without views gets no line.
    if (!model.views.empty()) AddLine(text, L"view", model.views.front());
    return text;
}

}  // namespace ferncad
