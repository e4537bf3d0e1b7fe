// FERNCAD.EXE as the task's macros see it: every member reached late-bound by name, as a macro
// engine calls it, with Long variables passed by reference for the out arguments.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "StandInProcess.h"

namespace ferncad::test {

namespace {

// The buffer needs 11 characters at most: "0x", eight digits and the terminating zero. The cast is
// there because %lX takes an unsigned long while an HRESULT is signed, so E_FAIL prints as
// 0x80004005.
std::string Hex(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// A Long variable passed by reference (VT_BYREF | VT_I4), as a macro passes one.
_variant_t ByRef(long& value) {
    // The variant only borrows the address of `value`. Clearing a VT_BYREF variant frees nothing,
    // and a copy of it still points to the same variable, so the callee's write lands in the
    // caller's long. That variable must outlive the call.
    _variant_t reference;
    reference.vt = VT_BYREF | VT_I4;
    reference.plVal = &value;
    return reference;
}

// Calls `name` of `object` by IDispatch alone; `args` in the order the member declares them.
_variant_t Late(IDispatch* object, const wchar_t* name, std::vector<_variant_t> args = {},
                WORD kind = DISPATCH_METHOD | DISPATCH_PROPERTYGET) {
    _variant_t result;
    // Failures here are non-fatal, so a missing object or an unknown name is reported and the test
    // goes on with an Empty result. Callers that need the value must check its type, as Object,
    // Text and Elements do.
    if (!object) {
        ADD_FAILURE() << "no object for " << Narrow(name);
        return result;
    }
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
        ADD_FAILURE() << "GetIDsOfNames(" << Narrow(name) << "): " << Hex(hr);
        return result;
    }
    // DISPPARAMS wants the arguments last first. For OpenDoc, element 0 is the reference to
    // `warnings` and element 5 is the path. The entries are plain VARIANT copies that own nothing:
    // their strings and arrays still belong to `args`, which therefore has to live until Invoke
    // returns.
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(*it);
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // A property put has to name its new value with DISPID_PROPERTYPUT. The value is element 0 of
    // the array, so one named argument covers it.
    if (kind == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    EXCEPINFO exception{};
    UINT badArgument = 0;
    // With the default `kind` both flags are passed, so reading a property such as Visible and
    // calling a method such as OpenDoc take the same path. A put has no result, hence the null
    // pointer.
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params,
                        kind == DISPATCH_PROPERTYPUT ? nullptr : &result, &exception, &badArgument);
    // `badArgument` is an index into the reversed array, so 0 means the last declared argument. It
    // only has a meaning for errors that concern one argument, such as a type mismatch. Only S_OK
    // passes; S_FALSE would be reported as well.
    EXPECT_EQ(S_OK, hr) << Narrow(name) << ": " << Hex(hr) << ", argument " << badArgument;
    return result;
}

// The put must itself return S_OK, since Late checks it. A property that refuses a value quietly
// therefore shows up only when it is read back, which is how the printer test notices it.
void Put(IDispatch* object, const wchar_t* name, const _variant_t& value) {
    Late(object, name, {value}, DISPATCH_PROPERTYPUT);
}

// A variant of another type is a failure and gives a null pointer. A VT_DISPATCH variant that
// holds null passes the type check and also gives null, so tests assert the pointer itself where
// they depend on it.
DispatchPtr Object(const _variant_t& value) {
    EXPECT_EQ(VT_DISPATCH, value.vt) << "a variant of type " << value.vt;
    return value.vt == VT_DISPATCH ? DispatchPtr(value.pdispVal) : DispatchPtr();
}

// A null BSTR counts as an empty string, as COM has it. Any other variant type is reported and
// also yields an empty string, so a wrong type cannot crash the comparison that follows.
std::wstring Text(const _variant_t& value) {
    EXPECT_EQ(VT_BSTR, value.vt) << "a variant of type " << value.vt;
    return value.vt == VT_BSTR && value.bstrVal ? std::wstring(value.bstrVal) : std::wstring();
}

// The elements of a VT_ARRAY | VT_VARIANT result; none (and a failure) for anything else but Empty.
std::vector<_variant_t> Elements(const _variant_t& value) {
    // The members answer Empty where a document has nothing of the kind, for example Components of
    // a part. That becomes an empty vector without a failure; tests that must tell Empty from an
    // empty array look at `vt` instead.
    std::vector<_variant_t> elements;
    if (value.vt == VT_EMPTY) return elements;
    EXPECT_EQ(VT_ARRAY | VT_VARIANT, value.vt) << "a variant of type " << value.vt;
    // The expectation above does not stop the function, so this check keeps it from reading
    // `parray` of a variant that holds no array.
    if (value.vt != (VT_ARRAY | VT_VARIANT)) return elements;
    // The loop takes a one-dimensional array whose lower bound is 0, which is also how TextArray
    // and NumberArray build theirs. SafeArrayGetElement copies each element, so the vector stays
    // valid after `value` is gone.
    for (LONG i = 0; i < static_cast<LONG>(value.parray->rgsabound[0].cElements); ++i) {
        _variant_t element;
        EXPECT_EQ(S_OK, SafeArrayGetElement(value.parray, &i, &element));
        elements.push_back(element);
    }
    return elements;
}

std::vector<std::wstring> Texts(const _variant_t& value) {
    std::vector<std::wstring> texts;
    for (const auto& element : Elements(value)) texts.push_back(Text(element));
    return texts;
}

// Array("a", "b") as a macro builds it.
_variant_t TextArray(const std::vector<std::wstring>& texts) {
    _variant_t array;
    // The type is set right after the array exists, and from then on the _variant_t owns the array
    // and destroys it. SafeArrayPutElement stores a copy, so the loop's own variant may be cleared
    // after each round.
    array.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
    array.vt = VT_ARRAY | VT_VARIANT;
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        _variant_t text(texts[static_cast<size_t>(i)].c_str());
        SafeArrayPutElement(array.parray, &i, &text);
    }
    return array;
}

_variant_t NumberArray(const std::vector<long>& numbers) {
    _variant_t array;
    array.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(numbers.size()));
    array.vt = VT_ARRAY | VT_VARIANT;
    for (LONG i = 0; i < static_cast<LONG>(numbers.size()); ++i) {
        // VT_I4 is named because a `long` given to _variant_t is a VT_I4 by default but can also
        // stand for other types. The elements are variants holding Longs, not a plain array of
        // Longs.
        _variant_t number(numbers[static_cast<size_t>(i)], VT_I4);
        SafeArrayPutElement(array.parray, &i, &number);
    }
    return array;
}

// A typed null object: the type is VT_DISPATCH and the pointer is null, which differs from Empty.
// The cast picks the IDispatch constructor; a bare nullptr would fit several of them.
_variant_t Nothing() { return _variant_t(static_cast<IDispatch*>(nullptr)); }

// The search text may span several lines. Joining them with \n in one call also checks that they
// follow each other directly and in that order. Without a leading \n a match may start in the
// middle of a line.
bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

using Names = std::vector<std::wstring>;

// Every test gets a new fixture, and with it a fresh folder, fresh knobs and a process of its own.
// Preferences, open documents and error messages of one test therefore cannot reach the next.
class Automation : public ::testing::Test {
  protected:
    // Registration runs once, before the first test of the suite. RunToEnd returns ~0u when the
    // program does not end, so a hang fails this check just like a bad exit code.
    static void SetUpTestSuite() {
        ASSERT_EQ(0u, RunToEnd(L"\"" + BesideTests(L"FERNCAD.EXE") + L"\" /regserver"))
            << "FERNCAD.EXE /regserver";
    }
    static void TearDownTestSuite() { RunToEnd(L"\"" + BesideTests(L"FERNCAD.EXE") + L"\" /unregserver"); }

    void SetUp() override {
        folder.Write(L"Bracket.fcpart",
                     "type: part\nconfigurations: Default, Large\nflat-patterns: Flat-Pattern1, Flat-Pattern2\n"
                     "3d-views: Detail, Exploded\n");
        // Frame has one ordinary and one virtual component, which gives the two entries that the
        // member test expects from Components.
        folder.Write(L"Frame.fcassembly",
                     "type: assembly\ncomponents: Bracket.fcpart\nvirtual-components: Inner^Frame.fcpart\n");
        folder.Write(L"Inner^Frame.fcpart", "type: part\n");
        // Only Sheet2 has a paper line. Sheet1 and Sheet3 are left without one so that the default
        // paper can be tested too.
        folder.Write(L"Plan.fcdrawing",
                     "type: drawing\nsheets: Sheet1, Sheet2, Sheet3\nsheet-paper: Sheet2, 8, 0.297, 0.42\n");
        folder.Write(L"Old.fcdrawing", "type: drawing\nole-objects: yes\n");
        folder.Write(L"Future.fcpart", "type: part\nversion: 33.0\n");
        folder.Write(L"Imported.step", "type: part\nconfigurations: Default\n");
        folder.Write(L"Flat.igs", "type: drawing\n");
        folder.Write(L"Theme.xml", "theme\n");
        // Exports go to this folder, which has to exist beforehand: publishing into a folder that
        // does not exist is one of the refusals tested.
        CreateDirectoryW(folder.File(L"out").c_str(), nullptr);
    }

    // The process is kept in the fixture so that it ends with the test even when an assertion
    // stops it early. Knobs a test needs are set before this call. The result is null when the
    // application did not appear in time, so each test asserts it first.
    DispatchPtr Start() {
        process = StartStandIn(L"/B");
        EXPECT_TRUE(process.Started()) << "error " << GetLastError();
        IFernCadPtr application = WaitForApplication(process.Id());
        EXPECT_TRUE(application) << "no Fernhold_PID_" << process.Id() << " in the running-object table";
        // Only the IDispatch side is handed out, so the tests can reach members by name alone.
        return DispatchPtr(application.GetInterfacePtr());
    }

    // OpenDoc as the templates call it: silent and read-only, the stored configuration.
    DispatchPtr Open(IDispatch* application, const wchar_t* name, long type, long* errorsOut = nullptr) {
        // Both start at -1, a value no case expects. An expected 0 thus proves that the call wrote
        // it through the reference.
        long errors = -1, warnings = -1;
        _variant_t document = Late(application, L"OpenDoc",
                                   {_variant_t(folder.File(name).c_str()), _variant_t(type, VT_I4),
                                    _variant_t(3L, VT_I4), _variant_t(L""), ByRef(errors), ByRef(warnings)});
        if (errorsOut) *errorsOut = errors;
        // A refused document may come back as Empty or as a null object; both become a null
        // pointer without a failure, since some tests expect the refusal.
        return document.vt == VT_DISPATCH ? DispatchPtr(document.pdispVal) : DispatchPtr();
    }

    std::wstring Out(const wchar_t* name) const { return folder.File(std::wstring(L"out\\") + name); }

    // The order of these members matters. `knobs` takes `folder` in its initializer, and
    // destruction runs backwards: the process is ended first, then the knob key goes, then the
    // folder with the files the process was using.
    TempFolder folder;
    Knobs knobs{folder};
    Process process;
};

TEST_F(Automation, OffersEveryMemberOfTheMacrosByName) {
    DispatchPtr application = Start();
    ASSERT_TRUE(application);
    DispatchPtr part = Open(application, L"Bracket.fcpart", kPart);
    DispatchPtr assembly = Open(application, L"Frame.fcassembly", kAssembly);
    ASSERT_TRUE(part && assembly);
    // The two features are Flat-Pattern1 and Flat-Pattern2 from Bracket. The counts are asserted
    // before the table below indexes into both vectors.
    std::vector<_variant_t> features = Elements(Late(part, L"FlatPatternFeatures"));
    std::vector<_variant_t> components = Elements(Late(assembly, L"Components", {_variant_t(true)}));
    ASSERT_EQ(2u, features.size());
    ASSERT_EQ(2u, components.size());
    // Each row pairs a live object with the names the macros use on it. They are only looked up,
    // not called, so members with side effects such as Close can be listed without disturbing the
    // rows after them.
    const struct {
        const char* role;
        DispatchPtr object;
        Names names;
    } roles[] = {
        {"application", application,
         {L"Visible", L"RevisionNumber", L"Frame", L"OpenDoc", L"LoadFile", L"GetPreferenceSwitch",
          L"SetPreferenceSwitch", L"GetPreferenceNumber", L"SetPreferenceNumber", L"GetPreferenceDouble",
          L"SetPreferenceDouble", L"GetPreferenceText", L"SetPreferenceText", L"NewPdfExportData",
          L"New3DPdfData", L"ClearErrorMessages", L"ErrorMessages"}},
        {"frame", Object(Late(application, L"Frame")), {L"KeepInvisible", L"WindowHandle"}},
        {"document", part,
         {L"DocumentType", L"PathName", L"Extension", L"Activate", L"Close", L"ConfigurationNames",
          L"ActiveConfigurationName", L"ShowConfiguration", L"SheetNames", L"CurrentSheetName", L"ActivateSheet",
          L"SheetProperties", L"ThreeDViewNames", L"Components", L"ClearSelection", L"FlatPatternFeatures",
          L"Printer", L"PageSetup"}},
        {"extension", Object(Late(part, L"Extension")),
         {L"SaveAs", L"Publish3DPdf", L"PublishAp242", L"ExportFlatPattern", L"PrintOut"}},
        {"feature", Object(features[0]), {L"Name", L"Select"}},
        {"component", Object(components[0]), {L"IsVirtual", L"PathName"}},
        {"PDF export data", Object(Late(application, L"NewPdfExportData")), {L"SetSheets"}},
        {"3D PDF data", Object(Late(application, L"New3DPdfData")),
         {L"ViewAfterSaving", L"ThemePath", L"StandardViews", L"MoreViews"}},
        {"page setup", Object(Late(part, L"PageSetup")),
         {L"UsePrinterMargins", L"TopMargin", L"BottomMargin", L"LeftMargin", L"RightMargin", L"HeaderLeft",
          L"HeaderCenter", L"HeaderRight", L"FooterLeft", L"FooterCenter", L"FooterRight",
          L"UseDocumentSettings", L"PaperSize", L"Orientation", L"ScaleToFit", L"Scale"}},
    };
    for (const auto& role : roles) {
        // A fatal check, because the name lookup below would otherwise go through a null pointer.
        ASSERT_TRUE(role.object) << role.role;
        for (const auto& name : role.names) {
            DISPID id = DISPID_UNKNOWN;
            LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
            HRESULT hr = role.object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
            EXPECT_EQ(S_OK, hr) << role.role << "." << Narrow(name) << ": " << Hex(hr);
        }
    }

    EXPECT_EQ(L"32.3", Text(Late(application, L"RevisionNumber")));
    EXPECT_EQ(L"Flat-Pattern1", Text(Late(Object(features[0]), L"Name")));
    // The virtual component comes after the ordinary one, and its path is a file in the same
    // folder as the assembly.
    EXPECT_EQ(_variant_t(false), Late(Object(components[0]), L"IsVirtual"));
    EXPECT_EQ(_variant_t(true), Late(Object(components[1]), L"IsVirtual"));
    EXPECT_EQ(folder.File(L"Inner^Frame.fcpart"), Text(Late(Object(components[1]), L"PathName")));
}

TEST_F(Automation, AFrameKeptInvisibleStaysHiddenWhenTheApplicationIsShown) {
    DispatchPtr application = Start();
    ASSERT_TRUE(application);
    // The application is shown first, so the false read further down must come from KeepInvisible
    // and not from a window that was never visible.
    Put(application, L"Visible", _variant_t(true));
    EXPECT_EQ(_variant_t(true), Late(application, L"Visible"));
    DispatchPtr frame = Object(Late(application, L"Frame"));
    Put(frame, L"KeepInvisible", _variant_t(true));
    EXPECT_EQ(_variant_t(false), Late(application, L"Visible"));
    // This put succeeds as a call but must not change anything: KeepInvisible outranks Visible for
    // as long as it is set.
    Put(application, L"Visible", _variant_t(true));
    EXPECT_EQ(_variant_t(false), Late(application, L"Visible")) << "kept invisible";
    EXPECT_EQ(_variant_t(true), Late(frame, L"KeepInvisible"));
}

TEST_F(Automation, OpensNativeAndImportsForeignDocumentsOrSaysWhyNot) {
    DispatchPtr application = Start();
    ASSERT_TRUE(application);
    // A file opens only as the type it holds: Bracket opens as a part, but as an assembly it gives
    // the generic error. A missing file and a file of a later version have codes of their own, so
    // a macro can tell the three apart.
    const struct {
        const wchar_t* file;
        long type;
        bool opens;
        long errors;
    } cases[] = {
        {L"Bracket.fcpart", kPart, true, 0},
        {L"Plan.fcdrawing", kDrawing, true, 0},
        {L"Bracket.fcpart", kAssembly, false, kOpenErrorGeneric},
        {L"Missing.fcpart", kPart, false, kOpenErrorNotFound},
        {L"Future.fcpart", kPart, false, kOpenErrorFutureVersion},
    };
    for (const auto& c : cases) {
        // A new -1 for each case keeps the code of the previous case from passing for this one.
        long errors = -1;
        DispatchPtr document = Open(application, c.file, c.type, &errors);
        EXPECT_EQ(c.opens, static_cast<bool>(document)) << Narrow(c.file) << " as " << c.type;
        EXPECT_EQ(c.errors, errors) << Narrow(c.file) << " as " << c.type;
        if (document) {
            EXPECT_EQ(_variant_t(c.type, VT_I4), Late(document, L"DocumentType"));
        }
    }

    long errors = -1;
    DispatchPtr imported = Object(
        Late(application, L"LoadFile", {_variant_t(folder.File(L"Imported.step").c_str()), ByRef(errors)}));
    ASSERT_TRUE(imported);
    EXPECT_EQ(0, errors);
    EXPECT_EQ(_variant_t(kPart, VT_I4), Late(imported, L"DocumentType"));
    EXPECT_EQ(L"", Text(Late(imported, L"PathName"))) << "an import has no file of its own";
    // `errors` was just checked to be 0, so the generic error found below can only come from this
    // second call.
    _variant_t refused = Late(application, L"LoadFile", {_variant_t(folder.File(L"Flat.igs").c_str()), ByRef(errors)});
    // Object is not used here because it would report an Empty result as a failure, and both forms
    // of "no document" are accepted.
    EXPECT_TRUE(refused.vt == VT_EMPTY || (refused.vt == VT_DISPATCH && !refused.pdispVal)) << refused.vt;
    EXPECT_EQ(kOpenErrorGeneric, errors) << "a drawing cannot be imported";
}

TEST_F(Automation, WalksConfigurationsSheetsAndViewsByName) {
    DispatchPtr application = Start();
    ASSERT_TRUE(application);
    DispatchPtr part = Open(application, L"Bracket.fcpart", kPart);
    DispatchPtr drawing = Open(application, L"Plan.fcdrawing", kDrawing);
    ASSERT_TRUE(part && drawing);

    EXPECT_EQ((Names{L"Default", L"Large"}), Texts(Late(part, L"ConfigurationNames")));
    EXPECT_EQ(_variant_t(true), Late(part, L"ShowConfiguration", {_variant_t(L"Large")}));
    // An unknown configuration answers false and leaves the active one alone: after Large and then
    // the refused Small, the active name is still Large.
    EXPECT_EQ(_variant_t(false), Late(part, L"ShowConfiguration", {_variant_t(L"Small")}));
    EXPECT_EQ(L"Large", Text(Late(part, L"ActiveConfigurationName")));
    EXPECT_EQ((Names{L"Detail", L"Exploded"}), Texts(Late(part, L"ThreeDViewNames")));
    // A part has no sheets and no components, and the answer must be Empty, not an array without
    // elements. Texts would hide that difference, so the type is compared directly.
    EXPECT_EQ(VT_EMPTY, Late(part, L"SheetNames").vt);
    EXPECT_EQ(VT_EMPTY, Late(part, L"Components", {_variant_t(true)}).vt);

    EXPECT_EQ((Names{L"Sheet1", L"Sheet2", L"Sheet3"}), Texts(Late(drawing, L"SheetNames")));
    EXPECT_EQ(VT_EMPTY, Late(drawing, L"ConfigurationNames").vt);
    EXPECT_EQ(VT_EMPTY, Late(drawing, L"ThreeDViewNames").vt);
    EXPECT_EQ(_variant_t(true), Late(drawing, L"ActivateSheet", {_variant_t(L"Sheet2")}));
    EXPECT_EQ(L"Sheet2", Text(Late(drawing, L"CurrentSheetName")));
    // The three values are the paper number as a Long and two sizes as doubles, taken from the
    // line "Sheet2, 8, 0.297, 0.42". Comparing _variant_t values compares the type as well, so an
    // 8 that came as a double would fail.
    std::vector<_variant_t> paper = Elements(Late(drawing, L"SheetProperties", {_variant_t(L"Sheet2")}));
    ASSERT_EQ(3u, paper.size());
    EXPECT_EQ(_variant_t(8L, VT_I4), paper[0]);
    EXPECT_EQ(_variant_t(0.297), paper[1]);
    EXPECT_EQ(_variant_t(0.42), paper[2]);
    EXPECT_EQ(_variant_t(6L, VT_I4), Elements(Late(drawing, L"SheetProperties", {_variant_t(L"Sheet1")}))[0])
        << "an A4 by default";
    EXPECT_EQ(VT_EMPTY, Late(drawing, L"SheetProperties", {_variant_t(L"Sheet9")}).vt);
}

TEST_F(Automation, KeepsPreferencesOfEveryKindForTheProcess) {
    DispatchPtr application = Start();
    ASSERT_TRUE(application);
    // `unset` is what a number that was never set must return, in the same type as `value`: a Long
    // 0 for numbers, a double 0.0 for doubles. Comparing variants would not let one pass for the
    // other.
    const struct {
        const wchar_t* set;
        const wchar_t* get;
        long number;
        _variant_t value, unset;
    } cases[] = {
        {L"SetPreferenceSwitch", L"GetPreferenceSwitch", 1001, _variant_t(true), _variant_t(false)},
        {L"SetPreferenceNumber", L"GetPreferenceNumber", 1901, _variant_t(7L, VT_I4), _variant_t(0L, VT_I4)},
        {L"SetPreferenceDouble", L"GetPreferenceDouble", 1906, _variant_t(0.25), _variant_t(0.0)},
        {L"SetPreferenceText", L"GetPreferenceText", 1912, _variant_t(L"C:\\Maps\\a.map"), _variant_t(L"")},
    };
    for (const auto& c : cases) {
        // Adding 50 gives 1051, 1951, 1956 and 1962, none of which this test sets, so the defaults
        // are read without touching the numbers under test.
        EXPECT_EQ(c.unset, Late(application, c.get, {_variant_t(c.number + 50, VT_I4)})) << Narrow(c.get);
        Late(application, c.set, {_variant_t(c.number, VT_I4), c.value});
        EXPECT_EQ(c.value, Late(application, c.get, {_variant_t(c.number, VT_I4)})) << Narrow(c.get);
    }
}

TEST_F(Automation, SaveAsTellsWhetherTheFormatFitsTheDocument) {
    DispatchPtr application = Start();
    ASSERT_TRUE(application);
    // The format follows from the extension of the output name. A part cannot become a .vdrw, nor
    // a drawing an .stl. The drawing with OLE objects is refused as PDF with an error and a
    // warning together, yet saves as DXF with neither.
    const struct {
        const wchar_t* document;
        long type;
        const wchar_t* output;
        bool saved;
        long errors, warnings;
    } cases[] = {
        {L"Bracket.fcpart", kPart, L"Bracket.step", true, 0, 0},
        {L"Frame.fcassembly", kAssembly, L"Frame.vasm", true, 0, 0},
        {L"Plan.fcdrawing", kDrawing, L"Plan.pdf", true, 0, 0},
        {L"Bracket.fcpart", kPart, L"Bracket.vdrw", false, kSaveErrorWrongExtension, 0},
        {L"Plan.fcdrawing", kDrawing, L"Plan.stl", false, kSaveErrorWrongExtension, 0},
        {L"Old.fcdrawing", kDrawing, L"Old.pdf", false, kSaveErrorOptionsNotSupported,
         kSaveWarningMissingOleObjects},
        {L"Old.fcdrawing", kDrawing, L"Old.dxf", true, 0, 0},
    };
    for (const auto& c : cases) {
        // Documents recur in the table and are not closed in between, so opening one that is
        // already open has to give a usable document again.
        DispatchPtr extension = Object(Late(Open(application, c.document, c.type), L"Extension"));
        long errors = -1, warnings = -1;
        _variant_t saved = Late(extension, L"SaveAs",
                                {_variant_t(Out(c.output).c_str()), _variant_t(0L, VT_I4), _variant_t(1L, VT_I4),
                                 Nothing(), ByRef(errors), ByRef(warnings)});
        const std::string label = Narrow(c.document) + " as " + Narrow(c.output);
        EXPECT_EQ(_variant_t(c.saved), saved) << label;
        EXPECT_EQ(c.errors, errors) << label;
        EXPECT_EQ(c.warnings, warnings) << label;
        // The answer and the disk must agree: a refused save leaves no file behind under the
        // requested name.
        EXPECT_EQ(c.saved, FileExists(Out(c.output))) << label;
    }
}

TEST_F(Automation, AnExportRecordsTheSheetsOptionsAndPreferencesOfItsFormat) {
    DispatchPtr application = Start();
    ASSERT_TRUE(application);
    auto setNumber = [&](long n, long value) {
        Late(application, L"SetPreferenceNumber", {_variant_t(n, VT_I4), _variant_t(value, VT_I4)});
    };
    // All preferences are set before the first export, because each export records the values in
    // force at that moment. The checks below then show which numbers belong to which format.
    Late(application, L"SetPreferenceSwitch", {_variant_t(1001L, VT_I4), _variant_t(true)});
    setNumber(1901, 5);
    setNumber(1908, 2);
    Late(application, L"SetPreferenceDouble", {_variant_t(1906L, VT_I4), _variant_t(0.5)});
    // This value holds a line break between two paths. The output file has one line per entry, so
    // the break must come out there as a backslash and an n.
    Late(application, L"SetPreferenceText", {_variant_t(1912L, VT_I4), _variant_t(L"C:\\M\\a.map\nC:\\M\\b.map")});
    setNumber(1301, 214);

    DispatchPtr drawing = Open(application, L"Plan.fcdrawing", kDrawing);
    DispatchPtr drawingExtension = Object(Late(drawing, L"Extension"));
    DispatchPtr data = Object(Late(application, L"NewPdfExportData"));
    // The sheets are given as Sheet3, Sheet1 on purpose. The file must list them as Sheet1,
    // Sheet3, in the drawing's order and without Sheet2.
    Late(data, L"SetSheets", {TextArray({L"Sheet3", L"Sheet1"})});
    long errors = -1, warnings = -1;
    // Option 3 is passed here and must return as "options: 3" in the PDF. `errors` and `warnings`
    // are shared by all calls of this lambda and are not checked; the returned value tells
    // success.
    auto saveAs = [&](IDispatch* extension, const wchar_t* output, const _variant_t& exportData) {
        return Late(extension, L"SaveAs",
                    {_variant_t(Out(output).c_str()), _variant_t(0L, VT_I4), _variant_t(3L, VT_I4), exportData,
                     ByRef(errors), ByRef(warnings)});
    };
    EXPECT_EQ(_variant_t(true), saveAs(drawingExtension, L"Plan.pdf", _variant_t(data.GetInterfacePtr())));
    EXPECT_EQ(_variant_t(true), saveAs(drawingExtension, L"Plan.dxf", Nothing()));
    DispatchPtr part = Open(application, L"Bracket.fcpart", kPart);
    // Exports of a part follow the active configuration, which is why the STEP file below must say
    // Large and not Default.
    Late(part, L"ShowConfiguration", {_variant_t(L"Large")});
    DispatchPtr partExtension = Object(Late(part, L"Extension"));
    EXPECT_EQ(_variant_t(true), saveAs(partExtension, L"Bracket.step", Nothing()));
    EXPECT_EQ(_variant_t(0L, VT_I4), Late(partExtension, L"PublishAp242", {_variant_t(Out(L"Bracket.stp").c_str())}));

    const std::string pdf = ReadFileText(Out(L"Plan.pdf"));
    EXPECT_TRUE(Has(pdf, "format: PDF\nsheets: Sheet1, Sheet3\nversion: 0\noptions: 3\n")) << pdf;
    // 1001 was switched on above, while 1002 was never set and must still appear with its default.
    // The numbers that belong to DXF must be absent from the PDF.
    EXPECT_TRUE(Has(pdf, "preference-1001: on\npreference-1002: off\n")) << pdf;
    EXPECT_FALSE(Has(pdf, "preference-1901")) << pdf;
    const std::string dxf = ReadFileText(Out(L"Plan.dxf"));
    // Without export data the drawing goes out with all three sheets, even though the PDF before
    // it was limited to two.
    EXPECT_TRUE(Has(dxf, "sheets: Sheet1, Sheet2, Sheet3\n")) << dxf;
    EXPECT_TRUE(Has(dxf, "preference-1901: 5\n")) << dxf;
    EXPECT_TRUE(Has(dxf, "preference-1906: 0.5\n")) << dxf;
    EXPECT_TRUE(Has(dxf, "preference-1912: C:\\M\\a.map\\nC:\\M\\b.map\n")) << dxf;
    const std::string step = ReadFileText(Out(L"Bracket.step"));
    EXPECT_TRUE(Has(step, "configuration: Large\nformat: STEP\n")) << step;
    // 1201 was not set and appears as 0, followed directly by 1301 with the 214 given above.
    EXPECT_TRUE(Has(step, "preference-1201: 0\npreference-1301: 214\n")) << step;
    const std::string ap242 = ReadFileText(Out(L"Bracket.stp"));
    // PublishAp242 takes no options from the caller: the protocol line comes from the method
    // itself and not from preference 1301, which still holds 214.
    EXPECT_TRUE(Has(ap242, "format: STP\nstep-protocol: 242\n")) << ap242;
}

TEST_F(Automation, Publish3DPdfAnswersWithItsStatus) {
    DispatchPtr application = Start();
    ASSERT_TRUE(application);
    DispatchPtr part = Open(application, L"Bracket.fcpart", kPart);
    DispatchPtr drawing = Open(application, L"Plan.fcdrawing", kDrawing);
    ASSERT_TRUE(part && drawing);
    // StandardViews has ten places. A view is put in as its own number at the place of that
    // number, front as 1 in the first and top as 3 in the third, and 0 leaves a place out.
    const long front = 1, top = 3;
    // The failing rows differ in what is wrong: a folder that is missing, a theme file that is
    // missing, ten zeros with a view name the part lacks, and a drawing in place of a part. Each
    // has its own status.
    const struct {
        const char* label;
        DispatchPtr document;
        std::wstring path, theme;
        std::vector<long> standard;
        Names more;
        long status;
    } cases[] = {
        {"standard views", part, Out(L"Views.pdf"), folder.File(L"Theme.xml"), {front, 0, top, 0, 0, 0, 0, 0, 0, 0},
         {}, kPublishOk},
        {"3D views, built-in theme", part, Out(L"More.pdf"), L"", {}, {L"Exploded"}, kPublishOk},
        {"missing folder", part, folder.File(L"none\\X.pdf"), L"", {front}, {}, kPublishInvalidPath},
        {"missing theme", part, Out(L"Theme.pdf"), folder.File(L"none.xml"), {front}, {}, kPublishInvalidTheme},
        {"no view", part, Out(L"Nothing.pdf"), L"", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {L"Unknown"},
         kPublishNothingToPublish},
        {"a drawing", drawing, Out(L"Plan3D.pdf"), L"", {front}, {}, kPublishError},
    };
    for (const auto& c : cases) {
        DispatchPtr data = Object(Late(application, L"New3DPdfData"));
        Put(data, L"ViewAfterSaving", _variant_t(false));
        Put(data, L"ThemePath", _variant_t(c.theme.c_str()));
        // An empty list is not put at all, so the data object keeps its initial state. That
        // differs from the "no view" row, which puts ten zeros.
        if (!c.standard.empty()) Put(data, L"StandardViews", NumberArray(c.standard));
        if (!c.more.empty()) Put(data, L"MoreViews", TextArray(c.more));
        DispatchPtr extension = Object(Late(c.document, L"Extension"));
        _variant_t status =
            Late(extension, L"Publish3DPdf", {_variant_t(c.path.c_str()), _variant_t(data.GetInterfacePtr())});
        EXPECT_EQ(_variant_t(c.status, VT_I4), status) << c.label;
        // Only a publish that answers kPublishOk may leave a file, so a status that reports
        // failure after writing would be caught here.
        EXPECT_EQ(c.status == kPublishOk, FileExists(c.path)) << c.label;
    }
    const std::string views = ReadFileText(Out(L"Views.pdf"));
    EXPECT_TRUE(Has(views, "3d-pdf-views: front, top\n3d-pdf-view-after-saving: no\n")) << views;
    EXPECT_TRUE(Has(ReadFileText(Out(L"More.pdf")), "3d-pdf-views: Exploded\n"));
}

TEST_F(Automation, EverySaveIsAnnouncedBeforeItsFileExists) {
    DispatchPtr application = Start();
    ASSERT_TRUE(application);
    DispatchPtr part = Open(application, L"Bracket.fcpart", kPart);
    ASSERT_TRUE(part);
    // The sink keeps a reference to this vector, so the vector is declared first and is destroyed
    // after the test's pointer to the sink.
    std::vector<Event> events;
    auto sink = MakeSink("part", DIID_DPartEvents, events);
    ASSERT_EQ(S_OK, sink->Advise(part));
    DispatchPtr extension = Object(Late(part, L"Extension"));
    long errors = -1, warnings = -1;
    Late(extension, L"SaveAs",
         {_variant_t(Out(L"A.step").c_str()), _variant_t(0L, VT_I4), _variant_t(1L, VT_I4), Nothing(), ByRef(errors),
          ByRef(warnings)});
    Late(extension, L"SaveAs",
         {_variant_t(Out(L"D.dxf").c_str()), _variant_t(0L, VT_I4), _variant_t(1L, VT_I4), Nothing(),
          ByRef(errors), ByRef(warnings)});
    Late(extension, L"PublishAp242", {_variant_t(Out(L"B.stp").c_str())});
    DispatchPtr data = Object(Late(application, L"New3DPdfData"));
    Put(data, L"StandardViews", NumberArray({1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Late(extension, L"Publish3DPdf", {_variant_t(Out(L"C.pdf").c_str()), _variant_t(data.GetInterfacePtr())});

    // With no flat pattern selected the export must return false and raise no event. The list
    // checked below therefore holds only one pair for F.dxf, which belongs to the second attempt.
    EXPECT_EQ(_variant_t(false), Late(extension, L"ExportFlatPattern",
                                      {_variant_t(Out(L"F.dxf").c_str()), _variant_t(5L, VT_I4), _variant_t(false),
                                       NumberArray(std::vector<long>(12, 0))}))
        << "nothing selected";
    // ClearSelection gives a known start. Each Select then passes true, and both patterns end up
    // exported, so the second selection must add to the first instead of replacing it.
    Late(part, L"ClearSelection");
    for (const auto& feature : Elements(Late(part, L"FlatPatternFeatures")))
        Late(Object(feature), L"Select", {_variant_t(true)});
    EXPECT_EQ(_variant_t(true), Late(extension, L"ExportFlatPattern",
                                     {_variant_t(Out(L"F.dxf").c_str()), _variant_t(5L, VT_I4), _variant_t(false),
                                      NumberArray(std::vector<long>(12, 0))}));
    // The selection is not made again, so it has to survive the export before. The third argument
    // is now true, which puts the patterns into the one file G.dxf, while false gave one file for
    // each pattern.
    EXPECT_EQ(_variant_t(true), Late(extension, L"ExportFlatPattern",
                                     {_variant_t(Out(L"G.dxf").c_str()), _variant_t(5L, VT_I4),
                                      _variant_t(true), NumberArray(std::vector<long>(12, 0))}));
    Late(part, L"Close");

    std::vector<std::string> seen;
    // Each event becomes its id and the bare file name, because the temporary folder differs from
    // run to run. A file that was already there would add " existed" and break the comparison.
    for (const auto& e : events) {
        seen.push_back(std::to_string(e.id) + " " + Narrow(FileNameOf(e.firstArgument)) +
                       (e.fileExisted ? " existed" : ""));
    }
    // Every save raises 76 once, and the DXF files raise 26 after it. F.dxf is announced once
    // under the requested name although two files are written. The last entry is the event of
    // Close, which has no name, hence "2 " with its trailing space.
    EXPECT_EQ((std::vector<std::string>{"76 A.step", "76 D.dxf", "26 D.dxf", "76 B.stp", "76 C.pdf",
                                        "76 F.dxf", "26 F.dxf", "76 G.dxf", "26 G.dxf", "2 "}),
              seen);
    EXPECT_TRUE(FileExists(Out(L"D.dxf")));
    EXPECT_TRUE(FileExists(Out(L"G.dxf")));
    // With separate files, the pattern's name and " - " are put in front of the requested file
    // name.
    EXPECT_TRUE(FileExists(Out(L"Flat-Pattern1 - F.dxf")));
    const std::string second = ReadFileText(Out(L"Flat-Pattern2 - F.dxf"));
    EXPECT_TRUE(Has(second, "flat-pattern: Flat-Pattern2\n")) << second;
    EXPECT_TRUE(Has(second, "flat-pattern-options: 5\nflat-pattern-one-file: no\n")) << second;
    // The test still holds pointers to the part and its extension here. Close must take the
    // document out of the application's list regardless of such references.
    _variant_t first = Late(application, L"FirstDocument");
    EXPECT_TRUE(first.vt == VT_EMPTY || (first.vt == VT_DISPATCH && !first.pdispVal))
        << "closed, no document is left; got a variant of type " << first.vt;
}

TEST_F(Automation, PrintsToKnownPrintersOnlyAndRecordsThePageSetup) {
    // The knobs are written before the process starts, so they are in place whenever it reads
    // them. The first printer of the list is the one a document begins with, as the first check of
    // Printer shows.
    knobs.Set(L"Printers", std::wstring(L"Fernhold PDF;Plotter A0"));
    knobs.Set(L"PrintFolder", folder.File(L"out"));
    DispatchPtr application = Start();
    ASSERT_TRUE(application);
    DispatchPtr drawing = Open(application, L"Plan.fcdrawing", kDrawing);
    ASSERT_TRUE(drawing);
    std::vector<Event> events;
    // Print events come from a view and not from the document, so the sink is attached to the
    // drawing's first model view.
    DispatchPtr view = Object(Late(drawing, L"FirstModelView"));
    auto sink = MakeSink("view", DIID_DViewEvents, events);
    ASSERT_EQ(S_OK, sink->Advise(view));

    EXPECT_EQ(L"Fernhold PDF", Text(Late(drawing, L"Printer")));
    // The refusal is silent: Put still expects S_OK, and only reading the property back shows that
    // the old printer stayed.
    Put(drawing, L"Printer", _variant_t(L"Nowhere"));
    EXPECT_EQ(L"Fernhold PDF", Text(Late(drawing, L"Printer"))) << "an unknown printer is refused";
    Put(drawing, L"Printer", _variant_t(L"Plotter A0"));
    EXPECT_EQ(L"Plotter A0", Text(Late(drawing, L"Printer")));

    DispatchPtr page = Object(Late(drawing, L"PageSetup"));
    // The values go to the page setup object and are not passed to PrintOut. They have to stay
    // with the document for the print record below to contain them.
    Put(page, L"UsePrinterMargins", _variant_t(false));
    for (const wchar_t* margin : {L"TopMargin", L"BottomMargin", L"LeftMargin", L"RightMargin"})
        Put(page, margin, _variant_t(0.01));
    Put(page, L"HeaderCenter", _variant_t(L"Plan"));
    Put(page, L"FooterRight", _variant_t(L"Page 1"));
    Put(page, L"UseDocumentSettings", _variant_t(true));
    Put(page, L"PaperSize", _variant_t(8L, VT_I4));
    Put(page, L"Orientation", _variant_t(2L, VT_I4));
    // Scaling to fit is turned off together with setting a fixed scale, so that the 50 is the
    // scale in force.
    Put(page, L"ScaleToFit", _variant_t(false));
    Put(page, L"Scale", _variant_t(50L, VT_I4));
    EXPECT_EQ(_variant_t(0.01), Late(page, L"TopMargin"));

    DispatchPtr extension = Object(Late(drawing, L"Extension"));
    // Messages left by earlier calls are dropped first, so the Empty answer after printing says
    // something about PrintOut alone.
    Late(application, L"ClearErrorMessages");
    // The arguments are sheet 2, three copies and the printer. The record shows them as
    // "printed-sheets: Sheet2" and "copies: 3".
    Late(extension, L"PrintOut", {_variant_t(2L, VT_I4), _variant_t(3L, VT_I4), _variant_t(L"Plotter A0")});
    EXPECT_EQ(VT_EMPTY, Late(application, L"ErrorMessages").vt);
    // The record lands in the folder of the PrintFolder knob under the document's file name with
    // ".print.txt" added.
    const std::wstring record = Out(L"Plan.fcdrawing.print.txt");
    const std::string printed = ReadFileText(record);
    // One search text covers the whole block, so order and completeness are checked together.
    // Empty header and footer parts keep their separators: only the centre is set in the header,
    // which gives " | Plan | " after the colon.
    EXPECT_TRUE(Has(printed, "printer: Plotter A0\nview: Front\ncopies: 3\nprinted-sheets: Sheet2\n"
                             "use-printer-margins: no\nmargins: 0.01, 0.01, 0.01, 0.01\nheader:  | Plan | \n"
                             "footer:  |  | Page 1\nuse-document-settings: yes\npaper-size: 8\norientation: 2\n"
                             "scale-to-fit: no\nscale: 50\n"))
        << printed;
    // Three copies are still one print job and raise one event, whose first argument is the
    // printer's name.
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kPrintNotify, events[0].id);
    EXPECT_EQ(L"Plotter A0", events[0].firstArgument);

    // The record of the first print has to go, or the check that the refused print wrote nothing
    // would find the old file.
    DeleteFileW(record.c_str());
    // An unknown printer does not make the call fail, as Late still expects S_OK. The macro learns
    // of it only from ErrorMessages, which must hold exactly one entry.
    Late(extension, L"PrintOut", {_variant_t(0L, VT_I4), _variant_t(1L, VT_I4), _variant_t(L"Nowhere")});
    EXPECT_EQ(1u, Texts(Late(application, L"ErrorMessages")).size()) << "the refusal is an error message";
    EXPECT_FALSE(FileExists(record));
    EXPECT_EQ(1u, events.size()) << "nothing printed";
    Late(application, L"ClearErrorMessages");
    EXPECT_EQ(VT_EMPTY, Late(application, L"ErrorMessages").vt);
    EXPECT_TRUE(knobs.RecordHas("printed " + Narrow(folder.File(L"Plan.fcdrawing"))));
}

}  // namespace

}  // namespace ferncad::test
