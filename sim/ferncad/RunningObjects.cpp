/*
 * Registers an object in the running-object table under two names that end in this process's id,
 * and takes the entries out again. Enter fetches the table once and keeps a cookie for each entry;
 * Revoke uses up the cookies, so a second call does nothing.
 */
#include "RunningObjects.h"

namespace ferncad {

std::wstring RunningObjectName(const wchar_t* prefix, DWORD processId) {
    return prefix + std::to_wstring(processId);
}

HRESULT RunningObjectEntries::Enter(IUnknown* object) {
    HRESULT hr = m_table ? S_OK : GetRunningObjectTable(0, &m_table);
    if (FAILED(hr)) return hr;
    for (const wchar_t* prefix : {L"Fernhold_PID_", L"Fernhold_LaunchComplete_PID_"}) {
        MonikerPtr moniker;
        hr = CreateItemMoniker(L"", RunningObjectName(prefix, GetCurrentProcessId()).c_str(), &moniker);
        DWORD cookie = 0;
        if (SUCCEEDED(hr)) hr = m_table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, object, moniker, &cookie);
        // An entry made before the failure stays registered, but its cookie is already stored, so
        // Revoke still removes it.
        if (FAILED(hr)) return hr;
        m_cookies.push_back(cookie);
    }
    return S_OK;
}

void RunningObjectEntries::Revoke() {
    // A cookie is stored only after m_table was fetched, so the table is there whenever this loop
    // has work.
    for (DWORD cookie : m_cookies) m_table->Revoke(cookie);
    m_cookies.clear();
}

}  // namespace ferncad
