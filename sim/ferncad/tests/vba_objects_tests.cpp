// The macro engine against objects: a hand-made IDispatch, Wine's scripting runtime, files and
// the shell functions, and through RunMacroFile with its outcomes and record lines.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>

#include "RunLog.h"
#include "Win32.h"
#include "directives/MacroEngine.h"
#include "vba/Interpreter.h"
#include "vba/Parser.h"

namespace {

using ferncad::vba::RuntimeError;

// An object with a Long out argument (Open), a property (Name), a method that fails with error
// info (Fail) and one that returns an array of itself (Children).
class FakeObject : public IDispatch {
  public:
    std::wstring name = L"first";
    // Open and writes to Name add a line here in call order; reads of Name, Fail and Children
    // leave no trace.
    std::vector<std::wstring> calls;

    // The pointer is handed out without AddRef, which is harmless only because the counts below
    // are constants. Asking for another interface, such as an enumerator, fails and clears the out
    // pointer as COM requires.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The test owns the object on its stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // A constant above zero means that no number of releases can end the object's life; that is
    // left to the scope that declared it.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Reporting no type information leaves callers with lookup by name through GetIDsOfNames.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Only the first name is looked up, so named arguments are not supported. It is lowered first
    // because macro code may spell a member in any case.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        // The keys must be lower case to be found, and the ids must agree with the ones Invoke
        // tests for.
        static const std::map<std::wstring, DISPID> known = {{L"open", 1}, {L"name", 2}, {L"fail", 3}, {L"children", 4}};
        std::wstring lower = names[0];
        for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
        auto found = known.find(lower);
        // The macro sees this result as error 438, which the Explode row checks.
        if (found == known.end()) return DISP_E_UNKNOWNNAME;
        *ids = found->second;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT*) override {
        if (id == 1) {  // Open(path, errors out) As Boolean
            // IDispatch passes arguments in reverse, so index 0 is the last one, the out argument,
            // and index 1 is the path. Requiring a by-reference Long proves that the engine passed
            // the variable itself and not a copy of its value.
            if (params->cArgs != 2 || V_VT(&params->rgvarg[0]) != (VT_BYREF | VT_I4)) return DISP_E_TYPEMISMATCH;
            calls.push_back(L"Open " + std::wstring(V_BSTR(&params->rgvarg[1])));
            *V_I4REF(&params->rgvarg[0]) = 256;
            V_VT(result) = VT_BOOL;
            V_BOOL(result) = VARIANT_FALSE;
            return S_OK;
        }
        // Reading and writing Name share id 2, so the write must be tested first; otherwise it
        // would be answered as a read and the value lost.
        if (id == 2 && (flags & DISPATCH_PROPERTYPUT)) {
            // COM marks the new value of a property write as a named argument with this special
            // id, and the check holds the engine to that convention.
            if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
            _variant_t value;
            // Conversion to a string lets a macro assign a number: Name = 12 is stored as "12".
            if (FAILED(VariantChangeType(&value, &params->rgvarg[0], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
            name = V_BSTR(&value);
            calls.push_back(L"Name = " + name);
            return S_OK;
        }
        if (id == 2) {
            V_VT(result) = VT_BSTR;
            // The caller receives this string and has to free it, so it must be a fresh allocation
            // and not a pointer into name.
            V_BSTR(result) = SysAllocString(name.c_str());
            return S_OK;
        }
        if (id == 3) {
            // E_FAIL is 0x80004005, which read as a signed 32-bit number is the -2147467259 that
            // the macro finds in Err.Number. The description reaches it only because the return
            // value says that exception details were filled in.
            exception->scode = E_FAIL;
            exception->bstrDescription = SysAllocString(L"the document is locked");
            return DISP_E_EXCEPTION;
        }
        if (id == 4) {
            SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
            for (LONG i = 0; i < 2; ++i) {
                // The variant adds a reference and releases it when it goes out of scope, while
                // SafeArrayPutElement stores a copy with a reference of its own.
                _variant_t item(static_cast<IDispatch*>(this));
                SafeArrayPutElement(array, &i, &item);
            }
            V_VT(result) = VT_ARRAY | VT_VARIANT;
            // Ownership of the array passes to the caller with the result, so it is not destroyed
            // here.
            V_ARRAY(result) = array;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

std::wstring RunWith(IDispatch* application, const std::wstring& body) {
    std::wstring text = L"Option Explicit\nFunction f()\n" + body + L"\nEnd Function\n";
    try {
        auto module = ferncad::vba::Compile(text);
        ferncad::vba::Interpreter interpreter(*module, application);
        return ferncad::vba::ToText(interpreter.Call(L"f"));
    } catch (const ferncad::vba::CompileError& e) {
        return L"compile error " + std::to_wstring(e.line) + L": " + e.reason;
    } catch (const RuntimeError& e) {
        return L"error " + std::to_wstring(e.number) + L": " + e.description;
    }
}

// Declare it before anything that uses COM: locals are destroyed in reverse order, so COM then
// shuts down last.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// Only builds a path and creates nothing. The process id keeps test processes running at the same
// time apart, and some callers append a suffix to get a file name beside the folder instead of
// inside it.
std::wstring TempFolder() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"vba_tests_" + std::to_wstring(GetCurrentProcessId());
}

std::string ReadAll(const std::wstring& path) {
    // Sharing for writing lets the file be read while something else still has it open for
    // writing.
    ferncad::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    // At most 65536 bytes are returned, unconverted, so tests can compare exact ANSI bytes. A file
    // that cannot be opened or read gives an empty string, the same as an empty file.
    std::string text(65536, '\0');
    DWORD read = 0;
    if (!file || !ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) return "";
    text.resize(read);
    return text;
}

void WriteAll(const std::wstring& path, const std::string& text) {
    ferncad::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    // A fatal assertion needs a function returning void, and it leaves only this helper; the
    // calling test carries on.
    ASSERT_TRUE(file && WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
}

TEST(VbaObjects, CallsThroughIDispatch) {
    ComScope com;
    FakeObject app;
    // All rows share one app, so a name set by one row is still there for the next, and rows that
    // depend on it set it first. FakeObject knows no member called FernCad, so these rows also
    // show that the engine resolves Application.FernCad to the application object itself. The
    // Children row adds the length of "abcde" for each of two elements, 5 + 5 = 10.
    const struct {
        const wchar_t* body;
        const wchar_t* value;
    } cases[] = {
        {L"Dim o As Object, e As Long\nSet o = Application.FernCad\nf = o.Open(\"a.prt\", e) & \" \" & e", L"False 256"},
        {L"Dim o As Object\nSet o = Application.FernCad\no.Name = \"second\"\nf = o.Name", L"second"},
        {L"Application.FernCad.Name = 12\nf = Application.FernCad.Name", L"12"},
        {L"Dim c As Variant, n As Long\nApplication.FernCad.Name = \"abcde\"\nFor Each c In Application.FernCad.Children\nn = n + Len(c.Name)\nNext\nf = n", L"10"},
        {L"Dim o As Object\nf = o Is Nothing", L"True"},
        {L"Dim o As Object\nSet o = Application.FernCad\nf = (o Is Application.FernCad)", L"True"},
        {L"Application.FernCad.Fail", L"error -2147467259: the document is locked"},
        {L"Application.FernCad.Explode", L"error 438: Object doesn't support this property or method"},
        {L"Dim o As Object\no.Name = \"x\"", L"error 91: Object variable or With block variable not set"},
        {L"On Error Resume Next\nApplication.FernCad.Fail\nf = Err.Number & \": \" & Err.Description",
         L"-2147467259: the document is locked"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::wstring(c.value), RunWith(&app, c.body)) << c.body;
    // The calls of all rows pile up in one list, so the row that calls Open has to stay first.
    EXPECT_EQ(L"Open a.prt", app.calls.at(0));
}

TEST(VbaObjects, ScriptingDictionaryAndFileSystemObject) {
    ComScope com;
    std::wstring folder = TempFolder();
    std::wstring log = folder + L"\\sub\\task.log";
    // CompareMode 1 makes the outer keys ignore case, so Cfg, cfg and CFG are one entry; it has to
    // be set while the dictionary is still empty. The folders are created before OpenTextFile,
    // which can create a file but not its directory. Mode 8 appends, so the second opening keeps
    // the first line.
    std::wstring body =
        L"Dim d As Object, k As Variant, s As String, stream As Object, fso As Object\n"
        L"Set d = CreateObject(\"Scripting.Dictionary\")\nd.CompareMode = 1\n"
        L"d.Add \"Cfg\", CreateObject(\"Scripting.Dictionary\")\nd(\"cfg\").Add \"Part\", \"P-1\"\n"
        L"d(\"CFG\")(\"Part\") = d(\"CFG\")(\"Part\") & \"x\"\nd(\"cfg\").Add \"Rev\", \"B\"\n"
        L"For Each k In d(\"cfg\").Keys\ns = s & k & \"=\" & d(\"cfg\")(k) & \";\"\nNext\n"
        L"SHCreateDirectoryExW 0, StrPtr(\"" + folder + L"\\sub\"), 0\n"
        L"Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"
        L"Set stream = fso.OpenTextFile(\"" + log + L"\", 8, True, 0)\nstream.WriteLine \"first \" & ChrW(228)\nstream.Close\n"
        L"Set stream = fso.OpenTextFile(\"" + log + L"\", 8, True, 0)\nstream.WriteLine \"second\"\nstream.Close\n"
        L"f = s & d.Exists(\"CFG\") & d.Exists(\"other\") & PathIsRelativeW(StrPtr(\"sub\")) & PathIsRelativeW(StrPtr(\"C:\\x\"))";
    // Declare statements belong above the procedures, which is why this test assembles its own
    // module text instead of calling RunWith. The pointer parameters are LongPtr to hold what
    // StrPtr returns at either pointer size.
    std::wstring declares =
        L"Declare PtrSafe Function SHCreateDirectoryExW Lib \"shell32.dll\" (ByVal hwnd As LongPtr, ByVal pszPath As LongPtr, "
        L"ByVal psa As LongPtr) As Long\n"
        L"Declare PtrSafe Function PathIsRelativeW Lib \"shlwapi.dll\" (ByVal pszPath As LongPtr) As Long\n";
    std::wstring text = L"Option Explicit\n" + declares + L"Function f()\n" + body + L"\nEnd Function\n";
    std::wstring value;
    try {
        auto module = ferncad::vba::Compile(text);
        ferncad::vba::Interpreter interpreter(*module, nullptr);
        value = ferncad::vba::ToText(interpreter.Call(L"f"));
    } catch (const ferncad::vba::CompileError& e) {
        value = L"compile error " + std::to_wstring(e.line) + L": " + e.reason;
    } catch (const RuntimeError& e) {
        // The line is included here because the body is long and the error alone would not tell
        // which statement failed.
        value = L"error " + std::to_wstring(e.number) + L" at " + std::to_wstring(e.line) + L": " + e.description;
    }
    // The tail reads as True for the key CFG, False for other, 1 for the relative path and 0 for
    // the one with a drive.
    EXPECT_EQ(L"Part=P-1x;Rev=B;TrueFalse10", value);
    EXPECT_EQ("first \xe4\r\nsecond\r\n", ReadAll(log));
    // The order runs from the inside out, because RemoveDirectoryW removes only empty directories.
    DeleteFileW(log.c_str());
    RemoveDirectoryW((folder + L"\\sub").c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST(VbaObjects, FileStatementsAppendAnsiLines) {
    std::wstring path = TempFolder() + L"_print.log";
    // The macro appends, so a file left by an earlier run would add its lines to the expected
    // ones.
    DeleteFileW(path.c_str());
    // Closing the file frees its number, so the second FreeFile gives 1 again, and that is the
    // value f returns. The semicolon in Print joins its items without a gap, giving "two2".
    std::wstring body = L"Dim n As Integer\nn = FreeFile\nOpen \"" + path + L"\" For Append As #n\nPrint #n, \"caf\" & ChrW(233)\n"
                        L"Close #n\nn = FreeFile\nOpen \"" + path + L"\" For Append As #n\nPrint #n, \"two\"; 2\nClose #n\nf = n";
    EXPECT_EQ(L"1", RunWith(nullptr, body));
    EXPECT_EQ("caf\xe9\r\ntwo2\r\n", ReadAll(path));
    // Each RunWith call has a new interpreter, and this one has opened nothing, so number 3 is
    // unknown to it.
    EXPECT_EQ(L"error 52: Bad file name or number", RunWith(nullptr, L"Print #3, \"x\""));
    DeleteFileW(path.c_str());
}

// Only ApplicationObject matters to these macros; the other operations do nothing, and those with
// a result report 0.
class NoHost : public ferncad::macro::Host {
  public:
    long Open(const std::wstring&) override { return 0; }
    long Save(const std::wstring&) override { return 0; }
    long ExportFlatPattern(const std::wstring&, bool) override { return 0; }
    long Print(const std::wstring&, const std::wstring&) override { return 0; }
    long Close() override { return 0; }
    void ShowDialog(const std::wstring&, const std::wstring&) override {}
    void GrowWorkingSet(unsigned long) override {}
    void Crash() override {}
    void Hang() override {}
    IDispatch* ApplicationObject() override { return &app; }
    FakeObject app;
};

TEST(VbaObjects, RunMacroFileReportsEachOutcome) {
    ComScope com;
    std::wstring macro = TempFolder() + L"_macro.fhb";
    std::wstring record = TempFolder() + L"_record.log";
    DeleteFileW(record.c_str());
    ferncad::SetRecordFile(record);
    // The error is 0 when main runs to its end and differs between the three failures: a compile
    // error, a missing main and an untrapped runtime error. An error that the macro traps itself,
    // as in the last row, still counts as having run.
    const struct {
        const char* text;
        bool ran;
        long error;
        const char* recorded;
    } cases[] = {
        {"Option Explicit\nSub main()\n  Application.FernCad.Name = \"ran\"\nEnd Sub\n", true, 0, ""},
        {"Option Explicit\nSub main()\n  x = 1\nEnd Sub\n", false, 3, ": compile error at line 3: Variable not defined: x"},
        {"Option Explicit\nSub other()\nEnd Sub\n", false, 6, ": no procedure main"},
        {"Option Explicit\nSub main()\n  Dim n As Long\n  n = 1 / 0\nEnd Sub\n", false, 12,
         ": runtime error at line 4: 11 Division by zero"},
        {"Sub main()\n  On Error GoTo Failed\n  Application.FernCad.Fail\n  Exit Sub\nFailed:\nEnd Sub\n", true, 0, ""},
    };
    for (const auto& c : cases) {
        WriteAll(macro, c.text);
        // A new host for each row keeps the name and call list of one macro from reaching the
        // next.
        NoHost host;
        ferncad::macro::Outcome outcome = ferncad::macro::RunMacroFile(macro, host);
        EXPECT_EQ(c.ran, outcome.ran) << c.text;
        EXPECT_EQ(c.error, outcome.error) << c.text;
        // An empty expectation skips the check. The record is not deleted between rows, so the
        // text is searched for anywhere in it instead of compared with the whole file.
        if (*c.recorded) {
            EXPECT_NE(std::string::npos, ReadAll(record).find(c.recorded)) << ReadAll(record);
        }
    }
    ferncad::SetRecordFile(L"");
    DeleteFileW(macro.c_str());
    DeleteFileW(record.c_str());
}

}  // namespace
