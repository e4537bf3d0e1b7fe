#include "CommandLineQuoting.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

bool IsBlank(wchar_t ch) { return ch == L' ' || ch == L'\t'; }

bool BreaksArgument(wchar_t ch) { return ch == L'"' || ch == L'\r' || ch == L'\n' || ch == L'\0'; }

// Whether `name` names an existing file as Cmd.exe looks a program up.
bool NamesProgram(const CString& name) {
    const DWORD size = SearchPathW(nullptr, name, L".exe", 0, nullptr, nullptr);
    if (size == 0) return false;
    std::vector<wchar_t> found(size);
    if (SearchPathW(nullptr, name, L".exe", size, found.data(), nullptr) == 0) return false;
    const DWORD attributes = GetFileAttributesW(found.data());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Cmd.exe keeps the quotes of a line after /c when it holds exactly two, with a blank and none of
// &<>()@^| between them, and they enclose the name of a program.
bool KeepsQuotes(const CString& line) {
    const int first = line.Find(L'"');
    const int second = first < 0 ? -1 : line.Find(L'"', first + 1);
    if (second < 0 || line.Find(L'"', second + 1) >= 0) return false;
    const CString between = line.Mid(first + 1, second - first - 1);
    bool blank = false;
    for (int i = 0; i < between.GetLength(); ++i) {
        if (std::wcschr(L"&<>()@^|", between[i])) return false;
        blank = blank || IsBlank(between[i]);
    }
    return blank && NamesProgram(between);
}

// Otherwise a line that begins with a quote loses that quote and its last one.
ExpandedText WithoutOuterQuotes(const ExpandedText& line) {
    ExpandedText rest = line.Mid(1, line.GetLength() - 1);
    const int last = rest.ReverseFindWritten(L'"');
    if (last < 0) return rest;
    ExpandedText stripped = rest.Left(last);
    stripped.Append(rest.Mid(last + 1, rest.GetLength() - last - 1));
    return stripped;
}

// Writes the line, following the quote state that Cmd.exe and the started program's C runtime
// read in it (the two agree on the quotes written here). A quote is written only where the state
// must change: before a value when outside, after it when the administrator's text is outside,
// and around a value's "%".
class CommandLineWriter {
  public:
    bool Put(wchar_t ch, bool inserted) { return inserted ? PutValue(ch) : PutWritten(ch); }
    bool Finish() { return inside_ == written_ || Toggle(); }
    const std::wstring& Text() const { return out_; }

  private:
    struct Mark {
        bool inserted = false;
        bool toggles = false;  // a quote that changes the state
        bool caret = false;    // an unquoted "^" that escapes the next character
        bool extra = false;    // a backslash doubled before a quote
    };

    bool PutWritten(wchar_t ch) {
        const bool escaped = !out_.empty() && marks_.back().caret;
        if (ch == L'"' && !escaped) {
            // Where the state differs from the administrator's, this quote is the one the state
            // waits for: it merges with the value's.
            if (inside_ == written_) {
                if (inside_) DoubleBackslashes(true);
                Append(ch, {false, true, false, false});
                inside_ = !inside_;
                quoteNext_ = false;
            }
            written_ = !written_;
            return true;
        }
        if (!Reach(written_)) return false;
        Append(ch, {false, false, !inside_ && ch == L'^' && !escaped, false});
        return true;
    }

    bool PutValue(wchar_t ch) {
        if (BreaksArgument(ch)) return false;
        if (ch == L'%') {
            // Outside the quotes, with a quote on either side: no variable name ends or starts here.
            if (inside_) {
                if (!Toggle()) return false;
            } else if (out_.empty() || out_.back() != L'"') {
                if (!Toggle() || !Toggle()) return false;
            }
            Append(ch, {true, false, false, false});
            quoteNext_ = true;
            return true;
        }
        if (!Reach(true)) return false;
        Append(ch, {true, false, false, false});
        return true;
    }

    // Into the state the next character needs; after a value's "%" a quote comes first in any case.
    bool Reach(bool inside) {
        bool reached = true;
        if (inside_ != inside) {
            reached = Toggle();
        } else if (quoteNext_) {
            reached = Toggle() && Toggle();
        }
        quoteNext_ = false;
        return reached;
    }

    // One quote that changes the state; false where an unquoted "^" would escape it.
    bool Toggle() {
        if (inside_) {
            DoubleBackslashes(false);
            Append(L'"', {false, true, false, false});
            inside_ = false;
            return true;
        }
        // Backslashes written before the quote would escape it for the C runtime: it goes in front.
        std::size_t at = out_.size();
        while (at > 0 && out_[at - 1] == L'\\') --at;
        if (at > 0 && marks_[at - 1].caret) return false;
        if (at > 0 && out_[at - 1] == L'"' && marks_[at - 1].toggles) {
            // A quote that just closed would meet this one, which the C runtime reads as a quote
            // character: the state stays open instead.
            std::size_t first = at - 1;
            while (first > 0 && marks_[first - 1].extra) --first;
            Erase(first, at - first);
        } else {
            out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(at), L'"');
            marks_.insert(marks_.begin() + static_cast<std::ptrdiff_t>(at), {false, true, false, false});
        }
        inside_ = true;
        return true;
    }

    // Doubles the backslashes at the end, which a quote follows (only when a value wrote one of
    // them, for the administrator's own quote).
    void DoubleBackslashes(bool onlyAfterValue) {
        std::size_t run = 0;
        bool fromValue = false;
        while (run < out_.size() && out_[out_.size() - 1 - run] == L'\\') {
            fromValue = fromValue || marks_[out_.size() - 1 - run].inserted;
            ++run;
        }
        if (onlyAfterValue && !fromValue) return;
        for (std::size_t i = 0; i < run; ++i) Append(L'\\', {false, false, false, true});
    }

    void Append(wchar_t ch, Mark mark) {
        out_ += ch;
        marks_.push_back(mark);
    }

    void Erase(std::size_t first, std::size_t count) {
        out_.erase(first, count);
        marks_.erase(marks_.begin() + static_cast<std::ptrdiff_t>(first),
                     marks_.begin() + static_cast<std::ptrdiff_t>(first + count));
    }

    std::wstring out_;
    std::vector<Mark> marks_;
    bool inside_ = false;     // the quote state of the line written so far
    bool written_ = false;    // the state the administrator's quotes give
    bool quoteNext_ = false;  // the line ends with a value's "%"
};

// The "/c" switch at the start and the blanks after it; 0 when the parameters do not start so.
int SwitchLength(const ExpandedText& parameters) {
    const CString& text = parameters.Text();
    int at = 0;
    while (at < text.GetLength() && IsBlank(text[at])) ++at;
    if (text.Mid(at, 2).CompareNoCase(L"/c") != 0) return 0;
    at += 2;
    while (at < text.GetLength() && IsBlank(text[at])) ++at;
    return parameters.AnyInserted(0, at) ? 0 : at;
}

}  // namespace

bool QuoteCommandLineValues(const ExpandedText& parameters, CString* commandLine) {
    for (int i = 0; i < parameters.GetLength(); ++i)
        if (parameters.IsInserted(i) && BreaksArgument(parameters[i])) return false;

    const int start = SwitchLength(parameters);
    ExpandedText line = parameters.Mid(start, parameters.GetLength() - start);
    const bool afterSwitch = start > 0;
    if (afterSwitch && line.GetLength() > 0 && line[0] == L'"' && !KeepsQuotes(line.Text()))
        line = WithoutOuterQuotes(line);

    CommandLineWriter writer;
    for (int i = 0; i < line.GetLength(); ++i)
        if (!writer.Put(line[i], line.IsInserted(i))) return false;
    if (!writer.Finish()) return false;

    // Cmd.exe takes a line that begins with a quote as one to drop that quote and the last one
    // from: an outer pair leaves it the line as written.
    std::wstring text = writer.Text();
    if (afterSwitch && !text.empty() && text.front() == L'"') text = L'"' + text + L'"';
    *commandLine = parameters.Text().Left(start) + CString(text.c_str(), static_cast<int>(text.size()));
    return true;
}
