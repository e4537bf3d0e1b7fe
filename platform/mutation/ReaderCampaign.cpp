/*
 * Runs a reader's check over its seeds, their truncations, their fields set to extremes and random
 * mutants, and tallies the outcomes. For each input RunOne publishes it in g_current, arms the
 * thread's allocation budget and turns whatever escapes the check into a failure text. The
 * replaced operator new obeys that thread-local budget, while the guard thread and the crash
 * filter read g_current to name the input before they end the process. g_current is shared by the
 * whole process, so campaigns must run one after another.
 */
#include "ReaderCampaign.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// The budget of the thread that runs a check; 0: no budget (the test framework, other threads).
thread_local std::size_t t_budget = 0;
// Largest request refused so far; it is reset when the next AllocationWatch is built.
thread_local std::size_t t_exceeded = 0;

void* Allocate(std::size_t size) {
    // Each request is compared on its own; there is no running total, so many small allocations
    // pass.
    if (t_budget != 0 && size > t_budget) {
        if (size > t_exceeded) t_exceeded = size;
        throw std::bad_alloc();
    }
    // The usual contract of operator new: the new-handler may free memory, so malloc is tried
    // again after it, and only a missing handler ends the loop here. Size 0 asks for one byte so
    // that a null result means failure alone.
    for (;;) {
        if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

// The program's operator new: the allocations a reader makes are seen here. libstdc++'s other
// forms (arrays, nothrow) come here too, and its operator delete frees with free().
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Blocks come from malloc in Allocate, so every form of delete must use free; the sized forms can
// ignore the size.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace mutation {

namespace {

// RunOne stores no more failure texts once this many are kept; Tally::failed goes on counting.
constexpr std::size_t kFailuresKept = 8;
constexpr DWORD kGuardPollMs = 200;

std::size_t EnvironmentNumber(const wchar_t* name, std::size_t fallback) {
    wchar_t text[32] = {};
    const DWORD length = GetEnvironmentVariableW(name, text, 32);
    // Zero means unset or empty. When the buffer is too small the call returns the size it needs,
    // so 32 or more means the text was not copied.
    if (length == 0 || length >= 32) return fallback;
    wchar_t* end = nullptr;
    const unsigned long long value = wcstoull(text, &end, 10);
    // The whole text must be a number: "12x" stops at the x and gives the fallback.
    return *end == 0 ? static_cast<std::size_t>(value) : fallback;
}

// What the guard and the crash filter tell about the input being checked.
struct CurrentInput {
    // Stored after the two pointers and cleared before them, so a reader that sees a running check
    // finds what it points to already published.
    std::atomic<ULONGLONG> startedAt{0};  // 0 while no check runs
    std::atomic<const Bytes*> bytes{nullptr};
    std::atomic<const std::string*> origin{nullptr};
    const std::string* reader = nullptr;
    // Written before the guard thread is created, so it needs no atomic.
    ULONGLONG guardMs = 60000;
};
CurrentInput g_current;

// Called on the guard thread or on the crashed one. The pointers may be null by then, hence the
// "?" texts; the flush comes before the callers' TerminateProcess, which runs no exit handlers.
void PrintCurrent(const char* what) {
    const Bytes* bytes = g_current.bytes.load();
    const std::string* origin = g_current.origin.load();
    std::fprintf(stderr, "fuzz %s: %s on %s\ninput: %s\n", g_current.reader ? g_current.reader->c_str() : "?",
                 what, origin ? origin->c_str() : "?", bytes ? HexOf(*bytes, 1024).c_str() : "?");
    std::fflush(stderr);
}

DWORD WINAPI Guard(void*) {
    for (;;) {
        Sleep(kGuardPollMs);
        // Read once into a local: a check that ends between the test and the subtraction would
        // otherwise put 0 into it and look like a timeout.
        const ULONGLONG started = g_current.startedAt.load();
        if (started != 0 && GetTickCount64() - started > g_current.guardMs) {
            PrintCurrent("no end (per-input guard)");
            TerminateProcess(GetCurrentProcess(), 4);
        }
    }
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* exception) {
    // Between checks the exception is passed on, since no input can be blamed for it.
    if (g_current.startedAt.load() != 0) {
        char what[64];
        std::snprintf(what, sizeof what, "crash 0x%08lX",
                      static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode));
        PrintCurrent(what);
        // Ended here: Wine's debugger would otherwise hold the crashed program without end.
        TerminateProcess(GetCurrentProcess(), 5);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void StartGuardOnce() {
    // A static local runs its initializer once per process, so later campaigns reuse the thread
    // and FUZZ_GUARD_MS is read only the first time.
    static const bool started = [] {
        g_current.guardMs = EnvironmentNumber(L"FUZZ_GUARD_MS", 60000);
        SetUnhandledExceptionFilter(CrashFilter);
        HANDLE thread = CreateThread(nullptr, 0, Guard, nullptr, 0, nullptr);
        // Closing the handle does not stop the thread; it runs until the process ends.
        if (thread) CloseHandle(thread);
        return thread != nullptr;
    }();
    (void)started;
}

}  // namespace

std::string Tally::Summary() const {
    std::string text;
    for (const std::string& failure : failures) text += failure + "\n";
    // With 20 failures and 8 texts kept this says "... and 12 more".
    if (failed > failures.size()) text += "... and " + std::to_string(failed - failures.size()) + " more\n";
    return text;
}

std::size_t MutantCount(std::size_t quickDefault) { return EnvironmentNumber(L"FUZZ_COUNT", quickDefault); }

// Watches on one thread do not nest: an inner one clears the outer one's record and, when it ends,
// switches its budget off. A budget of 0 watches nothing.
AllocationWatch::AllocationWatch(std::size_t budget) {
    t_budget = budget;
    t_exceeded = 0;
}
AllocationWatch::~AllocationWatch() { t_budget = 0; }
std::size_t AllocationWatch::Exceeded() const { return t_exceeded; }

ReaderCampaign::ReaderCampaign(std::string reader, std::vector<Seed> seeds, std::vector<std::string> tokens,
                               AllocationBudget budget)
    : reader_(std::move(reader)), seeds_(std::move(seeds)), tokens_(std::move(tokens)), budget_(budget) {}

// Returns true only when the input was read; a refusal and a failure both give false. Each call
// adds one to tried and to exactly one of read, refused and failed.
bool ReaderCampaign::RunOne(const Check& check, const Bytes& input, const std::string& origin, Tally& tally) {
    ++tally.tried;
    std::string failure;
    Outcome outcome = Outcome::Refused;
    g_current.bytes = &input;
    g_current.origin = &origin;
    g_current.startedAt = GetTickCount64();
    {
        // The inner scope ends the budget before the failure text is stored, so HexOf and the
        // tally allocate without a limit.
        AllocationWatch watch(budget_.For(input.size()));
        try {
            outcome = check(input);
        } catch (const CheckFailure& error) {
            failure = error.what();
        } catch (const std::exception& error) {
            failure = std::string("an exception escaped: ") + error.what();
        } catch (...) {
            failure = "an exception of another kind escaped";
        }
        // Looked at even when the check returned normally: a reader that catches std::bad_alloc
        // and refuses the input still fails here.
        if (watch.Exceeded() != 0) {
            failure += (failure.empty() ? "" : "; ") + std::string("an allocation of ") +
                       std::to_string(watch.Exceeded()) + " bytes for an input of " +
                       std::to_string(input.size());
        }
    }
    g_current.startedAt = 0;
    g_current.bytes = nullptr;
    g_current.origin = nullptr;
    if (failure.empty()) {
        ++(outcome == Outcome::Read ? tally.read : tally.refused);
        return outcome == Outcome::Read;
    }
    ++tally.failed;
    if (tally.failures.size() < kFailuresKept)
        tally.failures.push_back(origin + ": " + failure + "\n  input " + HexOf(input));
    return false;
}

Tally ReaderCampaign::Run(const Check& check, std::size_t mutants) {
    StartGuardOnce();
    g_current.reader = &reader_;
    Tally tally;
    for (const Seed& seed : seeds_) {
        // A false from RunOne is ambiguous. If failed did not move, the seed was refused and is
        // recounted as a failure; if it did, the failure is already recorded and must not be
        // counted twice.
        const std::size_t failedBefore = tally.failed;
        if (!RunOne(check, seed.bytes, seed.name + " as it is", tally) && tally.failed == failedBefore) {
            // Counted as refused above; a seed is a real input and must read.
            --tally.refused;
            ++tally.failed;
            tally.failures.push_back(seed.name + ": the unchanged seed does not read");
        }
        // Every proper prefix, the empty one included. A cut may read or be refused; only a
        // mishandled one fails.
        for (std::size_t length = 0; length < seed.bytes.size(); ++length) {
            const Bytes cut(seed.bytes.begin(), seed.bytes.begin() + static_cast<std::ptrdiff_t>(length));
            RunOne(check, cut, seed.name + " cut at " + std::to_string(length), tally);
        }
        for (const Field& field : seed.fields) {
            // One field at a time, on an otherwise unchanged seed.
            for (std::uint64_t value : ExtremeValues(seed.bytes.size())) {
                RunOne(check, WithField(seed.bytes, field, value),
                       seed.name + " field at " + std::to_string(field.offset) + " set to " +
                           std::to_string(value),
                       tally);
            }
        }
    }
    // Local and seeded by default, so every Run makes the same mutants from the same seeds.
    Mutator mutator;
    // Seeds take turns: with three of them, mutant 4 comes from seed 1. The empty test keeps the
    // modulo from dividing by zero.
    for (std::size_t i = 0; i < mutants && !seeds_.empty(); ++i) {
        const Seed& seed = seeds_[i % seeds_.size()];
        RunOne(check, mutator.Mutate(seed.bytes, seed.fields, tokens_),
               seed.name + " mutant " + std::to_string(i), tally);
    }
    g_current.reader = nullptr;
    std::printf("fuzz %s: tried %zu, read %zu, refused %zu, failed %zu\n", reader_.c_str(), tally.tried,
                tally.read, tally.refused, tally.failed);
    std::fflush(stdout);
    return tally;
}

std::string HexOf(const Bytes& bytes, std::size_t most) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    if (bytes.size() > most) text += "... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string TextOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::wstring WideOf(const Bytes& bytes) {
    // The conversion call rejects a length of 0, so empty input is answered here.
    if (bytes.empty()) return {};
    const char* data = reinterpret_cast<const char*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    // The first call only measures and the second fills. With an explicit size no terminator is
    // expected or added, and embedded zeros are kept.
    const int length = MultiByteToWideChar(CP_UTF8, 0, data, size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, data, size, text.data(), length);
    return text;
}

Bytes Utf8Of(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // Measured and filled in two calls as in WideOf; a failed measurement gives 0 and so an empty
    // result.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return BytesOf(bytes);
}

}  // namespace mutation
