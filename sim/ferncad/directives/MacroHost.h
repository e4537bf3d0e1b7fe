// What a macro can make the CAD application do. The application implements it; the macro
// runners (DirectiveMacro.h, and later a real macro engine) only call it.
#pragma once

#include <windows.h>

#include <string>

namespace ferncad::macro {

// Error codes of the newer macro call, as a macro engine reports them.
enum ErrorCode : long {
    kNoError = 0,
    kInvalidArgument = 1,
    kCompileError = 3,
    kInvalidProcedureName = 6,
    kUnhandledException = 12,
    kSaveFailed = 27,
    kOpenFailed = 28,
};

// The result of one macro run: `ran` is the call's result flag, `error` its error code.
struct Outcome {
    bool ran = true;
    long error = kNoError;
};

class Host {
  public:
    // Each returns kNoError or the error code that ends the macro.
    virtual long Open(const std::wstring& path) = 0;
    virtual long Save(const std::wstring& path) = 0;
    virtual long ExportFlatPattern(const std::wstring& path, bool onePerPattern) = 0;
    virtual long Print(const std::wstring& path, const std::wstring& printer) = 0;
    // Closes the active document; afterwards there is none.
    virtual long Close() = 0;

    // Shows a window titled `title` (owned by a window titled `ownerTitle` unless that is empty)
    // and returns once it was answered.
    virtual void ShowDialog(const std::wstring& title, const std::wstring& ownerTitle) = 0;
    virtual void GrowWorkingSet(unsigned long mebibytes) = 0;
    // Neither returns in the application.
    virtual void Crash() = 0;
    virtual void Hang() = 0;
    // The application object a VBA macro reaches as Application.FernCad (not owned; may be null).
    virtual IDispatch* ApplicationObject() { return nullptr; }

  protected:
    ~Host() = default;
};

}  // namespace ferncad::macro
