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

class RecordingPage : public CSetupPage {
  public:
    RecordingPage(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
    ~RecordingPage() override { m_log.push_back(m_name); }

  private:
    std::vector<std::string>& m_log;
    const char* m_name;
};

// Gives every page of the object a page that records its own destruction.
void FillPages(CVelmora& addIn, std::vector<std::string>& log) {
    struct Slot {
        std::unique_ptr<CSetupPage> CVelmora::*page;
        const char* name;
    };
    const Slot slots[] = {
        {&CVelmora::m_menuCommandPage, "menu command"},
        {&CVelmora::m_detailsPage, "details"},
        {&CVelmora::m_filesPage, "files"},
        {&CVelmora::m_marginsPage, "margins"},
        {&CVelmora::m_paperSizePage, "paper size"},
        {&CVelmora::m_printerPage, "printer"},
        {&CVelmora::m_outputFileDetailsPage, "output file details"},
        {&CVelmora::m_fileCardPage, "file card"},
        {&CVelmora::m_conversionSettingsPage, "conversion settings"},
        {&CVelmora::m_scriptPage, "script"},
    };
    for (const Slot& slot : slots) (addIn.*slot.page) = std::make_unique<RecordingPage>(log, slot.name);
}

const std::vector<std::string> kDestructionOrder = {
    "script",  "conversion settings", "file card", "output file details",
    "printer", "paper size",          "margins",   "files",
    "details", "menu command"};

CComObject<CVelmora>* NewAddInObject() {
    CComObject<CVelmora>* addIn = nullptr;
    HRESULT hr = CComObject<CVelmora>::CreateInstance(&addIn);
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
    return addIn;
}

TEST(AddInPages, StartEmptyAndAreDestroyedInTheirOrder) {
    CComObject<CVelmora>* addIn = NewAddInObject();
    ASSERT_NE(nullptr, addIn);
    addIn->AddRef();
    EXPECT_EQ(0, addIn->m_taskType);
    EXPECT_FALSE(addIn->m_scriptPage || addIn->m_conversionSettingsPage || addIn->m_fileCardPage ||
                 addIn->m_outputFileDetailsPage || addIn->m_detailsPage || addIn->m_printerPage ||
                 addIn->m_paperSizePage || addIn->m_marginsPage || addIn->m_filesPage ||
                 addIn->m_menuCommandPage);

    std::vector<std::string> log;
    FillPages(*addIn, log);
    addIn->DestroySetupPages();
    EXPECT_EQ(kDestructionOrder, log);
    EXPECT_FALSE(addIn->m_scriptPage || addIn->m_menuCommandPage || addIn->m_detailsPage);

    log.clear();
    addIn->DestroySetupPages();
    EXPECT_TRUE(log.empty()) << "pages destroyed twice";
    addIn->Release();
}

TEST(AddInPages, TheLastReleaseDestroysThePagesInTheSameOrder) {
    CComObject<CVelmora>* addIn = NewAddInObject();
    ASSERT_NE(nullptr, addIn);
    addIn->AddRef();
    std::vector<std::string> log;
    FillPages(*addIn, log);
    addIn->Release();
    EXPECT_EQ(kDestructionOrder, log);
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
