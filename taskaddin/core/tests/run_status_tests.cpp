// The final status of a run as the client reads it: the result files arrive in the status call's
// VARIANT typed VT_ARRAY alone, which the vault stand-in reads as the client does, and the array
// is the add-in's to destroy after the call.
#include <memory>

#include "MakeObject.h"
#include "run_support.h"

namespace {

using fhtest::Hex;
using standin::VaultModel;

// Passes every call on to the stand-in's task instance; keeps the record info of the array that
// the final status carries, so that the test sees whether the array was destroyed.
class WatchingTask : public CComObjectRootEx<CComMultiThreadModel>, public IVdxTaskInstance {
  public:
    BEGIN_COM_MAP(WatchingTask)
    COM_INTERFACE_ENTRY(IVdxTaskInstance)
    END_COM_MAP()

    void Init(IVdxTaskInstance* task, ComPtr<IRecordInfo>* info) {
        inner = task;
        arrayInfo = info;
    }

    ComPtr<IVdxTaskInstance> inner;
    ComPtr<IRecordInfo>* arrayInfo = nullptr;

    STDMETHODIMP GetValue(BSTR name, VARIANT* value) override { return inner->GetValue(name, value); }
    STDMETHODIMP SetValue(BSTR name, VARIANT value) override { return inner->SetValue(name, value); }
    STDMETHODIMP GetVariable(BSTR name, long number, VARIANT* value) override {
        return inner->GetVariable(name, number, value);
    }
    STDMETHODIMP GetName(BSTR* name) override { return inner->GetName(name); }
    STDMETHODIMP GetGuid(BSTR* guid) override { return inner->GetGuid(guid); }
    STDMETHODIMP SetProgressRange(long count, long reserved, BSTR text) override {
        return inner->SetProgressRange(count, reserved, text);
    }
    STDMETHODIMP SetProgressPos(long position, BSTR text) override { return inner->SetProgressPos(position, text); }
    STDMETHODIMP GetStatus(long* status) override { return inner->GetStatus(status); }
    STDMETHODIMP SetStatus(long status, HRESULT result, BSTR message, VARIANT results, long reserved) override {
        if ((V_VT(&results) & VT_ARRAY) && V_ARRAY(&results))
            SafeArrayGetRecordInfo(V_ARRAY(&results), &*arrayInfo);
        return inner->SetStatus(status, result, message, results, reserved);
    }
};

using RunStatus = runtest::TaskRunTest;

TEST_F(RunStatus, TheFinalStatusCarriesTheOutputsAndTheSourcesAsResultFiles) {
    VaultModel& model = client.Model();

    ComPtr<IRecordInfo> arrayInfo;
    const HRESULT hr = Run({bracket, frame}, [&](IVdxTaskInstance* inner) {
        ComPtr<IVdxTaskInstance> watching;
        EXPECT_EQ(S_OK, (standin::MakeObject<WatchingTask, IVdxTaskInstance>(&watching, inner, std::addressof(arrayInfo))));
        return watching;
    });
    ASSERT_EQ(S_OK, hr) << Hex(hr);

    const auto final = FinalStatus();
    ASSERT_TRUE(final) << "the stand-in refused the final status";
    EXPECT_EQ(7, final->status);
    const long bracketPdf = model.FileIdAt(PathOf(bracket) + L".pdf");
    const long framePdf = model.FileIdAt(PathOf(frame) + L".pdf");
    ASSERT_TRUE(bracketPdf && framePdf);
    // The outputs as the vault has them, then one record per source.
    const std::vector<std::vector<long>> expected = {
        {bracketPdf, 1, parts, 1}, {framePdf, 1, parts, 1}, {bracket, 1, parts, 2}, {frame, 1, parts, 1}};
    std::vector<std::vector<long>> read;
    for (const VdxResultFile& file : final->results) read.push_back({file.fileId, file.kind, file.folderId, file.version});
    EXPECT_EQ(expected, read);

    // Only this test holds the array's record info now: the add-in destroyed the array.
    ASSERT_TRUE(arrayInfo);
    EXPECT_EQ(0u, arrayInfo.Detach()->Release());
}

}  // namespace
