// The task's XML file lists, damaged: ReadFileList reads a list or returns its error, never
// raises, keeps the records it was given, and appends no more records than the text has sel
// elements.
#include "ReaderCampaign.h"
#include "vault_fixture.h"

namespace vdxtest {
namespace {

using mutation::Bytes;
using mutation::Outcome;

// Counts overlapping matches, since each search starts one character past the last hit. It matches
// plain text, not elements: "<sels><sel></sel></sels>" has one element but gives 4 for "sel". The
// count is therefore an upper bound for the records a text can yield.
size_t Occurrences(const std::wstring& text, const std::wstring& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class FuzzFileLists : public VdxManagerTest {
  protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

    // A value that was never set reads as empty text, so a list that was not written shows up as
    // an empty seed, not as an error here.
    std::wstring Stored(const wchar_t* name) const {
        const auto value = state->Value(name);
        return value ? Text(*value) : L"";
    }

    // The lists as the run and the launch write them.
    std::vector<mutation::Seed> Seeds() {
        VdxManager::File part;
        part.docId = 1001;
        part.projId = 2;
        // The ampersand and angle brackets are reserved in XML, so this seed takes the writer's
        // escaping along into the reader.
        part.path = L"C:\\Vault\\R&D\\<a>.fhdprt";
        part.version = 3;
        part.configuration = L"Default";
        VdxManager::File drawing = part;
        drawing.docId = 1002;
        drawing.path = L"C:\\Vault\\Plate.fhddrw";
        // The second record has no configuration, so the seeds cover a record with one and a
        // record without.
        drawing.configuration.clear();
        const std::vector<VdxManager::File*> selection = {&part, &drawing};
        SetValue(L"__printer_prname", _variant_t(L"Office & Plotter"));
        EXPECT_EQ(S_OK, manager.WriteFileList(task, 2, &selection));
        const std::wstring print = Stored(L"__selection_list");

        Bind(1);
        manager.SetCurrentSource(&drawing);
        manager.RecordOutput(PathIn(L"Out\\Plate-Sheet1.pdf"), L"Sheet1", false);
        manager.RecordOutput(PathIn(L"Out\\Plate.dxf"), L"", false);
        EXPECT_EQ(S_OK, manager.WriteFileList(task, 1, nullptr));
        const std::wstring outputs = Stored(L"__output_list");
        const std::wstring indented =
            L"<?xml "
            L"version=\"1.0\"?>\r\n<sels>\r\n\t<sel>\r\n\t\t<path>p</path>\r\n\t\t<ver>2</ver>\r\n\t</"
            L"sel>\r\n</sels>\r\n";
        std::vector<mutation::Seed> seeds;
        for (const auto& [name, text] : {std::pair{"print selection", print},
                                         {"conversion outputs", outputs},
                                         {"indented by another writer", indented}}) {
            const Bytes bytes = mutation::Utf8Of(text);
            seeds.push_back({name, bytes, mutation::DecimalFields(bytes)});
        }
        return seeds;
    }

    Outcome Read(const Bytes& input) {
        const std::wstring text = mutation::WideOf(input);
        _variant_t value;
        value.vt = VT_BSTR;
        // The BSTR is made from a pointer and a length because a damaged text may hold null
        // characters, and a conversion from a C string would stop at the first. The variant frees
        // the string when it goes out of scope.
        value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        SetValue(L"__selection_list", value);
        Log().Clear();

        // The reader gets a vector that already holds one record. That record must come back
        // unchanged and is left out when the new records are counted.
        std::vector<VdxManager::File> records(1);
        records[0].path = L"kept";
        records[0].docId = 7;
        HRESULT hr = S_OK;
        // Two results are kept apart: hr is what ReadFileList returned, raised is the error of an
        // exception that left it. Only the first may be a failure.
        const HRESULT raised = Thrown([&] { hr = manager.ReadFileList(task, records, false); });
        if (raised != S_OK) mutation::Fail("ReadFileList raised " + Hex(raised));
        if (records.empty() || records[0].path != L"kept" || records[0].docId != 7)
            mutation::Fail("the records given were changed");
        if (records.size() - 1 > Occurrences(text, L"sel"))
            mutation::Fail(std::to_string(records.size() - 1) + " records from a text of fewer sel elements");
        // Read stands for S_OK alone. Since a list was stored just above, another success code
        // such as S_FALSE is reported as a failure, and an error code counts as a proper refusal.
        if (hr == S_OK) return Outcome::Read;
        if (SUCCEEDED(hr)) mutation::Fail("a list that is there gave " + Hex(hr));
        return Outcome::Refused;
    }
};

TEST_F(FuzzFileLists, ReadOrRefusedWithItsError) {
    mutation::ReaderCampaign campaign(
        "file lists", Seeds(),
        {"<sel>", "</sel>", "<sels>", "<path>", "</path>", "<ver>", "<conf/>", "<!-- c -->", "<![CDATA[x]]>",
         "&amp;", "&#0;", "&#xD800;", "&undefined;", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>",
         "<!DOCTYPE sels [<!ENTITY e \"<sel><path>x</path></sel>\">]>", "&e;&e;&e;&e;"});
    const mutation::Tally tally = campaign.Run([this](const Bytes& input) { return Read(input); });
    // Both counts must be above zero: if every input were read, or every one refused, the campaign
    // would have exercised only one side of the reader.
    EXPECT_GT(tally.read, 0u);
    EXPECT_GT(tally.refused, 0u);
    EXPECT_EQ(tally.failed, 0u) << tally.Summary();
}

// Entities that expand to ever more text: a parser that expands them would work and allocate
// without bound for a text of a few hundred characters.
TEST_F(FuzzFileLists, EntitiesThatExpandWithoutBoundAreRefused) {
    std::wstring dtd = L"<!DOCTYPE sels [<!ENTITY e0 \"<sel><path>x</path></sel>\">";
    // Each level names the one below ten times, so e1 stands for 10 sel elements, e2 for 100 and
    // e9 for 1,000,000,000, while the text grows by only some fifty characters a level.
    for (int level = 1; level <= 9; ++level) {
        const std::wstring below = L"&e" + std::to_wstring(level - 1) + L";";
        dtd += L"<!ENTITY e" + std::to_wstring(level) + L" \"";
        for (int i = 0; i < 10; ++i) dtd += below;
        dtd += L"\">";
    }
    const Bytes input = mutation::Utf8Of(dtd + L"]><sels>&e9;</sels>");
    EXPECT_EQ(Outcome::Refused, Read(input));
}

}  // namespace
}  // namespace vdxtest
