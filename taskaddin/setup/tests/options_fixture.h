// The option tests' fixture: a new task, the option frame run modally or headless over it, and
// the stored values read back with their types.
#pragma once
#include <comdef.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <functional>
#include <string>

#include "AdvancedConvOpDlg.h"
#include "ModalScript.h"
#include "OptionIds.h"
#include "SetupResources.h"
#include "UserActions.h"
#include "setup_support.h"

namespace optionstest {

inline _variant_t I4(long value) { return _variant_t(value, VT_I4); }
inline _variant_t Bool(bool value) { return _variant_t(value); }
inline _variant_t R8(double value) { return _variant_t(value); }
inline _variant_t Text(const wchar_t* value) { return _variant_t(value); }

// The option dialog inside the frame (a child dialog of it).
inline HWND OptionsIn(HWND frame) { return FindWindowExW(frame, nullptr, L"#32770", nullptr); }

// An action of a ModalScript on the frame and the option dialog inside it.
inline mfctest::DialogAction InFrame(std::function<void(HWND frame, HWND options)> action) {
    return [action](HWND frame) {
        HWND options = OptionsIn(frame);
        ASSERT_NE(nullptr, options) << "no option dialog inside the frame";
        action(frame, options);
    };
}

class OptionsTest : public setuptest::SetupPageTest {
  protected:
    // The frame of the format, modal, as the conversion settings page opens it; the script holds
    // what to do with it and the modals it opens.
    INT_PTR RunFrame(mfctest::ModalScript& script, long format,
                     const wchar_t* optionsText = L"Format (*.fmt)") {
        ExpectHostBack(script);
        CAdvancedConvOpDlg frame(Task(), format, optionsText, Vault(), Host(), true);
        return frame.DoModal();
    }

    // The format's options written as the conversion settings page's save writes them.
    HRESULT WriteHeadless(long format) {
        CAdvancedConvOpDlg frame(Task(), format, CString(), Vault(), Host(), false);
        return frame.WriteOptionsHeadless();
    }

    // The stored value has the type and value expected (doubles to 1e-9).
    ::testing::AssertionResult Stored(const wchar_t* key, const _variant_t& expected) const {
        const std::optional<_variant_t> value = Value(key);
        const std::string name = setuptest::Narrow(key);
        if (!value) return ::testing::AssertionFailure() << name << " not stored";
        bool same = value->vt == expected.vt;
        if (same && expected.vt == VT_R8)
            same = std::fabs(value->dblVal - expected.dblVal) < 1e-9;
        else if (same)
            same = VarCmp(const_cast<VARIANT*>(static_cast<const VARIANT*>(&*value)),
                          const_cast<VARIANT*>(static_cast<const VARIANT*>(&expected)), 0, 0) == VARCMP_EQ;
        if (same) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << name << ": stored " << setuptest::Describe(value)
                                             << ", expected " << setuptest::Describe(expected);
    }

    std::size_t Writes() const { return Log().CallsTo(L"IVdxTaskProperties::SetValue").size(); }

    // When the first modal of a test goes, the host's window gets the activation back; when it
    // is of the dialog class (but no CDialog) the script sees it then, once per test. Call after
    // the expectations of the modals that come before.
    void ExpectHostBack(mfctest::ModalScript& script) {
        wchar_t className[16] = {};
        GetClassNameW(HostWindow(), className, 16);
        if (!hostSeen_ && std::wstring(className) == L"#32770")
            script.ExpectDialog(L"Task setup", {}, IDCANCEL);
        hostSeen_ = true;
    }

  private:
    bool hostSeen_ = false;
};

}  // namespace optionstest
