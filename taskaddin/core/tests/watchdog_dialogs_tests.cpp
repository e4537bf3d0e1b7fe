// The dialog watchdog against real top-level windows of helper processes
// (watchdog_windows/watchdog_windows.cpp), each of which records what its windows received.
#include <comdef.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "DialogWatchdog.h"

namespace {

// Posted to the helper's main thread by Finish. The helper program has to react to the same
// number, so the two can change only together.
constexpr UINT kFinish = WM_APP + 1;
// Bounds that keep a broken test from hanging; no test depends on them otherwise.
constexpr DWORD kPatienceMs = 30000;
constexpr DWORD kPollMs = 10;

// Many passes, close together: the tests stop the watchdog long before it would time out.
constexpr DialogWatchdogTiming kBusyTiming{1000000, 20};

// Keeps the final backslash, so that a file name can be appended directly.
std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Nothing inside the text is escaped, so it must not contain a quotation mark or end in a
// backslash; either would shift the helper's arguments.
std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::string Narrow(const std::wstring& text) {
    // With -1 as the length the size includes the final null: "abc" gives 4, and the string is
    // made 3 long. The second call writes the null onto the string's own terminator. Empty text
    // gives 1 and a failure 0, and both return an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return "[" + text + "]";
}

// Owns a handle and closes it once, which is why it cannot be copied. Null means that there is
// nothing to close; INVALID_HANDLE_VALUE is not recognised and must be replaced by null, as Lines
// does.
struct Handle {
    HANDLE value = nullptr;
    explicit Handle(HANDLE h = nullptr) : value(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (value) CloseHandle(value);
    }
};

// Returning the unnamed object works although Handle cannot be copied, because it is built
// directly in the caller's variable. If the duplication fails, the result holds null.
Handle Duplicate(HANDLE handle) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return Handle(copy);
}

// Becomes three arguments on the helper's command line, in the order of the fields. The label also
// names the window in the log, so it must be unique within a process. The tables list an owner
// before the windows that refer to it.
struct WindowSpec {
    std::wstring label;
    std::wstring title;
    std::wstring owner = L"-";  // a label of the same process, "#<handle>" or "-"
};

// One helper process: started with its windows, read through its log.
class WindowsProcess {
  public:
    WindowsProcess() = default;
    WindowsProcess(const WindowsProcess&) = delete;
    WindowsProcess& operator=(const WindowsProcess&) = delete;
    ~WindowsProcess() {
        // A wait of zero only asks whether the helper still runs, which it does when a test left
        // early or never called Finish. The handle is still open here, since members are destroyed
        // after this body.
        if (process_.value && WaitForSingleObject(process_.value, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.value, 1);
        if (!logPath_.empty()) DeleteFileW(logPath_.c_str());
    }

    ::testing::AssertionResult Start(const std::vector<WindowSpec>& windows) {
        static int started = 0;
        // The process id separates test programs that run at the same time, and the counter
        // separates the helpers of one program. The log file and the event share the tag.
        const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++started);
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        logPath_ = std::wstring(temp) + L"velmora_watchdog_windows_" + tag + L".log";
        const std::wstring eventName = L"Local\\VelmoraWatchdogWindows_" + tag;
        // Created before the process, so the event exists when the helper looks for it by name. It
        // is a manual-reset event that starts unsignalled.
        Handle ready(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));

        const std::wstring program = ProgramFolder() + L"velmora_watchdog_windows.exe";
        std::wstring commandLine = Quoted(program) + L" " + Quoted(logPath_) + L" " + Quoted(eventName);
        for (const WindowSpec& window : windows)
            commandLine +=
                L" " + Quoted(window.label) + L" " + Quoted(window.title) + L" " + Quoted(window.owner);
        STARTUPINFOW startup{sizeof(startup)};
        PROCESS_INFORMATION created{};
        // CreateProcessW may write to the command line, so it gets the string's own buffer and not
        // a constant.
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &created)) {
            return ::testing::AssertionFailure() << "CreateProcess failed, error " << GetLastError();
        }
        process_.value = created.hProcess;
        // The thread handle is not needed any longer and closes when Start returns; Finish uses
        // only the thread's id.
        Handle thread(created.hThread);
        threadId_ = created.dwThreadId;
        processId_ = created.dwProcessId;

        // Waiting for the process too makes a helper that ends early fail at once and not after
        // the full 30 seconds. Only index 0, the ready event, counts as success.
        const HANDLE waits[] = {ready.value, process_.value};
        const DWORD waited = WaitForMultipleObjects(2, waits, FALSE, kPatienceMs);
        if (waited == WAIT_OBJECT_0) return ::testing::AssertionSuccess();
        DWORD exitCode = 0;
        GetExitCodeProcess(process_.value, &exitCode);
        return ::testing::AssertionFailure()
               << "the helper did not get ready: wait " << waited << ", exit code " << exitCode;
    }

    HANDLE Process() const { return process_.value; }
    DWORD Id() const { return processId_; }

    // Waits until the window has received the event `count` times.
    ::testing::AssertionResult WaitFor(const std::string& label, const std::string& what, size_t count) {
        // Reads the whole log again in each of up to 3000 rounds of 10 ms. The comparison is "at
        // least", because the watchdog goes on answering while the test looks.
        for (DWORD waited = 0; waited < kPatienceMs; waited += kPollMs) {
            if (CountOf(EventsOf(label), what) >= count) return ::testing::AssertionSuccess();
            Sleep(kPollMs);
        }
        return ::testing::AssertionFailure() << label << " did not get \"" << what << "\" " << count
                                             << " times; it got " << Joined(EventsOf(label));
    }

    // Ends the helper once it has handled every message posted so far.
    ::testing::AssertionResult Finish() {
        // Messages posted to a thread are taken in the order of posting, so this one comes after
        // everything that was posted before it. Stop the watchdog first, or it may post to windows
        // that are about to go.
        PostThreadMessageW(threadId_, kFinish, 0, 0);
        if (WaitForSingleObject(process_.value, kPatienceMs) != WAIT_OBJECT_0)
            return ::testing::AssertionFailure() << "the helper did not end";
        DWORD exitCode = 0;
        GetExitCodeProcess(process_.value, &exitCode);
        if (exitCode != 0) return ::testing::AssertionFailure() << "the helper ended with " << exitCode;
        return ::testing::AssertionSuccess();
    }

    // What the window received, in order, without its "created" line.
    std::vector<std::string> EventsOf(const std::string& label) const {
        std::vector<std::string> events;
        for (const std::string& line : Lines()) {
            const size_t tab = line.find('\t');
            // A log line is the label, a tab and the event. The label is compared as a whole, so a
            // label that merely begins like another one does not match.
            if (line.substr(0, tab) != label) continue;
            const std::string what = line.substr(tab + 1);
            if (!what.starts_with("created ")) events.push_back(what);
        }
        return events;
    }

    // The helper logs each window's handle as a decimal number. The 9 skips the tab and the eight
    // characters of "created ". A label without such a line gives null.
    HWND WindowOf(const std::string& label) const {
        for (const std::string& line : Lines()) {
            if (line.starts_with(label + "\tcreated "))
                return reinterpret_cast<HWND>(
                    static_cast<INT_PTR>(std::stoll(line.substr(label.size() + 9))));
        }
        return nullptr;
    }

    static size_t CountOf(const std::vector<std::string>& events, const std::string& what) {
        size_t count = 0;
        for (const std::string& event : events) count += event == what ? 1 : 0;
        return count;
    }

  private:
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        // The helper still has the log open and writes to it, so all kinds of sharing are allowed.
        Handle file(CreateFileW(logPath_.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
        if (file.value == INVALID_HANDLE_VALUE) {
            // CreateFileW reports failure with INVALID_HANDLE_VALUE, which the destructor would
            // try to close. A log that cannot be opened reads as one without lines, so WaitFor
            // simply tries again.
            file.value = nullptr;
            return lines;
        }
        std::string text;
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file.value, buffer, sizeof(buffer), &read, nullptr) && read > 0)
            text.append(buffer, read);
        size_t start = 0;
        // Only lines that end in a line break are taken. A line the helper has written halfway is
        // left for the next read.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    Handle process_;
    DWORD processId_ = 0;
    DWORD threadId_ = 0;
    std::wstring logPath_;
};

// The window's events are the answer, given once per pass: `answer` repeated at least once, or
// nothing when the answer is empty.
::testing::AssertionResult IsAnsweredWith(const std::vector<std::string>& events,
                                          const std::vector<std::string>& answer) {
    // The number of passes is not known, so whole repeats are accepted: with a two-part answer, 2
    // or 4 events fit and 3 do not. The log must therefore be read after Finish, when no half
    // answer is left. The division is reached only with an answer that is not empty.
    bool fits = answer.empty() ? events.empty() : !events.empty() && events.size() % answer.size() == 0;
    for (size_t i = 0; fits && i < events.size(); ++i) fits = events[i] == answer[i % answer.size()];
    if (fits) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Joined(events) << ", expected " << Joined(answer)
                                         << (answer.empty() ? "" : " repeated");
}

// These are the words the helper writes to its log, compared letter by letter, so they have to
// match its spelling.
const std::vector<std::string> kEnter{"down Enter", "up Enter"};
const std::vector<std::string> kEscape{"down Escape", "up Escape"};
const std::vector<std::string> kClose{"WM_CLOSE"};
const std::vector<std::string> kNothing{};

// Its Enter at every pass shows how far the watchdog got: after its second one, the first whole
// pass has been handled.
const WindowSpec kSentinel{L"sentinel", L"Fernhold sentinel"};

struct RuleCase {
    WindowSpec window;
    std::vector<std::string> answer;
};

// Titles of at most 259 characters are considered; this one's ending lies beyond them.
const std::wstring kLongSchedulerTitle = std::wstring(250, L'x') + L" - Fernhold Task Scheduler";

// The rows fix the rules and their order. Comparison respects letter case. "Fernhold" counts only
// at the beginning, "Ferncad" also inside the title, and it wins over the "[break]" rule.
// "Drevane" must be the whole title, and its owner's title must begin with "Fernhold". The plain
// Visual Basic title must match exactly, while "[break]" may be followed by more text. A null
// foreignWindow gives the owner "#0".
std::vector<RuleCase> RuleCases(HWND foreignWindow) {
    return {
        {{L"begins-fernhold", L"Fernhold CAD"}, kEnter},
        {{L"contains-ferncad", L"Error in Ferncad.exe - application"}, kEnter},
        {{L"lower-fernhold", L"fernhold CAD"}, kNothing},
        {{L"lower-ferncad", L"Error in ferncad.exe"}, kNothing},
        {{L"fernhold-inside", L"About Fernhold"}, kNothing},
        {{L"fernhold-parent", L"Fernhold Main"}, kEnter},
        {{L"drevane-fernhold-parent", L"Drevane", L"fernhold-parent"}, kEscape},
        {{L"other-parent", L"Notes"}, kNothing},
        {{L"drevane-other-parent", L"Drevane", L"other-parent"}, kNothing},
        {{L"drevane-foreign-parent", L"Drevane",
          L"#" + std::to_wstring(reinterpret_cast<INT_PTR>(foreignWindow))},
         kNothing},
        {{L"drevane-no-parent", L"Drevane"}, kNothing},
        {{L"drevane-longer", L"Drevane 2", L"fernhold-parent"}, kNothing},
        {{L"vb-exact", L"Microsoft Visual Basic"}, kEnter},
        {{L"vb-other-text", L"Microsoft Visual Basic - FHMacro1"}, kNothing},
        {{L"vb-lower", L"microsoft visual basic"}, kNothing},
        {{L"vb-break", L"Microsoft Visual Basic [break]"}, kClose},
        {{L"vb-break-more", L"Microsoft Visual Basic [break] - FHMacro1 [Code]"}, kClose},
        {{L"vb-break-ferncad", L"Microsoft Visual Basic [break] - Ferncad.exe"}, kEnter},
        // Begins with "Fernhold": the first rule answers it and the flag stays down.
        {{L"scheduler-fernhold", L"Fernhold Task Scheduler"}, kEnter},
        {{L"scheduler-long", kLongSchedulerTitle}, kNothing},
        {{L"long-fernhold", L"Fernhold " + std::wstring(300, L'y')}, kEnter},
    };
}

// Adds the sentinel to the windows of the table, so that the same process also shows how many
// passes have gone by.
std::vector<WindowSpec> WindowsOf(const std::vector<RuleCase>& cases) {
    std::vector<WindowSpec> windows{kSentinel};
    for (const RuleCase& rule : cases) windows.push_back(rule.window);
    return windows;
}

// The flag is a global that the watchdog sets, so it is cleared on both sides of each test to keep
// one test's result out of the next.
class DialogWatchdogTest : public ::testing::Test {
  protected:
    void SetUp() override { zmbProductTypeErrorDetected = false; }
    void TearDown() override { zmbProductTypeErrorDetected = false; }
};

TEST_F(DialogWatchdogTest, AnswersTheWindowsOfTheWatchedProcessByTheirTitles) {
    // This helper has to be up first, because its window's handle goes into the table as the owner
    // of one of the windows.
    WindowsProcess other;
    ASSERT_TRUE(other.Start({{L"other", L"Other program"}}));
    const HWND foreign = other.WindowOf("other");
    ASSERT_NE(foreign, nullptr);
    // Two rows test the length limit. The long scheduler title has 276 characters; cut to 259 it
    // ends in " - Fernho", so its rule does not match. The other long title has its "Fernhold" at
    // the start and is still answered.
    const std::vector<RuleCase> cases = RuleCases(foreign);
    WindowsProcess cad;
    ASSERT_TRUE(cad.Start(WindowsOf(cases)));
    zmbProductTypeErrorDetected = true;  // a flag left from before: the start clears it

    DialogWatchdog watchdog(kBusyTiming);
    watchdog.Start(cad.Process(), cad.Id());
    EXPECT_TRUE(watchdog.IsRunning());
    // An EXPECT and not an ASSERT, so that after a failure the watchdog is still stopped and the
    // windows are still compared.
    EXPECT_TRUE(cad.WaitFor("sentinel", "up Enter", 2));
    // The order matters: Stop ends the posting, Finish lets the helper handle what is still
    // queued, and only then are the logs complete enough to compare.
    watchdog.Stop();
    EXPECT_FALSE(watchdog.IsRunning());
    ASSERT_TRUE(cad.Finish());
    ASSERT_TRUE(other.Finish());

    for (const RuleCase& rule : cases) {
        EXPECT_TRUE(IsAnsweredWith(cad.EventsOf(Narrow(rule.window.label)), rule.answer))
            << Narrow(rule.window.label) << " \"" << Narrow(rule.window.title.substr(0, 60)) << "\"";
    }
    // Being named as an owner must not draw an answer to a window of a process that is not
    // watched.
    EXPECT_TRUE(IsAnsweredWith(other.EventsOf("other"), kNothing)) << "the foreign parent";
    EXPECT_FALSE(zmbProductTypeErrorDetected);
    EXPECT_FALSE(watchdog.TimedOut());
}

TEST_F(DialogWatchdogTest, TaskSchedulerWindowRaisesTheFlagAndGetsEnter) {
    WindowsProcess cad;
    // This title ends with the scheduler's name but does not begin with "Fernhold", so the first
    // rule leaves it to the scheduler rule. It has a test of its own because the raised flag would
    // spoil the check at the end of the table test.
    ASSERT_TRUE(cad.Start({kSentinel, {L"scheduler", L"Nightly run - Fernhold Task Scheduler"}}));

    DialogWatchdog watchdog(kBusyTiming);
    watchdog.Start(cad.Process(), cad.Id());
    EXPECT_TRUE(cad.WaitFor("sentinel", "up Enter", 2));
    watchdog.Stop();
    ASSERT_TRUE(cad.Finish());

    EXPECT_TRUE(IsAnsweredWith(cad.EventsOf("scheduler"), kEnter));
    EXPECT_TRUE(zmbProductTypeErrorDetected);
    EXPECT_FALSE(watchdog.TimedOut());
}

TEST_F(DialogWatchdogTest, WindowsOfOtherProcessesGetNothing) {
    WindowsProcess cad;
    ASSERT_TRUE(cad.Start({kSentinel}));
    // The same titles as in the table test, now in a process that is not watched. Whatever answer
    // a row names there is ignored here, and nothing is expected for all of them.
    std::vector<RuleCase> cases = RuleCases(nullptr);
    cases.push_back({{L"scheduler", L"Nightly run - Fernhold Task Scheduler"}, kNothing});
    WindowsProcess other;
    ASSERT_TRUE(other.Start(WindowsOf(cases)));

    DialogWatchdog watchdog(kBusyTiming);
    watchdog.Start(cad.Process(), cad.Id());
    // The sentinel of the watched process shows that passes took place; otherwise the silence of
    // the other windows would prove nothing.
    EXPECT_TRUE(cad.WaitFor("sentinel", "up Enter", 2));
    watchdog.Stop();
    // Only this helper's log is read. The watched one is left running and is ended by its
    // destructor.
    ASSERT_TRUE(other.Finish());

    EXPECT_TRUE(IsAnsweredWith(other.EventsOf("sentinel"), kNothing));
    for (const RuleCase& rule : cases)
        EXPECT_TRUE(IsAnsweredWith(other.EventsOf(Narrow(rule.window.label)), kNothing))
            << Narrow(rule.window.label);
    EXPECT_FALSE(zmbProductTypeErrorDetected);
}

TEST_F(DialogWatchdogTest, StopSignalledBeforeTheFirstPassEndsWithoutScanning) {
    WindowsProcess cad;
    ASSERT_TRUE(cad.Start({{L"cad", L"Fernhold CAD"}}));
    // The event is signalled from the start, and the function is called directly on this thread,
    // so the stop is certain to come before the first pass.
    Handle stopEvent(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    ASSERT_NE(stopEvent.value, nullptr);

    // One pass would be followed by the time-out, so a scan would also end the process.
    const bool timedOut = dialog_watchdog_detail::WatchDialogs(cad.Process(), cad.Id(), stopEvent.value,
                                                               DialogWatchdogTiming{1, 1});

    EXPECT_FALSE(timedOut);
    // WAIT_TIMEOUT from a wait of zero means that the process is still running.
    EXPECT_EQ(WaitForSingleObject(cad.Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the process ended";
    ASSERT_TRUE(cad.Finish());
    EXPECT_TRUE(IsAnsweredWith(cad.EventsOf("cad"), kNothing));
}

TEST_F(DialogWatchdogTest, TimeOutTerminatesTheProcessThroughItsOwnHandle) {
    WindowsProcess cad;
    ASSERT_TRUE(cad.Start({{L"cad", L"Fernhold CAD"}}));
    // Three passes 1 ms apart, so the time-out comes almost at once.
    DialogWatchdog watchdog(DialogWatchdogTiming{3, 1});
    {
        // The caller's handle may go away at once: the watchdog holds its own.
        Handle passed = Duplicate(cad.Process());
        watchdog.Start(passed.value, cad.Id());
    }

    // Waits on the test's own handle, which stays valid whatever the watchdog does with its copy.
    ASSERT_EQ(WaitForSingleObject(cad.Process(), kPatienceMs), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the process was not ended";
    watchdog.Stop();

    DWORD exitCode = 0;
    GetExitCodeProcess(cad.Process(), &exitCode);
    // 255 shows that the watchdog ended the process: the destructor of WindowsProcess would give
    // 1, and a normal end through Finish 0.
    EXPECT_EQ(exitCode, 255u);
    EXPECT_TRUE(watchdog.TimedOut());
    EXPECT_FALSE(zmbProductTypeErrorDetected);
}

TEST_F(DialogWatchdogTest, StartingAgainStopsTheRunningWatchdogFirst) {
    WindowsProcess first;
    ASSERT_TRUE(first.Start({kSentinel}));
    WindowsProcess second;
    ASSERT_TRUE(second.Start({kSentinel}));

    DialogWatchdog watchdog(kBusyTiming);
    watchdog.Start(first.Process(), first.Id());
    // Makes sure that the first watchdog is at work before it is replaced; otherwise the test
    // could pass without it ever having posted anything.
    EXPECT_TRUE(first.WaitFor("sentinel", "up Enter", 1));
    watchdog.Start(second.Process(), second.Id());
    // Everything the first watchdog posted was posted before this marker.
    PostMessageW(first.WindowOf("sentinel"), WM_KEYDOWN, VK_F5, 0);
    // Two answers in the second process give a first watchdog that wrongly went on the time to
    // show itself.
    EXPECT_TRUE(second.WaitFor("sentinel", "up Enter", 2));
    watchdog.Stop();
    ASSERT_TRUE(first.Finish());

    const std::vector<std::string> events = first.EventsOf("sentinel");
    ASSERT_FALSE(events.empty());
    // The helper logs keys other than Enter and Escape by number, here "down 116". As the last
    // event it proves that nothing followed the marker.
    EXPECT_EQ(events.back(), "down " + std::to_string(VK_F5)) << "after the marker: " << Joined(events);
    EXPECT_FALSE(watchdog.TimedOut());
}

TEST_F(DialogWatchdogTest, StartRefusesAHandleThatDoesNotFitTheProcessId) {
    WindowsProcess cad;
    ASSERT_TRUE(cad.Start({{L"cad", L"Fernhold CAD"}}));
    WindowsProcess other;
    ASSERT_TRUE(other.Start({{L"other", L"Fernhold Other"}}));
    struct Case {
        const char* name;
        HANDLE process;
        DWORD processId;
        HRESULT expected;
    };
    // In the first row the handle and the id both belong to running processes, so only the
    // mismatch between them can be the reason for the refusal.
    const Case cases[] = {
        {"another process's id", cad.Process(), other.Id(), E_INVALIDARG},
        {"no handle", nullptr, cad.Id(), HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE)},
    };
    for (const Case& test : cases) {
        DialogWatchdog watchdog(kBusyTiming);
        // Start reports a refusal by throwing. If nothing is thrown, S_OK remains and the
        // comparison below fails.
        HRESULT got = S_OK;
        try {
            watchdog.Start(test.process, test.processId);
        } catch (const _com_error& error) {
            got = error.Error();
        }
        EXPECT_EQ(got, test.expected) << test.name << ": got 0x" << std::hex << got;
        // A refused Start must leave the watchdog as it was, not running. Each case uses a new
        // one, so no state carries over.
        EXPECT_FALSE(watchdog.IsRunning()) << test.name;
    }
}

}  // namespace
