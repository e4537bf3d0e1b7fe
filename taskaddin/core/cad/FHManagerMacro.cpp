// FHManager: the macro run of one file, with its tries and restarts, and the dialog watchdog
// beside every try.
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "ComError.h"
#include "FHManager.h"
#include "MacroFailure.h"
#include "MacroFile.h"

namespace {

constexpr wchar_t kModuleName[] = L"FHMacro1";
constexpr wchar_t kProcedureName[] = L"main";
// The newer macro call, which reports an error code, exists from this major version on.
constexpr WORD kNewerMacroCallMajor = 17;
// How often a raised product-type flag may give one macro new tries: a macro that raises it on
// every try would otherwise restart the application without end.
constexpr unsigned kMaxProductTypeResets = 2;
// The stop after a watchdog time-out: the process is gone, so no polite closing call is made.
constexpr HRESULT kWatchdogTimedOut = HRESULT_FROM_WIN32(ERROR_TIMEOUT);

}  // namespace

void FHManager::StartWatchdog() {
    zmbProductTypeErrorDetected = false;
    if (m_process) m_watchdog.Start(m_process.get(), m_processId);
}

void FHManager::StopWatchdog() { m_watchdog.Stop(); }

HRESULT FHManager::CallMacro(const CString& path, bool& ran, long& errorCode) {
    ran = false;
    errorCode = 0;
    if (!m_application) return E_POINTER;
    const _bstr_t file(path.GetString());
    const _bstr_t moduleName(kModuleName);
    const _bstr_t procedureName(kProcedureName);
    VARIANT_BOOL result = VARIANT_FALSE;
    const HRESULT hr =
        m_versionMajor < kNewerMacroCallMajor
            ? m_application->RunMacro(file, moduleName, procedureName, &result)
            : m_application->RunMacroEx(file, moduleName, procedureName, 0, &errorCode, &result);
    ran = result != VARIANT_FALSE;
    return hr;
}

void FHManager::RunMacro(BSTR macroText) {
    const MacroFile macro(std::wstring_view(macroText ? macroText : L"", SysStringLen(macroText)));
    Trace(L"Execute macro from location %s", macro.Path().GetString());

    HRESULT status = S_OK;
    bool ran = false;
    long errorCode = 0;
    long tries = std::max(0L, 3 - m_consecutiveRestarts / 3);
    unsigned productTypeResets = 0;
    do {
        StartWatchdog();
        status = CallMacro(macro.Path(), ran, errorCode);
        Trace(L"Running macro success: %d, result: %ld, iTries: %d", ran ? 1 : 0, status,
              static_cast<int>(tries));
        StopWatchdog();
        // No event handler runs outside a call into the application.
        FreeDetachedDocuments();

        bool restart = false;
        if (zmbProductTypeErrorDetected) {
            status = E_FAIL;
            if (productTypeResets < kMaxProductTypeResets) {
                ++productTypeResets;
                tries = 2;
                restart = true;
            }
        }
        if (!restart && (status == S_OK || tries <= 1)) {
            m_consecutiveRestarts = 0;
            // The watchdog ended the process at its time-out; the next health check starts anew.
            if (m_watchdog.TimedOut()) StopApplication(kWatchdogTimedOut);
            break;
        }
        const HRESULT restarted = RestartApplication(status);
        if (FAILED(restarted)) {
            status = restarted;
            break;
        }
        --tries;
    } while (tries > 0);

    macro.CopyToScriptCopyPath();
    if (SUCCEEDED(status) && ran) return;
    m_lastError = MacroFailureMessage(errorCode);
    ThrowComError(SUCCEEDED(status) ? E_FAIL : status, m_lastError);
}
