// The add-in object and the application object linked into the test program: what the client
// cannot see from outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "VelmoraAddIn.h"
#include "VelmoraApp.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace velmoratest {
namespace {

CComObject<CVelmora>* NewAddInObject() {
    CComObject<CVelmora>* addIn = nullptr;
    HRESULT hr = CComObject<CVelmora>::CreateInstance(&addIn);
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
    return addIn;
}

TEST(AddInPages, StartEmpty) {
    CComObject<CVelmora>* addIn = NewAddInObject();
    ASSERT_NE(nullptr, addIn);
    addIn->AddRef();
    EXPECT_EQ(0, addIn->m_taskType);
    EXPECT_FALSE(addIn->m_scriptPage || addIn->m_conversionSettingsPage || addIn->m_fileCardPage ||
                 addIn->m_outputFileDetailsPage || addIn->m_detailsPage || addIn->m_printerPage ||
                 addIn->m_paperSizePage || addIn->m_marginsPage || addIn->m_filesPage ||
                 addIn->m_menuCommandPage);

    // Destroying the pages of an object that has none does nothing; the pages' order of
    // destruction is tested with the real pages (the setup hooks' tests).
    addIn->DestroySetupPages();
    EXPECT_FALSE(addIn->m_scriptPage || addIn->m_menuCommandPage || addIn->m_detailsPage);
    addIn->Release();
}

TEST(Application, TheDllEntryGivesTheApplicationTheModuleHandle) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    ASSERT_TRUE(DllMain(module, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(module, GetAddInInstance());
    EXPECT_EQ(module, AfxGetResourceHandle());
    EXPECT_EQ(static_cast<CWinApp*>(&theApp), AfxGetApp());
    EXPECT_TRUE(DllMain(module, DLL_PROCESS_DETACH, nullptr));
}

TEST(Application, ManagedStateIsCurrentForTheScopeOnly) {
    AFX_MODULE_STATE other = {nullptr, reinterpret_cast<HINSTANCE>(0x1000),
                              reinterpret_cast<HINSTANCE>(0x2000)};
    {
        AFX_MANAGE_STATE(&other);
        EXPECT_EQ(reinterpret_cast<HINSTANCE>(0x2000), AfxGetResourceHandle());
        EXPECT_EQ(nullptr, AfxGetApp());
        {
            AFX_MANAGE_STATE(AfxGetStaticModuleState());
            EXPECT_EQ(static_cast<CWinApp*>(&theApp), AfxGetApp());
        }
        EXPECT_EQ(&other, AfxGetModuleState());
    }
    EXPECT_EQ(AfxGetStaticModuleState(), AfxGetModuleState());
}

}  // namespace
}  // namespace velmoratest
