// The two XML file lists of a task instance: the text WriteFileList stores for launches, print
// and conversion runs, and what ReadFileList makes of lists, also of odd and broken ones.
#include "vault_fixture.h"

namespace vdxtest {
namespace {

// A record in one line, for comparing lists of them.
std::wstring Describe(const VdxManager::File& record) {
    // Seven fields in every line, with empty ones kept, so an empty configuration and extra show
    // as adjacent bars. The latest version is not part of the stored lists; a record read from one
    // shows -1 there.
    return std::to_wstring(record.docId) + L"|" + std::to_wstring(record.projId) + L"|" + record.path + L"|" +
           std::to_wstring(record.version) + L"|" + record.configuration + L"|" + record.extra + L"|" +
           std::to_wstring(record.latestVersion);
}

// Keeps the order of the list, so comparisons also cover the order in which records were written
// or read.
std::vector<std::wstring> Describe(const std::vector<VdxManager::File>& records) {
    std::vector<std::wstring> lines;
    for (const VdxManager::File& record : records) lines.push_back(Describe(record));
    return lines;
}

// Puts each record on its own line, which makes a failed comparison of whole lists easy to read.
std::string Join(const std::vector<std::wstring>& lines) {
    std::string text;
    for (const std::wstring& line : lines) text += Narrow(line) + "\n";
    return text;
}

// Leaves extra and latestVersion at their defaults, which Describe shows as an empty field and -1.
VdxManager::File Source(long docId, long projId, const std::wstring& path, long version,
                        const std::wstring& configuration) {
    VdxManager::File record;
    record.docId = docId;
    record.projId = projId;
    record.path = path;
    record.version = version;
    record.configuration = configuration;
    return record;
}

class FileLists : public VdxManagerTest {
  protected:
    // Reads the instance's state directly instead of through the task interface. A value that was
    // never stored gives "(absent)", which keeps it apart from one that is stored but empty.
    std::wstring Stored(const wchar_t* name) const {
        const auto value = state->Value(name);
        return value ? Text(*value) : L"(absent)";
    }
};

// The second file carries the awkward values: characters that XML must escape, version -1 and no
// configuration. In a selection an empty configuration leaves the conf element out, whereas the
// output list writes it empty.
TEST_F(FileLists, SelectionListByTaskType) {
    VdxManager::File first = Source(1001, 2, L"C:\\Vault\\Parts\\a.fhdprt", 3, L"Default");
    VdxManager::File second = Source(1002, 2, L"C:\\Vault\\R&D\\<b>.fhddrw", -1, L"");
    const std::vector<VdxManager::File*> selection = {&first, &second};
    const std::wstring firstSel =
        L"<doc_id>1001</doc_id><proj_id>2</proj_id><path>C:\\Vault\\Parts\\a.fhdprt</path><ver>3</ver>"
        L"<conf>Default</conf>";
    const std::wstring secondSel =
        L"<doc_id>1002</doc_id><proj_id>2</proj_id><path>C:\\Vault\\R&amp;D\\&lt;b&gt;.fhddrw</path><ver>-1</"
        L"ver>";
    struct Case {
        const char* what;
        long taskType;
        const wchar_t* printer;  // null: __printer_prname not set
        // Only the print run, type 2, ends its entries with the printer's name. The launch and the
        // conversion have a printer set as well, to show that they ignore it, and a missing name
        // still gives an empty element.
        std::wstring extra;      // what each sel ends with
    } cases[] = {
        {"launch", 0, L"Plotter", L""},
        {"conversion run", 1, L"Plotter", L""},
        {"print run", 2, L"Office & Plotter", L"<extra>Office &amp; Plotter</extra>"},
        {"print run without a printer name", 2, nullptr, L"<extra/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty instance, so neither a list nor a printer name is carried
        // over from the case before.
        state = std::make_shared<standin::TaskInstanceState>();
        task = nullptr;
        ASSERT_EQ(S_OK, standIn->CreateTaskInstance(state, &task));
        if (c.printer) SetValue(L"__printer_prname", _variant_t(c.printer));

        const HRESULT hr = manager.WriteFileList(task, c.taskType, &selection);
        ASSERT_EQ(S_OK, hr) << Hex(hr);
        EXPECT_EQ(
            L"<sels><sel>" + firstSel + c.extra + L"</sel><sel>" + secondSel + c.extra + L"</sel></sels>",
            Stored(L"__selection_list"));
        EXPECT_EQ(L"(absent)", Stored(L"__output_list"));

        // Reading back with false selects the selection list. The escaped characters have to come
        // back as they were, and the printer's name arrives in each record's extra field.
        std::vector<VdxManager::File> read;
        EXPECT_EQ(S_OK, manager.ReadFileList(task, read, false));
        const std::wstring printer = c.taskType == 2 && c.printer ? c.printer : L"";
        EXPECT_EQ(Join({L"1001|2|C:\\Vault\\Parts\\a.fhdprt|3|Default|" + printer + L"|-1",
                        L"1002|2|C:\\Vault\\R&D\\<b>.fhddrw|-1||" + printer + L"|-1"}),
                  Join(Describe(read)));
    }
}

TEST_F(FileLists, OutputListNamesEachOutputsSource) {
    Bind(1);
    VdxManager::File drawing = Source(1005, 3, L"C:\\Vault\\Plate.fhddrw", 2, L"");
    const std::wstring pdf = PathIn(L"Out\\Plate-Sheet1.pdf");
    const std::wstring dxf = PathIn(L"Out\\Plate.dxf");
    // RecordOutput ties an output to the source that is current at that moment, so this call has
    // to come first. The manager gets a pointer, and the drawing outlives its use here.
    manager.SetCurrentSource(&drawing);
    manager.RecordOutput(pdf, L"Sheet1", false);
    manager.RecordOutput(dxf, L"", false);
    // The last argument marks the log. It counts among the three recorded outputs but must not
    // show up in the stored list.
    manager.RecordOutput(PathIn(L"Out\\run.log"), L"", true);
    ASSERT_EQ(3u, manager.Outputs().size());

    const std::wstring source =
        L"<doc_id>1005</doc_id><proj_id>3</proj_id><path>C:\\Vault\\Plate.fhddrw</path><ver>2</ver>";
    // An entry takes its ids, path and version from the source, but its configuration from the
    // output, here Sheet1. The output's own path is added as extra for type 1 alone. That case
    // comes last because the read below uses the list it leaves behind.
    struct Case {
        long taskType;
        std::wstring pdfExtra, dxfExtra;
    } cases[] = {
        {3, L"", L""},
        {1, L"<extra>" + pdf + L"</extra>", L"<extra>" + dxf + L"</extra>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taskType);
        // A null selection is what makes WriteFileList store the recorded outputs, under
        // __output_list.
        const HRESULT hr = manager.WriteFileList(task, c.taskType, nullptr);
        ASSERT_EQ(S_OK, hr) << Hex(hr);
        // The log is no output; an empty configuration is still written.
        EXPECT_EQ(L"<sels><sel>" + source + L"<conf>Sheet1</conf>" + c.pdfExtra + L"</sel><sel>" + source +
                      L"<conf/>" + c.dxfExtra + L"</sel></sels>",
                  Stored(L"__output_list"));
        EXPECT_EQ(L"(absent)", Stored(L"__selection_list"));
    }

    // A conversion reads its outputs back; a print task only has its selection.
    SetValue(L"__type", _variant_t(1L));
    std::vector<VdxManager::File> read;
    EXPECT_EQ(S_OK, manager.ReadFileList(task, read, true));
    EXPECT_EQ(Join({L"1005|3|C:\\Vault\\Plate.fhddrw|2|Sheet1|" + pdf + L"|-1",
                    L"1005|3|C:\\Vault\\Plate.fhddrw|2||" + dxf + L"|-1"}),
              Join(Describe(read)));
    // The output list is still stored, so S_FALSE comes from the task type that ReadFileList takes
    // from the task, not from a missing value.
    SetValue(L"__type", _variant_t(2L));
    // ReadFileList appends to the vector, so the two records of the first read have to go before
    // the check for emptiness means anything.
    read.clear();
    EXPECT_EQ(S_FALSE, manager.ReadFileList(task, read, true));
    EXPECT_TRUE(read.empty());

    // Binding again drops the recorded outputs. With none left, the list is still written, as an
    // empty root element that replaces the earlier text.
    Bind(1);
    ASSERT_EQ(S_OK, manager.WriteFileList(task, 1, nullptr));
    EXPECT_EQ(L"<sels/>", Stored(L"__output_list"));
}

// Each read of the name is a call to the task, so it must not be repeated for every entry.
TEST_F(FileLists, PrinterNameIsReadOncePerList) {
    // Other values are read through the same GetValue call, so the count goes by the name within
    // the logged arguments.
    auto printerReads = [this] {
        size_t reads = 0;
        for (const standin::Call& call : Log().CallsTo(L"IVdxTaskInstance::GetValue"))
            if (call.args.find(L"__printer_prname") != std::wstring::npos) ++reads;
        return reads;
    };
    VdxManager::File first = Source(1, 1, L"a.fhdprt", 1, L"");
    VdxManager::File second = Source(2, 1, L"b.fhdprt", 1, L"");
    // Three entries, one of them a repeat, so a read per entry would count 3 and a read per
    // distinct file 2.
    const std::vector<VdxManager::File*> selection = {&first, &second, &first};
    SetValue(L"__printer_prname", _variant_t(L"Plotter"));
    ASSERT_EQ(S_OK, manager.WriteFileList(task, 2, &selection));
    EXPECT_EQ(1u, printerReads());

    // Outputs name their sources and need no printer.
    Bind(1);
    manager.SetCurrentSource(&first);
    manager.RecordOutput(PathIn(L"Out\\a.pdf"), L"", false);
    // Drops the read made for the print list above, so that the expected 0 covers the output list
    // alone.
    Log().Clear();
    ASSERT_EQ(S_OK, manager.WriteFileList(task, 1, nullptr));
    EXPECT_EQ(0u, printerReads());
}

TEST_F(FileLists, ReadingOddAndBrokenLists) {
    // The expected records include those read before an error. For example, a good sel followed by
    // one with text in it gives E_POINTER together with the first record, and nothing of the
    // second, not even its path. Numbers stop at the first character that doesn't fit: " +12abc"
    // is 12, while "x" and "-" are 0. White space from indentation does no harm, but a comment
    // inside a sel is refused.
    struct Case {
        const char* what;
        std::wstring xml;
        HRESULT result;
        std::vector<std::wstring> records;
    } cases[] = {
        {"children in another order, one unknown",
         L"<sels><sel><extra>e</extra><ver>4</ver><note>n</note><conf>c</conf><path>p</path><proj_id>7</"
         L"proj_id>"
         L"<doc_id>9</doc_id></sel></sels>",
         S_OK,
         {L"9|7|p|4|c|e|-1"}},
        {"numbers by atol rules",
         L"<sels><sel><ver>-1</ver><doc_id> "
         L"+12abc</doc_id></sel><sel><ver>x</ver><proj_id>-</proj_id></sel></sels>",
         S_OK,
         {L"12|0||-1|||-1", L"0|0||0|||-1"}},
        {"a later duplicate wins, names are case-sensitive",
         L"<sels><sel><path>a</path><path>b</path><Path>c</Path></sel></sels>",
         S_OK,
         {L"0|0|b|0|||-1"}},
        {"sel elements at any depth, in document order",
         L"<sels><group><sel><path>deep</path></sel></group><sel><path>flat</path></sel></sels>",
         S_OK,
         {L"0|0|deep|0|||-1", L"0|0|flat|0|||-1"}},
        {"indented by another writer",
         L"<sels>\r\n\t<sel>\r\n\t\t<path>p</path>\r\n\t\t<ver>2</ver>\r\n\t</sel>\r\n</sels>\r\n",
         S_OK,
         {L"0|0|p|2|||-1"}},
        {"no sel at all", L"<other/>", S_OK, {}},
        {"text inside a sel, after a good sel",
         L"<sels><sel><path>a</path></sel><sel>t<path>b</path></sel></sels>",
         E_POINTER,
         {L"0|0|a|0|||-1"}},
        {"a comment inside a sel", L"<sels><sel><!-- c --><path>a</path></sel></sels>", E_POINTER, {}},
        {"text that does not parse", L"<sels><sel>", E_POINTER, {}},
        // The parser of Wine crashes on it.
        {"an XML declaration of an overlong version",
         L"<?xml version=\"1." + std::wstring(40, L'9') + L"\"?><sels><sel><path>a</path></sel></sels>", E_POINTER, {}},
        {"empty text", L"", E_POINTER, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetValue(L"__selection_list", _variant_t(c.xml.c_str()));
        // The vector starts with one record to show that reading appends: it must still be first
        // afterwards, also when the list is refused.
        std::vector<VdxManager::File> read(1, Source(1, 1, L"kept", 1, L""));
        const HRESULT hr = manager.ReadFileList(task, read, false);
        EXPECT_EQ(c.result, hr) << Hex(hr);
        std::vector<std::wstring> expected = {L"1|1|kept|1|||-1"};
        expected.insert(expected.end(), c.records.begin(), c.records.end());
        EXPECT_EQ(Join(expected), Join(Describe(read)));
    }
}

// A list that was never stored is S_FALSE, unlike an empty text, which is stored but cannot be
// parsed and gives E_POINTER.
TEST_F(FileLists, AbsentOrUnreadableListsGiveTheirResult) {
    std::vector<VdxManager::File> read;
    EXPECT_EQ(S_FALSE, manager.ReadFileList(task, read, false));
    SetValue(L"__selection_list", _variant_t(L"<sels><sel/></sels>"));
    // The first read is __type's, the second the list's.
    Log().Fail(L"IVdxTaskInstance::GetValue", E_ACCESSDENIED, 2);
    const HRESULT hr = manager.ReadFileList(task, read, false);
    // The task's own error code comes back, not the E_POINTER of a broken list. The stored list is
    // valid, so an empty result shows that nothing was read from it.
    EXPECT_EQ(E_ACCESSDENIED, hr) << Hex(hr);
    EXPECT_TRUE(read.empty());
}

// The task's refusal reaches the caller as the return value, and no list is left in the state.
TEST_F(FileLists, FailedStoreIsReturned) {
    VdxManager::File source = Source(1, 1, L"a.fhdprt", 1, L"");
    const std::vector<VdxManager::File*> selection = {&source};
    Log().Fail(L"IVdxTaskInstance::SetValue", E_ACCESSDENIED);
    const HRESULT hr = manager.WriteFileList(task, 0, &selection);
    EXPECT_EQ(E_ACCESSDENIED, hr) << Hex(hr);
    EXPECT_EQ(L"(absent)", Stored(L"__selection_list"));
}

// A task without __type counts as type 3, with S_FALSE to tell it from a stored one. Text is
// converted to a number. When the read fails, the error is returned and the caller's variable
// keeps its value.
TEST_F(FileLists, ReadTaskType) {
    struct Case {
        const char* what;
        _variant_t value;  // VT_EMPTY: not set
        HRESULT fault;
        HRESULT result;
        long type;
    } cases[] = {
        {"not set", _variant_t(), S_OK, S_FALSE, 3},
        {"integer", _variant_t(2L), S_OK, S_OK, 2},
        {"text", _variant_t(L"1"), S_OK, S_OK, 1},
        {"read fails", _variant_t(1L), E_FAIL, E_FAIL, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state = std::make_shared<standin::TaskInstanceState>();
        task = nullptr;
        ASSERT_EQ(S_OK, standIn->CreateTaskInstance(state, &task));
        if (c.value.vt != VT_EMPTY) SetValue(L"__type", c.value);
        Log().ClearFaults();
        if (FAILED(c.fault)) Log().Fail(L"IVdxTaskInstance::GetValue", c.fault);
        // None of the types in the table is 77, so finding it afterwards proves that the failed
        // read wrote nothing.
        long type = 77;
        const HRESULT hr = VdxManager::ReadTaskType(task, type);
        EXPECT_EQ(c.result, hr) << Hex(hr);
        EXPECT_EQ(c.type, type);
    }
}

}  // namespace
}  // namespace vdxtest
