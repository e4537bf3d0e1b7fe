// The modal test driver: scripted answers in order, nested modals, message boxes as seen, and
// modals nobody expected closed and reported instead of hanging the test.
#include <ModalScript.h>
#include <UserActions.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestDialog.h"

using namespace mfctest;
using mfctests::CTestDialog;
using mfctests::Log;

namespace {

// Opens real dialogs and message boxes under a script and checks what it answers, records and
// reports. Expectations are queued first, in the order in which the modals will open; the call
// that opens one then blocks until it has been closed. Afterwards Verify gives the verdict and
// Records lists the modals in order of appearance. Some tests expect a failing verdict, so they
// keep it and look into its message. The helper here copies wide text character by character for
// failure messages, which suits plain ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(ModalScript, AnswersANestedDialogAndAMessageBoxInOrder) {
    CTestDialog dialog;
    ModalScript script;
    std::wstring nestedShown;
    // Each click opens a modal and comes back when that modal has been answered, so the question
    // appears only after the nested dialog has closed.
    script.ExpectDialog(IDD_TEST_MAIN, [](HWND window) {
        Click(window, IDC_NESTED);
        Click(window, IDC_ASK);
    });
    // Recognised by its caption here, where the outer dialog is named by its template id.
    script.ExpectDialog(L"Nested dialog", [&](HWND nested) {
        nestedShown = GetText(nested, IDC_NESTED_TEXT);
        SetText(nested, IDC_NESTED_TEXT, L"second");
    });
    script.ExpectMessageBox(IDNO, L"mfc_tests", L"Proceed?");

    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(L"first", nestedShown);
    // The log shows what the dialog got back: 1 is IDOK with the text typed into the nested
    // dialog, 7 is IDNO.
    EXPECT_EQ((Log{L"nested 1 second", L"ask 7"}), dialog.m_log);
    // The order is the order of opening: 0 the outer dialog, 1 the nested one, 2 the box. A wrong
    // count stops the test before these are indexed.
    ASSERT_EQ(3u, script.Records().size()) << Narrow(script.Summary());
    EXPECT_EQ(UINT(IDD_TEST_NESTED), script.Records()[1].templateId);
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), script.Records()[2].style);
    EXPECT_EQ(IDNO, script.Records()[2].answer);
}

// The style is read off the box: its buttons, its icon and its default button.
TEST(ModalScript, RecordsWhatAMessageBoxShows) {
    // Each case answers with the box's default button: MB_DEFBUTTON3 on Abort, Retry, Ignore makes
    // that IDIGNORE, and without such a flag it is the first button.
    struct Case {
        UINT style;
        int button;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONINFORMATION, IDYES},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_ICONSTOP | MB_DEFBUTTON3, IDIGNORE},
    };
    for (const Case& c : cases) {
        // A new script for each case, so the single record checked below belongs to this box.
        ModalScript script;
        script.ExpectMessageBox(c.button);
        EXPECT_EQ(c.button, MessageBoxW(nullptr, L"the text", L"the caption", c.style))
            << "style " << std::hex << c.style;
        EXPECT_TRUE(script.Verify());
        // Held in a local vector because the reference taken below points into it.
        std::vector<ModalRecord> boxes = script.MessageBoxes();
        ASSERT_EQ(1u, boxes.size());
        const ModalRecord& box = boxes[0];
        EXPECT_EQ(c.style, box.style) << "style " << std::hex << c.style;
        EXPECT_EQ(L"the caption", box.caption);
        EXPECT_EQ(L"the text", box.text);
    }
}

TEST(ModalScript, StringTableMessagesUseTheApplicationCaption) {
    ModalScript script;
    script.ExpectMessageBox(IDOK, L"mfc_tests", L"A message from the string table");
    EXPECT_EQ(IDOK, AfxMessageBox(IDS_TEST_MESSAGE));
    EXPECT_TRUE(script.Verify());
}

// Nothing scripted: each modal is recorded and closed, and the check fails with what came.
TEST(ModalScript, UnexpectedModalsAreClosedAndFailTheCheck) {
    struct Case {
        const char* what;
        // Stored as a function so that the modal opens only in the loop, once a script is there to
        // close it.
        std::function<INT_PTR()> open;
        INT_PTR closedWith;
    } cases[] = {
        {"a dialog", [] { return CTestDialog().DoModal(); }, IDCANCEL},
        // Boxes without Cancel are closed by their last button, as Escape closes an OK box.
        {"an OK box", [] { return INT_PTR(MessageBoxW(nullptr, L"surprise", L"box", MB_OK)); }, IDOK},
        {"a Yes/No box", [] { return INT_PTR(MessageBoxW(nullptr, L"surprise", L"box", MB_YESNO)); }, IDNO},
    };
    for (const Case& c : cases) {
        ModalScript script;
        // With no script step waiting, the result shows how the modal was closed: IDCANCEL where
        // there is a Cancel, IDOK or IDNO where there is none.
        EXPECT_EQ(c.closedWith, c.open()) << c.what;
        ::testing::AssertionResult verdict = script.Verify();
        EXPECT_FALSE(verdict) << c.what;
        EXPECT_NE(std::string::npos, std::string(verdict.message()).find("UNEXPECTED")) << verdict.message();
        ASSERT_EQ(1u, script.Records().size()) << c.what;
        EXPECT_FALSE(script.Records()[0].expected);
    }
}

TEST(ModalScript, ADialogOtherThanTheNextExpectedIsUnexpected) {
    ModalScript script;
    // The nested dialog is expected but the main one opens. It is cancelled, and the expectation
    // is not used up: it stays in the queue and is reported as never come.
    script.ExpectDialog(IDD_TEST_NESTED);
    EXPECT_EQ(IDCANCEL, CTestDialog().DoModal());
    ::testing::AssertionResult verdict = script.Verify();
    EXPECT_FALSE(verdict);
    std::string message = verdict.message();
    // 100 is the template id of the dialog that came, 2 is IDCANCEL, and 130 below is the template
    // that was expected.
    EXPECT_NE(std::string::npos, message.find("dialog 100 [Framework test] -> 2 UNEXPECTED")) << message;
    EXPECT_NE(std::string::npos, message.find("never came: dialog 130")) << message;
    EXPECT_EQ(1u, script.UnusedExpectations());
}

TEST(ModalScript, ADisabledButtonIsNotPressed) {
    CTestDialog dialog;
    ModalScript script;
    // The step disables OK just before the script would press it. The dialog is then cancelled
    // instead of being left open, and the verdict names button 1, which is IDOK.
    script.ExpectDialog(
        IDD_TEST_MAIN, [](HWND window) { EnableWindow(GetDlgItem(window, IDOK), FALSE); }, IDOK);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    ::testing::AssertionResult verdict = script.Verify();
    EXPECT_FALSE(verdict);
    EXPECT_NE(std::string::npos, std::string(verdict.message()).find("button 1 is disabled"))
        << verdict.message();
}

// Modeless dialogs are not modals: activating one leaves it alone.
TEST(ModalScript, IgnoresModelessDialogs) {
    CTestDialog dialog;
    ModalScript script;
    ASSERT_TRUE(dialog.Create(IDD_TEST_MAIN));
    dialog.ShowWindow(SW_SHOW);
    SetActiveWindow(dialog);
    // Handles what the activation left in the queue, so a late reaction of the script would show
    // before the checks.
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
}

// A thread that hands the activation to a dialog of another thread (another program, when its
// own dialog goes) runs its hook for that dialog: the script leaves it alone.
TEST(ModalScript, LeavesTheDialogsOfOtherThreadsAlone) {
    // Written by the other thread and polled by this one; null means its window does not exist
    // yet.
    std::atomic<HWND> foreign{nullptr};
    std::thread other([&] {
        // #32770 is the window class of system dialogs, so this window looks like a dialog
        // although no modal loop runs for it.
        HWND box = CreateWindowExW(0, L"#32770", L"Other program", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0,
                                   200, 100, nullptr, nullptr, nullptr, nullptr);
        foreign = box;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        DestroyWindow(box);
    });
    while (!foreign) Sleep(10);
    {
        // The script ends with this block, so the checks after it also cover its clean-up.
        ModalScript script;
        SetActiveWindow(foreign);
        PumpMessages();
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    }
    // Gives the other thread time to handle a close message, had one been posted to its window.
    Sleep(100);
    EXPECT_TRUE(IsWindow(foreign));
    EXPECT_TRUE(IsWindowVisible(foreign));
    // WM_QUIT ends the other thread's loop, and that thread then destroys the window, which only
    // the creating thread may do. The join has to come before the atomic goes out of scope, as the
    // thread uses it.
    PostThreadMessageW(GetWindowThreadProcessId(foreign, nullptr), WM_QUIT, 0, 0);
    other.join();
}

}  // namespace
