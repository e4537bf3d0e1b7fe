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

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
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
    ExpandedText ExpandWithOrigins(const CString& text, bool doubleAmpersands);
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
    // The predefined names with their types.
    static std::span<const Source> Sources();
    // The predefined name that a token's name is, or null.
    static const Source* PredefinedSource(std::wstring_view name);

    // The call is found, split and named by the administrator's characters only.
    static ExpandedText EvaluateFunction(ExpandedText text);
    // Evaluates the call of the text that an expansion appended from `first` on.
    static void EvaluateFunctionFrom(int first, ExpandedText* out);
    // Appends the expansion of `text` at `depth` to *out; whether what it appended holds a "(" of
    // the administrator's (a call for the level above).
    bool Expand(const CString& text, bool doubleAmpersands, int depth, ExpandedText* out);
    // Appends the value of the token of `name` at the level whose tokens begin at replaced_[level];
    // *seen has a bit set for the keys of the names that level replaced. Returns as Expand does.
    bool Replace(std::wstring_view name, bool doubleAmpersands, int depth, std::size_t level,
                 std::uint64_t* seen, ExpandedText* out);
    // Appends the text that replaces the token of `name` in an expansion at `depth`. Returns as
    // Expand does.
    bool Insert(std::wstring_view name, bool doubleAmpersands, int depth, ExpandedText* out);
    // The value of a name that no variable of the action claims: a predefined name's, a serial
    // number or else the card variable's.
    CString NamedValue(std::wstring_view name);
    // The first of the action's variables of exactly that name, unless it is of VarTypeNone: such
    // a variable hides the later ones and leaves the name to the predefined names and the card.
    const Variable* ActionVariable(std::wstring_view name) const;
    // The value of a variable of the action by its type; a static text as it is.
    CString VariableValue(const Variable& variable, int depth);
    // The value of the predefined source of a variable type; false for a type that has none.
    bool SourceValue(unsigned type, CString* value);
    // Appends the expansion of a text of the administrator's that belongs to `owner`, one level
    // deeper, and sets *call as Expand returns; false, with nothing appended, for a level beyond
    // kMaxDepth and for a variable that is already being expanded (a loop).
    bool ExpandNested(const Variable* owner, const CString& text, bool doubleAmpersands, int depth,
                      ExpandedText* expanded, bool* call = nullptr);
    CString EnvironmentValue(const Variable* owner, const CString& name, bool doubleAmpersands, int depth);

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
    // The variables whose texts are being expanded, innermost first: each level of the expansion
    // links its own on its stack.
    struct Level {
        const Variable* owner;
        const Level* outer;
    };
    const Level* expanding_ = nullptr;
    // The tokens that the levels of the expansion in progress replaced so far, innermost level
    // last. The first kInHandler live in the handler itself: a text has a few tokens, and room
    // from the heap would cost more than they do.
    struct Replaced {
        std::uint64_t key;  // NameKey of the name
        const wchar_t* name;
        int nameLength;
        int start;  // of the value in the text being expanded
        int length;
    };
    class ReplacedTokens {
      public:
        std::size_t Size() const { return size_; }
        const Replaced& operator[](std::size_t index) const {
            return index < kInHandler ? first_[index] : more_[index - kInHandler];
        }
        void Push(std::uint64_t key, std::wstring_view name, int start, int length) {
            Replaced& token = size_ < kInHandler ? first_[size_] : more_.emplace_back();
            token = {key, name.data(), static_cast<int>(name.size()), start, length};
            ++size_;
        }
        // Forgets the tokens from `size` on.
        void Resize(std::size_t size) {
            size_ = size;
            if (more_.size() > size - std::min(size, kInHandler))
                more_.resize(size - std::min(size, kInHandler));
        }

      private:
        static constexpr std::size_t kInHandler = 32;
        std::array<Replaced, kInHandler> first_;
        std::vector<Replaced> more_;
        std::size_t size_ = 0;
    };
    ReplacedTokens replaced_;
};
