// ScopeExit: runs a step however its scope is left, by a return or by an exception. The step
// runs inside a destructor, so it must not throw.
#pragma once
#include <utility>

template <class AtExit>
class ScopeExit {
  public:
    explicit ScopeExit(AtExit atExit) : m_atExit(std::move(atExit)) {}
    ~ScopeExit() { m_atExit(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    AtExit m_atExit;
};
