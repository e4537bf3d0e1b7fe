// The generated type library must carry the IDL's library id and version (widl once wrote the
// last byte of the id wrong), and describe the interfaces so that they marshal across processes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "FernCadPtr.h"

namespace {

using TypeLibPtr = _com_ptr_t<_com_IIID<ITypeLib, &IID_ITypeLib>>;
using TypeInfoPtr = _com_ptr_t<_com_IIID<ITypeInfo, &IID_ITypeInfo>>;

// Takes the path from the program file, not the current directory, so the tests can be started
// from anywhere.
std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    // The loop below cuts the path after its last backslash and keeps that backslash: "C:\t\a.exe"
    // becomes "C:\t\". If the call fails, n is 0 and the bare name is returned.
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    while (n > 0 && path[n - 1] != L'\\') --n;
    return std::wstring(path, n) + name;
}

struct TypeLibrary : ::testing::Test {
    TypeLibPtr lib;
    void SetUp() override {
        // REGKIND_NONE loads the library without registering it, so the test leaves the machine's
        // registration alone.
        HRESULT hr = LoadTypeLibEx(BesideThisProgram(L"ferncad.tlb").c_str(), REGKIND_NONE, &lib);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use lib
        // without a check.
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
    }
};

TEST_F(TypeLibrary, CarriesTheLibraryIdAndVersionOfTheIdl) {
    TLIBATTR* attr = nullptr;
    HRESULT hr = lib->GetLibAttr(&attr);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    // A GUID in braces takes 38 characters and a terminator, which fits.
    wchar_t text[40] = {};
    StringFromGUID2(attr->guid, text, 40);
    EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_FernCad)) << "library id " << text;
    EXPECT_EQ(ferncad::kLibraryMajor, attr->wMajorVerNum);
    EXPECT_EQ(ferncad::kLibraryMinor, attr->wMinorVerNum);
    // The attributes belong to the library and must be handed back through it; the checks above
    // are EXPECTs, so this line is reached even when they fail.
    lib->ReleaseTLibAttr(attr);
}

// The universal marshaler needs dual, automation-compatible interfaces; events are dispinterfaces.
TEST_F(TypeLibrary, DescribesEveryInterfaceForMarshalling) {
    // A dual interface is described as TKIND_DISPATCH, just like a pure dispinterface, so only the
    // coclass at the end expects another kind.
    struct Case {
        const wchar_t* name;
        GUID id;
        TYPEKIND kind;
    } cases[] = {
        {L"IFernCad", IID_IFernCad, TKIND_DISPATCH},
        {L"IFernDocument", IID_IFernDocument, TKIND_DISPATCH},
        {L"IFernModelView", IID_IFernModelView, TKIND_DISPATCH},
        {L"IFernFrame", IID_IFernFrame, TKIND_DISPATCH},
        {L"IFernFeature", IID_IFernFeature, TKIND_DISPATCH},
        {L"IFernDrawingView", IID_IFernDrawingView, TKIND_DISPATCH},
        {L"IFernTextItem", IID_IFernTextItem, TKIND_DISPATCH},
        {L"DFernCadEvents", DIID_DFernCadEvents, TKIND_DISPATCH},
        {L"DPartEvents", DIID_DPartEvents, TKIND_DISPATCH},
        {L"DAssemblyEvents", DIID_DAssemblyEvents, TKIND_DISPATCH},
        {L"DDrawingEvents", DIID_DDrawingEvents, TKIND_DISPATCH},
        {L"DViewEvents", DIID_DViewEvents, TKIND_DISPATCH},
        {L"FernCadApplication", CLSID_FernCadApplication, TKIND_COCLASS},
    };
    for (const auto& c : cases) {
        TypeInfoPtr info;
        HRESULT hr = lib->GetTypeInfoOfGuid(c.id, &info);
        // Names the type in its message, because the loop stops at the first one missing: the null
        // info could not be used below.
        ASSERT_EQ(S_OK, hr) << "type " << c.name << " hr " << std::hex << hr;
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
        EXPECT_EQ(c.kind, attr->typekind) << c.name;
        info->ReleaseTypeAttr(attr);
    }
}

// The controller's sinks map events by these numbers.
TEST_F(TypeLibrary, EventsCarryTheirDispatchIds) {
    // The ids are looked up per interface since the same event name may have different numbers:
    // SaveAsNotify is 76 for parts and 94 for assemblies.
    struct Case {
        GUID events;
        const wchar_t* name;
        DISPID id;
    } cases[] = {
        {DIID_DFernCadEvents, L"DocumentOpened", ferncad::kDocumentOpened},
        {DIID_DFernCadEvents, L"ActiveDocumentChanged", ferncad::kActiveDocumentChanged},
        {DIID_DFernCadEvents, L"DocumentLoaded", ferncad::kDocumentLoaded},
        {DIID_DPartEvents, L"DestroyNotify", ferncad::kDestroyNotify},
        {DIID_DPartEvents, L"SaveNotify", ferncad::kSaveNotify},
        {DIID_DPartEvents, L"SaveAsNotify", ferncad::kPartSaveAsNotify},
        {DIID_DPartEvents, L"ExportDxfDwgNotify", ferncad::kPartExportDxfDwg},
        {DIID_DAssemblyEvents, L"DestroyNotify", ferncad::kDestroyNotify},
        {DIID_DAssemblyEvents, L"SaveNotify", ferncad::kSaveNotify},
        {DIID_DAssemblyEvents, L"SaveAsNotify", ferncad::kAssemblySaveAsNotify},
        {DIID_DAssemblyEvents, L"ExportDxfDwgNotify", ferncad::kAssemblyExportDxfDwg},
        {DIID_DDrawingEvents, L"DestroyNotify", ferncad::kDestroyNotify},
        {DIID_DDrawingEvents, L"SaveNotify", ferncad::kSaveNotify},
        {DIID_DDrawingEvents, L"ExportDxfDwgNotify", ferncad::kDrawingExportDxfDwg},
        {DIID_DViewEvents, L"PrintNotify", ferncad::kPrintNotify},
    };
    for (const auto& c : cases) {
        TypeInfoPtr info;
        ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(c.events, &info));
        // GetIDsOfNames takes non-const strings but only reads them, hence the cast.
        LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
        // DISPID_UNKNOWN is -1, which no case expects, so a name that is not found cannot pass by
        // chance.
        DISPID id = DISPID_UNKNOWN;
        HRESULT hr = info->GetIDsOfNames(names, 1, &id);
        // Not fatal, so one run reports every event whose number is wrong.
        EXPECT_EQ(S_OK, hr) << c.name << " hr " << std::hex << hr;
        EXPECT_EQ(c.id, id) << c.name;
    }
}

}  // namespace
