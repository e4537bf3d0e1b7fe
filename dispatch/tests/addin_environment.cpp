// The world of the add-in tests: a single-threaded apartment as on the vault client's thread,
// the client installed (its type library gives the item records their record info) and
// Dispatch.dll registered with regsvr32, all for the whole program.
#include <objbase.h>

#include "ClientInstallation.h"
#include "ServerRegistration.h"
#include "addin_fixture.h"

namespace addintest {

namespace {

class AddInEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(base_.created());
        HRESULT hr =
            standin::ClientInstallation::Install(base_.path(), standin::TypeLibBesideProgram(), &client_);
        ASSERT_EQ(S_OK, hr) << "client installation: " << std::hex << hr;
        DWORD code = RunRegsvr32(L"/s");
        ASSERT_EQ(0u, code) << "regsvr32 /s exit code " << std::hex << code;
    }
    void TearDown() override {
        RunRegsvr32(L"/u /s");
        // The installation is released by hand while COM is still open; left to the member's
        // destructor, it would go only after CoUninitialize.
        client_.reset();
        CoUninitialize();
    }

  private:
    // Declared before the installation that lives in it, so the folder is destroyed after it.
    standin::TempFolder base_;
    std::unique_ptr<standin::ClientInstallation> client_;
};

// The variable exists only so that the registration runs during static initialization, before main
// starts the tests. GoogleTest owns the environment from here on, so nothing may delete it.
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new AddInEnvironment);

constexpr wchar_t kLogGetFileFromPath[] = L"IVdxVault5::GetFileFromPath";
constexpr wchar_t kProbePrefix[] = L"probe:";

}  // namespace

DWORD RunRegsvr32(const std::wstring& switches) {
    DWORD code = 0;
    const HRESULT hr = standin::RunRegsvr32(switches, DispatchPath(), &code);
    // A regsvr32 that could not be run still has to yield a nonzero code. The low 16 bits of the
    // HRESULT are added to 0x10000, so 0x80070002 becomes 0x10002 and stands apart from ordinary
    // small exit codes.
    return FAILED(hr) ? 0x10000 + HRESULT_CODE(hr) : code;
}

AdministratorSetting::AdministratorSetting(std::optional<std::wstring> name) {
    // Removing the value first makes an absent name mean "no setting", even if an earlier run left
    // one behind.
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kDispatchSettingsKey, kAdministratorValue);
    // The size is in bytes and includes the terminating null, as REG_SZ requires: "Admin" gives (5
    // + 1) * 2 = 12.
    if (name)
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, kDispatchSettingsKey, kAdministratorValue, REG_SZ, name->c_str(),
                        static_cast<DWORD>((name->size() + 1) * sizeof(wchar_t)));
}

AdministratorSetting::~AdministratorSetting() {
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kDispatchSettingsKey, kAdministratorValue);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kDispatchSettingsKey);
}

// Some tests call this again midway to get a fresh vault and add-in. They replace registrations_
// first, because the command manager is built over whatever state it holds at that moment.
void AddInTest::SetUp() {
    ASSERT_TRUE(root_.created());
    client_ = std::make_unique<standin::StandIn>(root_.path());
    ASSERT_EQ(S_OK, client_->CreateVault(&vault_));
    ASSERT_EQ(S_OK, client_->CreateCmdMgr(registrations_, &cmdMgr_));
    HRESULT hr = CreateAddIn();
    ASSERT_EQ(S_OK, hr) << "CoCreateInstance: " << std::hex << hr;
}

void AddInTestWithFiles::SetUp() {
    AddInTest::SetUp();
    if (HasFatalFailure()) return;
    const long root = standin::VaultModel::kRootFolderId;
    parts_ = Model().AddFolder(root, L"Parts");
    other_ = Model().AddFolder(root, L"Other");
    bracket_ = Model().AddFile(parts_, L"Bracket.prt");
    keep_ = Model().AddFile(parts_, L"Keep.prt");
    plate_ = Model().AddFile(other_, L"Plate.prt");
    ASSERT_TRUE(parts_ && other_ && bracket_ && keep_ && plate_);
}

HRESULT AddInTest::CreateAddIn() {
    addIn_ = nullptr;
    return CoCreateInstance(CLSID_OmvarAddIn, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IVdxAddIn5),
                            reinterpret_cast<void**>(&addIn_));
}

void AddInTest::SeedActions(ActionList& actions) {
    Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions, StoredTextOf(actions).GetString());
}

VdxCmd AddInTest::NewRecord(long type, long cmdId, long folderId) {
    VdxCmd record{};
    record.type = type;
    record.cmdId = cmdId;
    record.folderId = folderId;
    record.vault = vault_;
    // Both start at -1, so a 0 found afterwards was written during the call.
    record.refresh = -1;
    record.cancel = -1;
    return record;
}

HRESULT AddInTest::Handle(long type, const std::vector<Item>& items, long cmdId, long folderId,
                          VdxCmd* record) {
    SafeArray<CmdDataItem> array(static_cast<ULONG>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        CmdDataItem& element = array[static_cast<LONG>(i)];
        element.firstId = items[i].firstId;
        element.secondId = items[i].secondId;
        element.thirdId = items[i].thirdId;
        element.firstText = SysAllocString(items[i].firstText.c_str());
        element.secondText = SysAllocString(items[i].secondText.c_str());
        element.kind = 1;
        element.fourthId = items[i].stateId;
    }
    VdxCmd local = NewRecord(type, cmdId, folderId);
    VdxCmd& used = record ? *record : local;
    // A caller's record is overwritten completely before the call. It serves to read back the
    // results, and values set in it beforehand are lost.
    if (record) *record = local;
    // HandleCommand takes the address of the array pointer, so it gets a copy and the wrapper
    // keeps its own.
    SAFEARRAY* handed = array.Get();
    return addIn_->HandleCommand(&used, &handed);
}

// Probes show up as file lookups whose path starts with the prefix: "probe:A" in the log is
// returned as "A", in call order. Other lookups are left out, and clearing the log starts the list
// anew.
std::vector<std::wstring> AddInTest::Probes() {
    std::vector<std::wstring> probes;
    const size_t prefixLength = wcslen(kProbePrefix);
    for (const standin::Call& call : Log().CallsTo(kLogGetFileFromPath))
        if (call.args.compare(0, prefixLength, kProbePrefix) == 0)
            probes.push_back(call.args.substr(prefixLength));
    return probes;
}

size_t AddInTest::ListReads() {
    size_t reads = 0;
    // The log joins the arguments with a comma and a space, so only reads of the action list
    // itself are counted, not those of other keys.
    const std::wstring args = std::wstring(kActionDictionaryName) + L", " + kDictKeyActions;
    for (const standin::Call& call : Log().CallsTo(L"IVdxDictionary::GetText"))
        if (call.args == args) ++reads;
    return reads;
}

HRESULT AddInTest::Describe(VdxAddInInfo* info) { return addIn_->DescribeAndRegister(info, vault_, cmdMgr_); }

}  // namespace addintest
