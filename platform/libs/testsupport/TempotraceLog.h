// TempotraceLog: the log of the recorder library Tempotrace.dll for one test. While it lives,
// TEMPOTRACE_LOG names a fresh file of its own and the recorder's switches are unset (the
// recorder answers true to both questions); the destructor unsets them all and removes the file.
#pragma once
#include <string>
#include <vector>

namespace testwin {

class TempotraceLog {
  public:
    TempotraceLog();
    ~TempotraceLog();
    TempotraceLog(const TempotraceLog&) = delete;
    TempotraceLog& operator=(const TempotraceLog&) = delete;

    bool Created() const { return !path_.empty(); }
    // IsEnabled and IsVaultWatched answer false while their switch is off.
    void SetEnabled(bool enabled);
    void SetWatched(bool watched);
    // The lines the recorder wrote so far, without their line ends.
    std::vector<std::wstring> Lines() const;

  private:
    std::wstring path_;
};

}  // namespace testwin
