// The file card page's reader of FileCardData, on damaged texts: the page loads any text, shows
// no more rows than the text has lines, and what it saves loads and saves back the same, so that
// opening and closing the page again never changes the stored lines. Each input makes a real page,
// so the quick count is smaller than the other readers'.
#include <algorithm>
#include <memory>

#include "FileCardIds.h"
#include "FileCardPageDlg.h"
#include "ReaderCampaign.h"
#include "SetupResources.h"
#include "UserActions.h"
#include "setup_support.h"

namespace setuptest {
namespace {

using mutation::Bytes;
using mutation::Outcome;

class FuzzFileCardPage : public SetupPageTest {
  protected:
    void SetUp() override {
        SetupPageTest::SetUp();
        for (const wchar_t* name : {L"Description", L"Number", L"Title"}) Model().AddVariable(name);
    }

    std::wstring StoredText() const {
        const std::optional<_variant_t> value = Value(L"FileCardData");
        if (!value || value->vt != VT_BSTR) return L"(no text)";
        return std::wstring(value->bstrVal, SysStringLen(value->bstrVal));
    }

    // Opens a page over the stored text and saves it; the rows it showed.
    size_t OpenAndSave() {
        Log().Clear();
        CFileCardPageDlg page(Vault());
        if (!page.Create(IDD_FILE_CARD, Host())) mutation::Fail("the page's window");
        const HRESULT loaded = page.LoadSettings(Task());
        if (loaded != S_OK) mutation::Fail("LoadSettings gave " + Hex(loaded));
        const size_t rows = mfctest::ListViewRows(page.m_hWnd, IDC_FILECARD_LIST).size();
        const HRESULT saved = page.SaveSettings(Task());
        if (saved != S_OK) mutation::Fail("SaveSettings gave " + Hex(saved));
        page.DestroyWindow();
        return rows;
    }

    Outcome Read(const Bytes& input) {
        const std::wstring text = mutation::WideOf(input);
        _variant_t value;
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        Seed(L"FileCardData", value);
        const size_t rows = OpenAndSave();
        if (rows > static_cast<size_t>(std::count(text.begin(), text.end(), L'\n')) + 1)
            mutation::Fail("more rows than lines");
        // A page is slow to make under Wine: every eighth input is opened a second time.
        if (++inputs_ % 8 == 0) {
            const std::wstring first = StoredText();
            OpenAndSave();
            if (StoredText() != first) mutation::Fail("saving what was loaded changes the lines again");
        }
        return rows == 0 ? Outcome::Refused : Outcome::Read;
    }

    size_t inputs_ = 0;
};

TEST_F(FuzzFileCardPage, LoadsAnyTextAndSavesItBackTheSame) {
    const std::wstring stored =
        L"Description;8;Made by; us\nNumber;100;Title\nTitle;4;\r\n\nGone;1;\nTitle;77;x\n";
    const Bytes bytes = mutation::Utf8Of(stored);
    mutation::ReaderCampaign campaign("FileCardData (page)",
                                      {{"card mapping", bytes, mutation::DecimalFields(bytes)}},
                                      {";", "\n", "\r", "Number;100;", "Title", ";8;"});
    const mutation::Tally tally =
        campaign.Run([this](const Bytes& input) { return Read(input); }, mutation::MutantCount(200));
    EXPECT_GT(tally.read, 0u);
    EXPECT_EQ(tally.failed, 0u) << tally.Summary();
}

}  // namespace
}  // namespace setuptest
