// The application's entries in the running-object table, by which the controller finds the
// process it started: item monikers "Fernhold_PID_<pid>" and "Fernhold_LaunchComplete_PID_<pid>"
// without a delimiter, kept alive by the table. They are revoked when the owner goes.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "ComPtrs.h"

namespace ferncad {

std::wstring RunningObjectName(const wchar_t* prefix, DWORD processId);

class RunningObjectEntries {
  public:
    RunningObjectEntries() = default;
    ~RunningObjectEntries() { Revoke(); }
    RunningObjectEntries(const RunningObjectEntries&) = delete;
    RunningObjectEntries& operator=(const RunningObjectEntries&) = delete;

    // Enters `object` under both names of this process.
    HRESULT Enter(IUnknown* object);
    void Revoke();

  private:
    RunningObjectTablePtr m_table;
    std::vector<DWORD> m_cookies;
};

}  // namespace ferncad
