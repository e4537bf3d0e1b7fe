// MessageBoxes: answers and records the message boxes of the test's thread.
//
// While a MessageBoxes object lives, a CBT hook on the creating thread sees every dialog
// ("#32770" window) as it is activated, records its caption and its text (the static control
// 0xFFFF of a message box), and posts the button the test queued with Answer() to it: the first
// box takes the first queued answer, and so on; a box with nothing queued is answered IDOK.
// Each box is handled once, however often it is activated. A box the test did not expect is
// therefore recorded and closed: the test sees it in Boxes() and fails instead of hanging.
//
//     MessageBoxes boxes;
//     boxes.Answer(IDNO);
//     RunTheCode();
//     ASSERT_EQ(1u, boxes.Boxes().size()) << boxes.Summary();
//     EXPECT_EQ(L"Dispatch", boxes.Boxes()[0].caption);
//
// One object per thread at a time.
#pragma once
#include <windows.h>

#include <deque>
#include <string>
#include <vector>

namespace dispatchtest {

struct MessageBoxRecord {
    std::wstring caption;
    std::wstring text;
    int answer = IDOK;    // the button posted to the box
    bool queued = false;  // whether the answer came from Answer()
};

class MessageBoxes {
  public:
    MessageBoxes();
    ~MessageBoxes();
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    bool Installed() const { return hook_ != nullptr; }
    // Queues the button for the next box that has none yet (IDOK, IDCANCEL, IDYES, IDNO, ...).
    void Answer(int button) { answers_.push_back(button); }
    const std::vector<MessageBoxRecord>& Boxes() const { return boxes_; }
    // Every recorded box as "[caption] text", one a line, for failure messages.
    std::wstring Summary() const;
    // Answers queued but not used by any box.
    std::size_t UnusedAnswers() const { return answers_.size(); }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    void Handle(HWND dialog);

    HHOOK hook_ = nullptr;
    std::deque<int> answers_;
    std::vector<MessageBoxRecord> boxes_;
};

}  // namespace dispatchtest
