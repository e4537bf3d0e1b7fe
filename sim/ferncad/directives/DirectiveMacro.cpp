#include "DirectiveMacro.h"

#include <cwchar>
#include <cwctype>
#include <optional>
#include <sstream>
#include <vector>

namespace ferncad::macro {

namespace {

const wchar_t kMarker[] = L"#ferncad directives";

using Words = std::vector<std::wstring>;

std::wstring Trim(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && iswspace(text[first])) ++first;
    while (last > first && iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Blank-separated words; double quotes keep blanks inside a word.
Words SplitWords(const std::wstring& line) {
    Words words;
    std::wstring word;
    bool quoted = false, inWord = false;
    for (wchar_t c : line) {
        if (c == L'"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && iswspace(c)) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::optional<unsigned long> Number(const std::wstring& text) {
    if (text.empty() || !iswdigit(text[0])) return std::nullopt;
    wchar_t* end = nullptr;
    unsigned long value = wcstoul(text.c_str(), &end, 10);
    if (*end != 0) return std::nullopt;
    return value;
}

bool Is(const std::wstring& word, const wchar_t* name) { return _wcsicmp(word.c_str(), name) == 0; }

// Whether `words` is a directive that runs.
bool IsWellFormed(const Words& w) {
    const size_t n = w.size();
    const std::wstring& verb = w[0];
    if (Is(verb, L"open") || Is(verb, L"save")) return n == 2;
    if (Is(verb, L"export-flat-pattern")) return n == 2 || (n == 3 && Is(w[2], L"each"));
    if (Is(verb, L"print")) return n == 2 || n == 3;
    if (Is(verb, L"fail")) return n == 2 && Number(w[1]).has_value();
    if (Is(verb, L"return")) return n == 2 && (Is(w[1], L"false") || Is(w[1], L"true"));
    if (Is(verb, L"dialog")) return n == 2 || (n == 4 && Is(w[2], L"owner"));
    if (Is(verb, L"grow")) return n == 2 && Number(w[1]).has_value();
    if (Is(verb, L"close") || Is(verb, L"crash") || Is(verb, L"hang")) return n == 1;
    return false;
}

// A directive ending in "if <a> = <b>" runs only when the two words are the same text, ignoring
// case: a macro whose placeholders the task fills in can so misbehave for one file alone.
// Takes the condition off `words`; false when it does not hold.
bool TakeCondition(Words& words) {
    const size_t n = words.size();
    if (n < 5 || !Is(words[n - 4], L"if") || words[n - 2] != L"=") return true;
    const bool holds = Is(words[n - 3], words[n - 1].c_str());
    words.resize(n - 4);
    return holds;
}

// The directives after the marker line that run, or nothing when one is not well formed.
std::optional<std::vector<Words>> Parse(const std::wstring& text) {
    std::vector<Words> directives;
    std::wstringstream stream(text);
    std::wstring line;
    bool markerSeen = false;
    while (std::getline(stream, line)) {
        line = Trim(line);
        if (line.empty()) continue;
        if (!markerSeen) {
            if (line[0] == L'\'') continue;  // a VBA comment before the marker
            markerSeen = true;  // IsDirectiveMacro checked it
            continue;
        }
        if (line[0] == L'#' || line[0] == L'\'') continue;
        Words words = SplitWords(line);
        const bool runs = TakeCondition(words);
        if (words.empty() || !IsWellFormed(words)) return std::nullopt;
        if (runs) directives.push_back(std::move(words));
    }
    return directives;
}

// Runs one directive; an outcome ends the macro.
std::optional<Outcome> Run(const Words& w, Host& host) {
    auto endsWith = [](long error) -> std::optional<Outcome> {
        if (error == kNoError) return std::nullopt;
        return Outcome{false, error};
    };
    const std::wstring& verb = w[0];
    if (Is(verb, L"open")) return endsWith(host.Open(w[1]));
    if (Is(verb, L"save")) return endsWith(host.Save(w[1]));
    if (Is(verb, L"export-flat-pattern")) return endsWith(host.ExportFlatPattern(w[1], w.size() == 3));
    if (Is(verb, L"print")) return endsWith(host.Print(w[1], w.size() == 3 ? w[2] : std::wstring()));
    if (Is(verb, L"close")) return endsWith(host.Close());
    if (Is(verb, L"fail")) return Outcome{false, static_cast<long>(*Number(w[1]))};
    if (Is(verb, L"return")) return Outcome{Is(w[1], L"true"), kNoError};
    if (Is(verb, L"dialog")) host.ShowDialog(w[1], w.size() == 4 ? w[3] : std::wstring());
    if (Is(verb, L"grow")) host.GrowWorkingSet(*Number(w[1]));
    if (Is(verb, L"crash")) host.Crash();
    if (Is(verb, L"hang")) host.Hang();
    return std::nullopt;
}

}  // namespace

bool IsDirectiveMacro(const std::wstring& text) {
    std::wstringstream stream(text);
    std::wstring line;
    while (std::getline(stream, line)) {
        line = Trim(line);
        if (!line.empty() && line[0] != L'\'') return _wcsicmp(line.c_str(), kMarker) == 0;
    }
    return false;
}

Outcome RunDirectives(const std::wstring& text, Host& host) {
    if (!IsDirectiveMacro(text)) return Outcome{false, kOpenFailed};
    auto directives = Parse(text);
    if (!directives) return Outcome{false, kInvalidArgument};
    for (const auto& directive : *directives) {
        if (auto outcome = Run(directive, host)) return *outcome;
    }
    return Outcome{};
}

}  // namespace ferncad::macro
