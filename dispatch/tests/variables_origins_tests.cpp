/*
 * Checks ExpandedText against a plain reference that stores one origin flag per character. A list
 * of pieces is built twice, as an ExpandedText and as a Model, the same operation is applied to
 * both, and ExpectSame compares the text, the length, the origins and the searches. Index and
 * count arguments run from -1 to one past the length, so out-of-range values are held to the same
 * clamping as valid ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ExpandedText.h"

namespace {

using Pieces = std::vector<std::pair<std::wstring, bool>>;  // text, inserted

// The same text with the origin of each character kept one by one: what every operation of
// ExpandedText must agree with, however it keeps the origins.
struct Model {
    std::wstring text;
    // Runs parallel to `text`, one flag per character. Code that changes one must change the other
    // by the same amount, or Shown and ExpectSame read past the end of the flags.
    std::vector<bool> inserted;

    int Length() const { return static_cast<int>(text.size()); }
    // The start is clamped before the count, whose upper limit depends on it. On "abc", Mid(-1, 2)
    // starts at 0 and still takes two characters, "ab"; Mid(4, 1) starts at 3 and is empty.
    Model Mid(int first, int count) const {
        first = std::clamp(first, 0, Length());
        count = std::clamp(count, 0, Length() - first);
        return {text.substr(first, count), {inserted.begin() + first, inserted.begin() + first + count}};
    }
};

ExpandedText Build(const Pieces& pieces) {
    ExpandedText text;
    for (const auto& [part, inserted] : pieces)
        text.Append(inserted ? ExpandedText::Inserted(part.c_str()) : ExpandedText::Written(part.c_str()));
    return text;
}

// An empty piece adds no flags, so its origin leaves no trace in the model.
Model BuildModel(const Pieces& pieces) {
    Model model;
    for (const auto& [part, inserted] : pieces) {
        model.text += part;
        model.inserted.insert(model.inserted.end(), part.size(), inserted);
    }
    return model;
}

// Puts brackets around each inserted character for the failure trace: a written "a" followed by an
// inserted "b," shows as "a[b][,]".
std::wstring Shown(const Model& model) {
    std::wstring shown;
    for (int i = 0; i < model.Length(); ++i)
        shown += model.inserted[i] ? L"[" + model.text.substr(i, 1) + L"]" : model.text.substr(i, 1);
    return shown;
}

// The ASSERT lines leave only this helper: the loops below then do not index a text of the wrong
// length, while the calling test goes on to its next comparison.
void ExpectSame(const ExpandedText& text, const Model& model, const std::wstring& what) {
    SCOPED_TRACE(what + L" of " + Shown(model));
    ASSERT_EQ(std::wstring(text.Text().GetString()), model.text);
    ASSERT_EQ(text.GetLength(), model.Length());
    for (int i = 0; i < model.Length(); ++i) EXPECT_EQ(text.IsInserted(i), model.inserted[i]) << "at " << i;
    // Both bounds pass the ends of the text, and `end` may lie before `first`. Such an empty or
    // reversed range must answer false, as the inner loop then does not run.
    for (int first = -1; first <= model.Length() + 1; ++first) {
        for (int end = -1; end <= model.Length() + 1; ++end) {
            bool any = false;
            for (int i = std::max(first, 0); i < std::min(end, model.Length()); ++i)
                any = any || model.inserted[i];
            EXPECT_EQ(text.AnyInserted(first, end), any) << first << ".." << end;
        }
    }
    for (const wchar_t ch : std::wstring(L"(),&ax")) {
        for (int at = -1; at <= model.Length() + 1; ++at) {
            int next = -1;
            for (int i = std::max(at, 0); i < model.Length() && next < 0; ++i)
                if (model.text[i] == ch && !model.inserted[i]) next = i;
            // The search starts one before `at`, which is itself excluded. In "a&(" followed by an
            // inserted "&,)", a search for "&" from the end passes over index 3 and gives 1.
            int last = -1;
            for (int i = std::min(at, model.Length()) - 1; i >= 0 && last < 0; --i)
                if (model.text[i] == ch && !model.inserted[i]) last = i;
            EXPECT_EQ(text.FindWritten(ch, at), next) << static_cast<int>(ch) << " from " << at;
            EXPECT_EQ(text.ReverseFindWritten(ch, at), last) << static_cast<int>(ch) << " before " << at;
        }
    }
}

// The inserted "(&" and "&(" stand side by side to make two pieces share one run, [0, 4). The
// empty inserted pieces must add no run at all.
const Pieces kTexts[] = {
    {},
    {{L"abc", false}},
    {{L"abc", true}},
    {{L"a&(", false}, {L"&,)", true}, {L"x", false}},
    {{L"", true}, {L"ab", false}, {L"", true}},
    {{L"(&", true}, {L"&(", true}, {L",", false}, {L"&", true}},
    {{L"a)b", false}, {L"(", true}, {L"c,d&&", false}, {L"))", true}, {L"", false}, {L"&x", true}},
};

// Every operation on texts of written and inserted runs (empty, adjacent, at either end) gives
// the characters and origins that a character-by-character copy gives.
TEST(ExpandedText, OperationsKeepTheOriginOfEachCharacter) {
    for (const Pieces& pieces : kTexts) {
        const ExpandedText text = Build(pieces);
        const Model model = BuildModel(pieces);
        ExpectSame(text, model, L"the text");
        for (int first = -1; first <= model.Length() + 1; ++first) {
            for (int count = -1; count <= model.Length() + 1; ++count)
                ExpectSame(text.Mid(first, count), model.Mid(first, count), L"Mid");
            ExpectSame(text.Left(first), model.Mid(0, first), L"Left");
            // The model has no Right, so the count is turned into a start: of three characters, a
            // count of 2 starts at 1, and a count of 4 is cut to 3 and starts at 0.
            const int right = std::clamp(first, 0, model.Length());
            ExpectSame(text.Right(first), model.Mid(model.Length() - right, right), L"Right");
        }
        Model reversed{{model.text.rbegin(), model.text.rend()},
                       {model.inserted.rbegin(), model.inserted.rend()}};
        ExpectSame(text.Reversed(), reversed, L"Reversed");
        Model doubled;
        for (int i = 0; i < model.Length(); ++i) {
            const int times = model.text[i] == L'&' ? 2 : 1;
            doubled.text.append(times, model.text[i]);
            doubled.inserted.insert(doubled.inserted.end(), times, model.inserted[i]);
        }
        ExpandedText doubling = text;
        doubling.DoubleAmpersands();
        ExpectSame(doubling, doubled, L"DoubleAmpersands");
        for (int length = -1; length <= model.Length() + 1; ++length) {
            ExpandedText cut = text;
            cut.Truncate(length);
            ExpectSame(cut, model.Mid(0, length), L"Truncate");
            // Written characters added after the cut reveal a run that still reaches past it. When
            // an inserted "abc" is cut to 1, its run must end at 1, or the new "&" at index 1
            // would read as inserted.
            cut.Append(L"&(", 2, false);
            Model cutModel = model.Mid(0, length);
            cutModel.text += L"&(";
            cutModel.inserted.insert(cutModel.inserted.end(), 2, false);
            ExpectSame(cut, cutModel, L"Append after Truncate");
        }
        for (int first = -1; first <= model.Length() + 1; ++first) {
            for (int count = -1; count <= model.Length() + 1; ++count) {
                ExpandedText again = text;
                again.AppendOwn(first, count);
                // The written "(" serves the same end here: it would read as inserted if the
                // copied run were marked too long.
                again.Append(L"(", 1, false);
                Model againModel = model;
                const Model copied = model.Mid(first, count);
                againModel.text += copied.text + L"(";
                againModel.inserted.insert(againModel.inserted.end(), copied.inserted.begin(),
                                           copied.inserted.end());
                againModel.inserted.push_back(false);
                ExpectSame(again, againModel, L"AppendOwn, then a written character");
            }
        }
        for (const Pieces& more : kTexts) {
            ExpandedText joined = text;
            // Build makes a separate object even when `more` is the same entry as `pieces`, so
            // this takes the run-by-run path of Append and not the one for a text appended to
            // itself.
            joined.Append(Build(more));
            Model joinedModel = model;
            const Model other = BuildModel(more);
            joinedModel.text += other.text;
            joinedModel.inserted.insert(joinedModel.inserted.end(), other.inserted.begin(),
                                        other.inserted.end());
            ExpectSame(joined, joinedModel, L"Append");
        }
    }
}

}  // namespace
