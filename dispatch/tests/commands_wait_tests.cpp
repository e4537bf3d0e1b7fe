// The wait command against the file system and the registry of the prefix: the wait window that
// tells what is awaited, the wait that lasts exactly while the condition does not hold, and Cancel
// (the button, the Escape key, the close box) at any moment of the wait. The tests act while the
// command waits through a timer of the wait window, whose messages the command handles; the
// registry values live under HKEY_CURRENT_USER\Software\DispatchWaitTests, which they remove.
#include <ModalScript.h>
#include <UserActions.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Dialog.h"
#include "DialogResources.h"
#include "MessageCommands.h"
#include "WaitCommand.h"
#include "commands_runtime_fixture.h"

namespace runtimetest {
namespace {

constexpr wchar_t kTestKey[] = L"Software\\DispatchWaitTests";
constexpr wchar_t kTestValuePath[] = L"HKEY_CURRENT_USER\\Software\\DispatchWaitTests\\Ready";

void SetTestValue(const std::wstring& text) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kTestKey, L"Ready", REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool MakeFile(const std::wstring& path) { return std::ofstream(path.c_str()).good(); }

// Every wait window of this thread as it comes up: where it stands, what it told when it went,
// and a timer on it that lets the test act while the command waits. A wait that the test's
// actions do not end is cancelled by the watch after kGiveUpTicks, so that no test hangs.
class WaitWindowWatch {
  public:
    static constexpr int kGiveUpTicks = 1000;
    using TickAction = std::function<void(HWND window, int tick)>;

    struct Seen {
        HWND window = nullptr;
        HWND owner = nullptr;
        HWND parent = nullptr;
        bool visibleAtEnd = false;  // shown still as it went
        std::wstring message;       // static 313 as the window went
        bool destroyed = false;
        int ticks = 0;
        bool gaveUp = false;
    };

    explicit WaitWindowWatch(TickAction act = {}, UINT tickMs = 10)
        : act_(std::move(act)),
          tickMs_(tickMs),
          hook_(SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId())) {
        t_watch = this;
    }
    ~WaitWindowWatch() {
        if (hook_) UnhookWindowsHookEx(hook_);
        t_watch = nullptr;
    }
    WaitWindowWatch(const WaitWindowWatch&) = delete;
    WaitWindowWatch& operator=(const WaitWindowWatch&) = delete;

    bool Installed() const { return hook_ != nullptr; }
    const std::vector<Seen>& Windows() const { return seen_; }

  private:
    static constexpr UINT_PTR kTimer = 0x5741;

    static bool IsWaitWindow(HWND window) {
        return reinterpret_cast<UINT_PTR>(GetPropW(window, CDialog::kDialogTemplateProperty)) == IDD_RUN_WAIT;
    }
    // A window handle is used again once its window is gone: only living windows are looked up.
    Seen* Find(HWND window) {
        for (Seen& seen : seen_)
            if (seen.window == window && !seen.destroyed) return &seen;
        return nullptr;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        if (t_watch && IsWaitWindow(window)) {
            if (code == HCBT_ACTIVATE && !t_watch->Find(window)) {
                t_watch->seen_.push_back(
                    {window, GetWindow(window, GW_OWNER), GetAncestor(window, GA_PARENT)});
                SetTimer(window, kTimer, t_watch->tickMs_, &Tick);
            } else if (code == HCBT_DESTROYWND) {
                if (Seen* seen = t_watch->Find(window)) {
                    seen->message = mfctest::GetText(window, IDC_WAIT_MESSAGE);
                    seen->visibleAtEnd = IsWindowVisible(window) != FALSE;
                    seen->destroyed = true;
                }
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static void CALLBACK Tick(HWND window, UINT, UINT_PTR, DWORD) {
        Seen* seen = t_watch ? t_watch->Find(window) : nullptr;
        if (!seen) return;
        const int tick = ++seen->ticks;
        if (tick >= kGiveUpTicks) {
            // As Cancel does, also when the window has been hidden.
            seen->gaveUp = true;
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return;
        }
        if (t_watch->act_) t_watch->act_(window, tick);
    }

    static inline thread_local WaitWindowWatch* t_watch = nullptr;
    TickAction act_;
    UINT tickMs_;
    HHOOK hook_;
    std::vector<Seen> seen_;
};

class WaitTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
        folder_ = root_.path() + L"\\Out";
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        AddVariable(L"Out", Variable::VarTypeStaticString, folder_.c_str());
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }

    CmdWait& AddWait(const wchar_t* target, unsigned condition) {
        CmdWait& wait = run_.Add<CmdWait>();
        wait.Set(target, condition);
        wait.timing.pollMs = 5;
        return wait;
    }
    std::wstring InFolder(const wchar_t* name) const { return folder_ + L"\\" + name; }

    std::wstring folder_;
};

TEST_F(WaitTest, AConditionThatHoldsEndsTheWaitAtOnceAndTheWindowToldWhatWasAwaited) {
    ASSERT_TRUE(MakeFile(InFolder(L"ready.txt")));
    SetTestValue(L"yes");
    struct Case {
        const wchar_t* target;
        unsigned condition;
        std::wstring message;
    } cases[] = {
        {L"%Out%\\ready.txt", CmdWait::ConditionFileCreated,
         L"Waiting for " + InFolder(L"ready.txt") + L" to be created"},
        {L"%Out%\\*.lck", CmdWait::ConditionFileDeleted,
         L"Waiting for " + InFolder(L"*.lck") + L" to be deleted"},
        {kTestValuePath, CmdWait::ConditionRegistryValueSet,
         L"Waiting for " + std::wstring(kTestValuePath) + L" to be set"},
        // No condition chosen: the window shows briefly, nothing is tested.
        {L"%Out%\\never.txt", CmdWait::ConditionNone, L"Waiting for " + InFolder(L"never.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.message));
        run_.action.Commands().clear();
        CmdWait& wait = AddWait(c.target, c.condition);
        WaitWindowWatch watch;
        ASSERT_TRUE(watch.Installed());

        EXPECT_TRUE(wait.Run(&run_.context));

        ASSERT_EQ(1u, watch.Windows().size());
        const WaitWindowWatch::Seen& seen = watch.Windows()[0];
        EXPECT_EQ(c.message, seen.message);
        EXPECT_TRUE(seen.visibleAtEnd);
        EXPECT_TRUE(seen.destroyed) << "the window stays after the wait";
        // Not over the client's window: it has no parent, whatever the run's.
        EXPECT_EQ(nullptr, seen.owner);
        EXPECT_EQ(GetDesktopWindow(), seen.parent);
    }
}

TEST_F(WaitTest, TheWaitLastsWhileTheConditionDoesNotHold) {
    ASSERT_TRUE(MakeFile(InFolder(L"a.lck")));
    ASSERT_TRUE(MakeFile(InFolder(L"b.lck")));
    struct Case {
        const wchar_t* what;
        const wchar_t* target;
        unsigned condition;
        // What the test does at the ticks 1, 2, ...: the last step makes the condition hold.
        std::vector<std::function<void()>> steps;
    } cases[] = {
        {L"file created",
         L"%Out%\\ready.txt",
         CmdWait::ConditionFileCreated,
         {[] {}, [&] { MakeFile(InFolder(L"elsewhere.txt")); }, [&] { MakeFile(InFolder(L"ready.txt")); }}},
        {L"every match deleted",
         L"%Out%\\*.lck",
         CmdWait::ConditionFileDeleted,
         {[&] { DeleteFileW(InFolder(L"a.lck").c_str()); },
          [&] { DeleteFileW(InFolder(L"b.lck").c_str()); }}},
        // A value that exists but is empty is not set yet.
        {L"registry value set",
         kTestValuePath,
         CmdWait::ConditionRegistryValueSet,
         {[] { RegCreateKeyW(HKEY_CURRENT_USER, kTestKey, nullptr); }, [] { SetTestValue(L""); },
          [] { SetTestValue(L"go"); }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.what));
        run_.action.Commands().clear();
        CmdWait& wait = AddWait(c.target, c.condition);
        int stepsTaken = 0;
        WaitWindowWatch watch([&](HWND, int tick) {
            if (tick <= static_cast<int>(c.steps.size())) {
                c.steps[tick - 1]();
                stepsTaken = tick;
            }
        });

        EXPECT_TRUE(wait.Run(&run_.context));

        ASSERT_EQ(1u, watch.Windows().size());
        EXPECT_FALSE(watch.Windows()[0].gaveUp);
        // Every step came while the command still waited: it ended only with the last.
        EXPECT_EQ(static_cast<int>(c.steps.size()), stepsTaken);
    }
}

TEST_F(WaitTest, CancelEndsTheWaitWithFalseHoweverItIsGiven) {
    struct Case {
        const wchar_t* what;
        std::function<void(HWND)> cancel;
    } cases[] = {
        {L"the button", [](HWND window) { mfctest::Click(window, IDCANCEL); }},
        {L"Escape", [](HWND window) { mfctest::PostKey(GetDlgItem(window, IDCANCEL), VK_ESCAPE); }},
        {L"the close box", [](HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.what));
        run_.action.Commands().clear();
        CmdWait& wait = AddWait(L"%Out%\\never.txt", CmdWait::ConditionFileCreated);
        WaitWindowWatch watch([&](HWND window, int tick) {
            if (tick == 2) c.cancel(window);
        });

        EXPECT_FALSE(wait.Run(&run_.context));

        ASSERT_EQ(1u, watch.Windows().size());
        EXPECT_FALSE(watch.Windows()[0].gaveUp);
        EXPECT_TRUE(watch.Windows()[0].destroyed) << "the window outlives the run";
    }
}

TEST_F(WaitTest, EnterAwayFromCancelLeavesTheWindowWaiting) {
    CmdWait& wait = AddWait(L"%Out%\\never.txt", CmdWait::ConditionFileCreated);
    bool shownAfterEnter = false;
    WaitWindowWatch watch([&](HWND window, int tick) {
        // What Enter sends when the focus is not on the button: the window has no OK.
        if (tick == 1) PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        if (tick == 3) {
            shownAfterEnter = IsWindowVisible(window) != FALSE;
            mfctest::Click(window, IDCANCEL);
        }
    });

    EXPECT_FALSE(wait.Run(&run_.context));

    EXPECT_TRUE(shownAfterEnter);
    ASSERT_EQ(1u, watch.Windows().size());
    EXPECT_FALSE(watch.Windows()[0].gaveUp);
}

TEST_F(WaitTest, CancelPressedInThePauseAfterTheConditionWasMetCounts) {
    ASSERT_TRUE(MakeFile(InFolder(L"ready.txt")));
    CmdWait& wait = AddWait(L"%Out%\\ready.txt", CmdWait::ConditionFileCreated);
    // The first test meets the condition; Cancel comes well inside the pause that follows it.
    wait.timing.pollMs = 500;
    WaitWindowWatch watch([](HWND window, int) { mfctest::Click(window, IDCANCEL); }, 20);

    EXPECT_FALSE(wait.Run(&run_.context));

    ASSERT_EQ(1u, watch.Windows().size());
    EXPECT_EQ(1, watch.Windows()[0].ticks);
}

TEST_F(WaitTest, AfterCancelTheActionGoesOnAndTheNextWaitShowsAWindowOfItsOwn) {
    ASSERT_TRUE(MakeFile(InFolder(L"ready.txt")));
    AddWait(L"%Out%\\never.txt", CmdWait::ConditionFileCreated);
    AddWait(L"%Out%\\ready.txt", CmdWait::ConditionFileCreated);
    run_.Add<CmdOkMsgBox>().Set(L"after the waits");
    WaitWindowWatch watch([](HWND window, int tick) {
        if (tick == 1) mfctest::Click(window, IDCANCEL);
    });
    mfctest::ModalScript script;
    script.ExpectMessageBox(IDOK, L"Dispatch", L"after the waits");

    EXPECT_TRUE(run_.Run());

    EXPECT_TRUE(script.Verify());
    ASSERT_EQ(2u, watch.Windows().size());
    EXPECT_FALSE(watch.Windows()[0].gaveUp);
    EXPECT_TRUE(watch.Windows()[0].destroyed && watch.Windows()[1].destroyed);
}

}  // namespace
}  // namespace runtimetest
