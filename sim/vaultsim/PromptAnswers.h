// The dialogs that an add-in shows during a run: nobody sits at vaultsim to answer them, so while
// a PromptAnswers lives, every dialog of its thread is answered as it is first activated and
// reported. The run-time prompts of the dispatch add-in take the scenario's answers, in order:
//   the choice list   the next answer "choose <entry>": that entry, then OK (Cancel when the list
//                     does not hold it);
//   the edit box      the next answer "type <text>": the text typed, then OK;
//   a yes-no box      the next answer "yes" or "no": that button;
//   the wait window   the next answer "cancel wait": Cancel. It is reported when it goes, with
//                     what it waited for.
// A prompt whose kind the next answer is not, and every other message box or dialog, is closed
// with its default button, as a person who presses Enter would; a wait window is left to wait.
#pragma once
#include <windows.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Scenario.h"

namespace vaultsim {

// One dialog as it was answered.
struct SeenPrompt {
    enum class Kind { MessageBox, Choice, Text, Wait } kind = Kind::MessageBox;
    std::wstring caption;  // a message box's
    std::wstring text;     // the message, the prompt, what the wait window waited for
    std::wstring answer;   // the button ("OK", "Yes", "Cancel"), the entry chosen, the text typed
    bool scenarioAnswer = false;  // answered by the scenario, not by the default button
};

class PromptAnswers {
  public:
    using Seen = std::function<void(const SeenPrompt& prompt)>;

    explicit PromptAnswers(Seen seen);
    PromptAnswers(const PromptAnswers&) = delete;
    PromptAnswers& operator=(const PromptAnswers&) = delete;
    ~PromptAnswers();

    bool Active() const { return hook_ != nullptr; }

    // The answers for what comes next, in order; they replace those left.
    void Expect(const std::vector<ScenarioAnswer>& answers);
    // Leaves the dialog to whoever drives it: it is never answered (the client's own dialog that a
    // scenario's steps act on, activated again whenever a box over it goes).
    void Leave(HWND dialog) { answered_.insert(dialog); }
    // The answers that no prompt took.
    std::vector<ScenarioAnswer> Left() const { return {answers_.begin(), answers_.end()}; }

  private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);
    void Answer(HWND dialog);
    void Gone(HWND dialog);
    // Takes the next answer when it is of `kind`.
    bool Take(ScenarioAnswer::Kind kind, ScenarioAnswer* answer);
    void AnswerChoice(HWND dialog, SeenPrompt& seen);
    void AnswerText(HWND dialog, SeenPrompt& seen);
    void AnswerMessageBox(HWND dialog, SeenPrompt& seen);

    Seen seen_;
    HHOOK hook_ = nullptr;
    std::deque<ScenarioAnswer> answers_;
    std::set<HWND> answered_;  // a dialog is activated again when focus comes back to it
    struct Wait {
        HWND window;
        bool cancelled;
    };
    std::vector<Wait> waits_;  // reported when they go
};

// "OK", "Yes", ... for a button id.
std::wstring ButtonName(int button);

}  // namespace vaultsim
