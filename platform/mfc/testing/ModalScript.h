// ModalScript: answers the modal dialogs and message boxes of the test's thread from a script.
//
// While a ModalScript lives, a CBT hook on its thread sees every dialog ("#32770") as it is first
// activated: a modal CDialog of this library (any module; it carries its template id), a message
// box, a common dialog. Modeless CDialogs are left alone. Each is matched against the next queued
// expectation, in order. A match runs the expectation's action from the dialog's own message
// loop, so that the action may act on the controls and open further modals, then presses the
// expectation's button. A dialog that does not match the next expectation, or comes when none is
// left, is recorded as unexpected and closed with IDCANCEL (a message box without Cancel with its
// last button): the test fails at Verify() instead of hanging.
//
//     mfctest::ModalScript script;
//     script.ExpectDialog(IDD_EDIT_ACTION, [](HWND dialog) {
//         mfctest::SetText(dialog, IDC_NAME, L"Deploy");
//         mfctest::Click(dialog, IDC_ADD);          // opens a message box, answered below
//     }, IDOK);
//     script.ExpectMessageBox(IDNO, L"Dispatch", L"Name already used");
//     RunTheAdministrationCommand();
//     EXPECT_TRUE(script.Verify());
//     EXPECT_EQ(MB_YESNO | MB_ICONQUESTION, script.Records()[1].style) << script.Summary();
//
// One script per thread at a time. A script whose problems nobody verified fails the test when
// it goes.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mfctest {

using DialogAction = std::function<void(HWND dialog)>;

// What came up, and what was done with it.
struct ModalRecord {
    bool messageBox = false;
    std::wstring caption;
    std::wstring text;    // a message box's text
    UINT templateId = 0;  // a CDialog's template, 0 for other dialogs
    UINT style = 0;       // a message box's MB_ buttons, icon and default button, as seen
    int answer = 0;       // the button pressed (0: the action closed it itself)
    bool expected = false;
    std::wstring problem;  // why it did not go as scripted, empty when it did
};

class ModalScript {
  public:
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    bool Installed() const { return m_hook != nullptr; }

    // A CDialog of the template. button 0: the action ends the dialog itself.
    ModalScript& ExpectDialog(UINT templateId, DialogAction action = {}, int button = IDOK);
    // Any dialog with the caption (a common dialog, a foreign one).
    ModalScript& ExpectDialog(const std::wstring& caption, DialogAction action = {}, int button = IDOK);
    // A message box; an empty caption or text matches any.
    ModalScript& ExpectMessageBox(int button, const std::wstring& caption = {},
                                  const std::wstring& text = {});

    const std::vector<ModalRecord>& Records() const { return m_records; }
    // The message boxes only.
    std::vector<ModalRecord> MessageBoxes() const;
    std::size_t UnusedExpectations() const { return m_expectations.size(); }
    // Every record, one a line, for failure messages.
    std::wstring Summary() const;
    // Success when every expectation was used and every modal came as scripted.
    ::testing::AssertionResult Verify();

  private:
    struct Expectation {
        bool messageBox = false;
        std::optional<UINT> templateId;
        std::wstring caption;
        std::wstring text;
        DialogAction action;
        int button = IDOK;
    };

    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK DriverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Seen(HWND dialog);
    void Act(HWND dialog, std::size_t record);
    static bool Matches(const Expectation& expectation, const ModalRecord& record);

    HHOOK m_hook = nullptr;
    HWND m_driver = nullptr;
    std::deque<Expectation> m_expectations;
    std::vector<ModalRecord> m_records;
    std::vector<Expectation> m_plans;  // what to do with each record: its expectation, or close it
    bool m_verified = false;
};

}  // namespace mfctest
