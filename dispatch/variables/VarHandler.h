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
// they are: never searched for references and never parsed for a function call, though a call
// that the administrator wrote around one takes it as its argument. Only the static texts that
// the administrator typed into the action's variables are expanded again, their calls included,
// up to kMaxDepth levels; a reference beyond that, or back to a text that is being expanded,
// reads kTooDeep.
#pragma once
#include <windows.h>

#include <span>
#include <vector>

#include "ActionData.h"
#include "CString.h"
#include "ComPtr.h"
#include "ExpandedText.h"
#include "Variable.h"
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
    // The same expansion with each character's origin, for callers that must know what came in
    // with a value (a path or a command line built from the text).
    ExpandedText ExpandWithOrigins(const CString& text, bool doubleAmpersands) {
        return Expand(text, doubleAmpersands, 0);
    }
    // The value of one token ("%Name%", percent signs included).
    CString EvaluateVariable(const CString& token);
    // The text, all of it the administrator's, after at most one function call of it is evaluated.
    static CString EvaluateFunction(const CString& text);

    // Whether the name is one of the predefined names, letter case aside: the variables editor
    // refuses such names although the expansion compares them exactly.
    static bool IsPredefinedNameNoCase(const CString& name);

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
    // "N/A" for a value the vault failed to hand over; the run context counts it.
    CString VaultFailed();
    struct Source {
        unsigned type;
        const wchar_t* name;
        CString (VarHandler::*read)() const;
    };
    // The predefined names with their types, in the order in which a token is compared.
    static std::span<const Source> Sources();

    // The call is found, split and named by the administrator's characters only.
    static ExpandedText EvaluateFunction(const ExpandedText& text);
    ExpandedText Expand(const CString& text, bool doubleAmpersands, int depth);
    // The text that replaces one token in an expansion at `depth`.
    ExpandedText Insertion(const CString& token, bool doubleAmpersands, int depth);
    // The value of a token. *staticText names the variable when the value is its static text,
    // which the caller expands again; it stays null for every other value.
    CString Evaluate(const CString& token, int depth, const Variable** staticText);
    CString VariableValue(const Variable& variable, const CString& name, int depth,
                          const Variable** staticText);
    // The value of a source of its own: picked by the variable type, or by the predefined name
    // for VarTypeNone (a token that no typed variable claims). False when neither names one.
    bool SourceValue(unsigned type, const CString& name, CString* value);
    // Expands a text of the administrator's that belongs to `owner` one level deeper; false for
    // a level beyond kMaxDepth and for a variable that is already being expanded (a loop).
    bool ExpandNested(const Variable* owner, const CString& text, bool doubleAmpersands, int depth,
                      ExpandedText* expanded);
    CString EnvironmentValue(const Variable* owner, const CString& name, bool doubleAmpersands,
                             int depth);

    CString FileRevision() const;
    CString FileVersion() const;
    CString FileWorkflowState() const;
    CString FileCreator() const;
    CString FileCreationTime() const;
    CString FileModificationTime() const;
    CString FolderValue(long folderId, bool wantPath) const;
    CString CurrentFolderPath() const;
    CString CurrentFolderName() const;
    CString DirOfSelectedFile() const;
    CString CurrentConfig() const;
    CString RootFolderPath() const;
    CString VaultName() const;
    CString LoggedInUserName() const;
    CString PathToSelectedFile() const;
    CString SelectedFileName() const;

    ActionData* context_;
    long cachedFileId_ = 0;
    ComPtr<IVdxFile> cachedFile_;
    ComPtr<IVdxCardEnumerator> cachedEnumerator_;
    // The variables whose texts are being expanded, outermost first.
    std::vector<const Variable*> expanding_;
};
