// The run's reader of the card mapping (FileCardData), on damaged texts: every line it takes
// names a variable of the vault (and, for kind 100, a source variable of it), it takes no more
// lines than the text has, and a line it parsed is written and parsed back the same. A line it
// cannot use is skipped, so a text "is refused" here when it skips every line.
#include "ReaderCampaign.h"
#include "vault_fixture.h"

namespace vdxtest {
namespace {

using mutation::Bytes;
using mutation::Outcome;

class FuzzCardMapping : public VdxManagerTest {
  protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void SetUp() override {
        VdxManagerTest::SetUp();
        for (const wchar_t* name : {L"Description", L"Number", L"Title"})
            ids[Model().AddVariable(name)] = name;
        Bind(1);
    }

    Outcome Read(const Bytes& input) {
        const std::wstring text = mutation::WideOf(input);
        for (const FileCardLine& line : ParseFileCardData(text)) {
            const std::vector<FileCardLine> again = ParseFileCardData(FormatFileCardLine(line));
            if (again.size() != 1 || again[0].destination != line.destination || again[0].kind != line.kind ||
                again[0].text != line.text)
                mutation::Fail("a parsed line does not parse back the same from its written form");
        }
        _variant_t value;
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        SetValue(L"FileCardData", value);
        Log().Clear();
        std::vector<CardMappingEntry> entries;
        HRESULT hr = S_OK;
        const HRESULT raised = Thrown([&] { hr = manager.ReadCardMapping(task, entries); });
        if (raised != S_OK) mutation::Fail("ReadCardMapping raised " + Hex(raised));
        if (hr != S_OK) mutation::Fail("ReadCardMapping gave " + Hex(hr));
        const size_t lines = std::count(text.begin(), text.end(), L'\n') + 1;
        if (entries.size() > lines) mutation::Fail("more entries than lines");
        for (const CardMappingEntry& entry : entries) {
            if (!ids.count(entry.destinationVariableId))
                mutation::Fail("an entry for a variable the vault lacks");
            if (entry.kind == CardSourceVariable && !ids.count(entry.sourceVariableId))
                mutation::Fail("a source variable the vault lacks");
        }
        return entries.empty() ? Outcome::Refused : Outcome::Read;
    }

    std::map<long, std::wstring> ids;
};

TEST_F(FuzzCardMapping, LinesNameKnownVariablesAndParseBack) {
    const std::wstring stored = FormatFileCardLine({L"Description", CardSourceText, L"Made by; us"}) +
                                FormatFileCardLine({L"Number", CardSourceVariable, L"Title"}) +
                                FormatFileCardLine({L"Title", CardSourceRevision, L""}) + L"\r\n\nGone;1;\n";
    const Bytes bytes = mutation::Utf8Of(stored);
    mutation::ReaderCampaign campaign("FileCardData (run)",
                                      {{"card mapping", bytes, mutation::DecimalFields(bytes)}},
                                      {";", "\n", "\r\n", "Number;100;", "Title", ";8;"});
    const mutation::Tally tally = campaign.Run([this](const Bytes& input) { return Read(input); });
    EXPECT_GT(tally.read, 0u);
    EXPECT_EQ(tally.failed, 0u) << tally.Summary();
}

}  // namespace
}  // namespace vdxtest
