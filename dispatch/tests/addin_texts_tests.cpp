// The add-in's texts through the maker's string-file library: Dispatch.dll loads Lexicore from the
// installed client's folder and takes its texts from the client's string files; a copy of the
// DLL started without an install folder keeps the English defaults and still works.
#include "ChangedStringFile.h"
#include "LoopCommands.h"
#include "MessageBoxes.h"
#include "addin_fixture.h"

namespace addintest {
namespace {

using standin::ChangedStringFile;
using dispatchtest::MessageBoxes;
using standin::VaultModel;

constexpr wchar_t kClientKey[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise";
constexpr wchar_t kDefaultMismatch[] = L"Mismatch error.\n There are 0 start blocks and 1 end blocks in this action.";
constexpr wchar_t kChangedMismatch[] = L"Blocks do not pair: 0 starts, 1 ends.";
constexpr wchar_t kChangedMismatchFormat[] = L"Blocks do not pair: %d starts, %d ends.";

std::wstring ClientValue(const wchar_t* name, REGSAM view) {
    wchar_t text[MAX_PATH] = {};
    DWORD size = sizeof(text);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kClientKey, name, RRF_RT_REG_SZ | view, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return std::wstring();
    return text;
}

void SetClientValue(const wchar_t* name, const std::wstring& text, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClientKey, 0, KEY_SET_VALUE | view, &key) != ERROR_SUCCESS) return;
    if (text.empty())
        RegDeleteValueW(key, name);
    else
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The client's install folder removed from both views for the life of the object.
class NoInstallFolder {
  public:
    NoInstallFolder() {
        for (int i = 0; i < 2; ++i) {
            saved_[i] = ClientValue(L"Location", kViews[i]);
            SetClientValue(L"Location", L"", kViews[i]);
        }
    }
    ~NoInstallFolder() {
        for (int i = 0; i < 2; ++i) SetClientValue(L"Location", saved_[i], kViews[i]);
    }
    NoInstallFolder(const NoInstallFolder&) = delete;
    NoInstallFolder& operator=(const NoInstallFolder&) = delete;

  private:
    static constexpr REGSAM kViews[2] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
    std::wstring saved_[2];
};

// A copy of Dispatch.dll under another name: a module of its own, started afresh.
class DispatchCopy {
  public:
    explicit DispatchCopy(const std::wstring& folder) : path_(folder + L"\\DispatchCopy.dll") {
        if (CopyFileW(DispatchPath().c_str(), path_.c_str(), FALSE)) module_ = LoadLibraryW(path_.c_str());
    }
    ~DispatchCopy() {
        if (module_) FreeLibrary(module_);
        DeleteFileW(path_.c_str());
    }
    DispatchCopy(const DispatchCopy&) = delete;
    DispatchCopy& operator=(const DispatchCopy&) = delete;

    HMODULE module() const { return module_; }
    HRESULT CreateAddIn(IVdxAddIn5** addIn) const {
        using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
        auto get = reinterpret_cast<GetClassObject>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
        if (!get) return HRESULT_FROM_WIN32(GetLastError());
        ComPtr<IClassFactory> factory;
        HRESULT hr = get(CLSID_OmvarAddIn, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (FAILED(hr)) return hr;
        return factory->CreateInstance(nullptr, __uuidof(IVdxAddIn5), reinterpret_cast<void**>(addIn));
    }

  private:
    std::wstring path_;
    HMODULE module_ = nullptr;
};

std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

class AddInTexts : public AddInTest {
  protected:
    void SetUp() override {
        AddInTest::SetUp();
        const long parts = Model().AddFolder(VaultModel::kRootFolderId, L"Parts");
        bracket_ = Model().AddFile(parts, L"Bracket.prt");
        ASSERT_TRUE(bracket_);
        // A menu action whose document blocks do not pair up: its run shows the mismatch warning.
        auto action = NewAction(102, Action::ActivationMenuCommand, L"Tools\\Unpaired");
        action->Commands().push_back(std::make_unique<CmdEndAllDocuments>(action.get()));
        Seed(std::move(action));
    }

    // The text of the one message box that running the action shows.
    std::wstring MismatchWarning() {
        MessageBoxes boxes;
        Item file{bracket_, 0, Model().File(bracket_)->folderId, FilePath(bracket_)};
        HRESULT hr = Handle(HookMenuCommand, {file}, 102, Model().File(bracket_)->folderId);
        EXPECT_EQ(S_OK, hr) << std::hex << hr;
        EXPECT_EQ(1u, boxes.Boxes().size()) << Narrow(boxes.Summary());
        return boxes.Boxes().empty() ? std::wstring() : boxes.Boxes()[0].text;
    }

    long bracket_ = 0;
};

TEST_F(AddInTexts, ComeFromTheClientsStringFileThroughLexicoreOfTheInstallFolder) {
    EXPECT_EQ(Narrow(kDefaultMismatch), Narrow(MismatchWarning())) << "the English file has no text 157";

    ChangedStringFile changed(L"Omvar");
    ASSERT_TRUE(changed.Change(L"TS", 157, kChangedMismatchFormat))
        << "cannot change " << Narrow(changed.Path());
    EXPECT_EQ(Narrow(kChangedMismatch), Narrow(MismatchWarning()));

    HMODULE lexicore = GetModuleHandleW(L"Lexicore.dll");
    ASSERT_NE(nullptr, lexicore) << "Lexicore is not loaded";
    const std::wstring expected = ClientValue(L"Location", KEY_WOW64_64KEY) + L"Lexicore.dll";
    EXPECT_EQ(0, _wcsicmp(expected.c_str(), ModulePath(lexicore).c_str()))
        << "loaded from " << Narrow(ModulePath(lexicore));
}

TEST_F(AddInTexts, KeepTheirEnglishDefaultsWithoutAnInstallFolder) {
    // Lexicore may be loaded in this process already and the string file says otherwise: only a
    // module that never calls the library shows the default.
    ChangedStringFile changed(L"Omvar");
    ASSERT_TRUE(changed.Change(L"TS", 157, kChangedMismatchFormat))
        << "cannot change " << Narrow(changed.Path());
    NoInstallFolder noInstallFolder;
    DispatchCopy copy(root_.path());
    ASSERT_NE(nullptr, copy.module()) << "the copy does not load: " << GetLastError();
    // The copy's object goes before the copy, whatever ends the test.
    struct Restore {
        ComPtr<IVdxAddIn5>& addIn;
        ComPtr<IVdxAddIn5> original;
        ~Restore() { addIn = original; }
    } restore{addIn_, addIn_};
    HRESULT hr = copy.CreateAddIn(&addIn_);
    ASSERT_EQ(S_OK, hr) << "the copy's add-in: " << std::hex << hr;

    Description description;
    hr = Describe(&description.info);
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(Narrow(kDefaultMismatch), Narrow(MismatchWarning()));
}

}  // namespace
}  // namespace addintest
