// VarHandler: the expansion of variable references in the texts of a running command. A command
// builds one on its stack over the run context for one Run; it caches the current file's vault
// object while the current file stays the same.
//
// "%Name%" is replaced by the value of the action's variable Name, of a predefined name, of a
// serial-number generator or else of the current file's data-card variable Name; "%%" becomes
// "%"; then at most one string or arithmetic function call of the text is evaluated. A value that
// cannot be had reads "N/A".
//
// Values that come from the vault, the machine or the user (file and folder names, card values,
// registry and environment values, answers stored in run-time variables) go into the text as
// they are. Only the static texts that the administrator typed into the action's variables are
// expanded again, up to kMaxDepth levels; a reference beyond that reads kTooDeep.
#pragma once
#include <windows.h>

#include "ActionData.h"
#include "CString.h"
#include "ComPtr.h"
#include "vdx.h"

class VarHandler {
  public:
    static constexpr int kMaxDepth = 16;
    static constexpr wchar_t kNotAvailable[] = L"N/A";
    static constexpr wchar_t kTooDeep[] = L"#RECURSION#";

    explicit VarHandler(ActionData* context) : context_(context) {}
    VarHandler(const VarHandler&) = delete;
    VarHandler& operator=(const VarHandler&) = delete;
    virtual ~VarHandler() = default;

    CString ExpandString(const CString& text, bool doubleAmpersands);
    // The value of one token ("%Name%", percent signs included).
    CString EvaluateVariable(const CString& token);
    // The text after at most one function call of it is evaluated.
    static CString EvaluateFunction(const CString& text);

    // The first variable of the running action named exactly `name` gets `value`.
    void SetVariable(const CString& name, const CString& value);

    CString GetCardVariable(const CString& name, const CString& configuration);
    static bool SplitRegistryPath(const CString& path, HKEY* root, CString* subKey, CString* valueName);
    static CString GetRegistryValue(const CString& path);
    CString GetEnvironmentValue(const CString& name, bool doubleAmpersands);
    CString GetSerialNumber(const CString& token);
    CString ReuseSerialNumber(const CString& token);

    // The file object of a vault file id, or null.
    ComPtr<IVdxFile> GetFileObject(long fileId) const;
    ComPtr<IVdxFile> GetFileById(long fileId) const { return GetFileObject(fileId); }
    long GetCurrentFileId() const;
    long GetCurrentFolderId() const;

  private:
    CString Expand(const CString& text, bool doubleAmpersands, int depth);
    CString Evaluate(const CString& token, bool doubleAmpersands, int depth, bool* expandAgain);

    ActionData* context_;
    long cachedFileId_ = 0;
    ComPtr<IVdxFile> cachedFile_;
    ComPtr<IVdxCardEnumerator> cachedEnumerator_;
};
