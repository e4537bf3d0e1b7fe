// The file lists against the DOM path they replaced: WriteFileList's text is the text the MSXML
// DOM wrote for the same records, and ReadFileList gives what loading the text into the DOM and
// walking its sel elements gave (the same result, the same records), for odd and damaged texts
// and for mutants of the lists the add-in writes.
#include <comdef.h>
#include <msxml2.h>

#include "ReaderCampaign.h"
#include "vault_fixture.h"

namespace vdxtest {
namespace {

using mutation::Bytes;
using mutation::Outcome;

// These make the smart pointer types used below, such as IXMLDOMNodePtr. Taking the address of one
// releases what it holds and clears it, so a pointer can be an out parameter again and again
// without leaking.
_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument, IID_IXMLDOMDocument);
_COM_SMARTPTR_TYPEDEF(IXMLDOMElement, IID_IXMLDOMElement);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNode, IID_IXMLDOMNode);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNodeList, IID_IXMLDOMNodeList);

constexpr CLSID kDomDocument60 = {0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};

// ---- The DOM path as the lists had it ----------------------------------------------------------

void Check(HRESULT hr) {
    // Only failure codes throw. S_FALSE passes, and the DOM uses it for "nothing there" (no next
    // sibling, no document element, end of a node list), so callers test the returned pointer as
    // well.
    if (FAILED(hr)) throw _com_error(hr);
}

// Needs COM initialized on the calling thread, which SetUpTestSuite does. If the DOM class cannot
// be created this throws, and DomRead turns that into its result while DomList lets it reach the
// test.
IXMLDOMDocumentPtr NewDocument() {
    IXMLDOMDocumentPtr document;
    Check(document.CreateInstance(kDomDocument60, nullptr, CLSCTX_INPROC_SERVER));
    return document;
}

// A null BSTR counts as an empty string. The length comes from the BSTR itself, so characters
// after an embedded null are kept.
std::wstring TextOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// Visits the direct children in document order. An exception from `visit` ends the walk and passes
// to the caller, which is how DomRecord gives up on a sel element.
template <class Visit>
void ForEachChild(IXMLDOMNode* node, const Visit& visit) {
    if (!node) throw _com_error(E_POINTER);
    IXMLDOMNodePtr child;
    Check(node->get_firstChild(&child));
    while (child) {
        visit(child);
        // The sibling goes into a pointer of its own, because taking the address of `child` would
        // release the node the call is being made on.
        IXMLDOMNodePtr next;
        Check(child->get_nextSibling(&next));
        child = next;
    }
}

// A carriage return is written as a character reference because a parser turns a literal one into
// a line feed. Quotes stay as they are, since this is used for element text and not for
// attributes. For example, R&D followed by a carriage return becomes R&amp;D&#13;.
void AppendEscaped(std::wstring& xml, const std::wstring& text) {
    for (wchar_t c : text) {
        switch (c) {
            case L'&':
                xml += L"&amp;";
                break;
            case L'<':
                xml += L"&lt;";
                break;
            case L'>':
                xml += L"&gt;";
                break;
            case L'\r':
                xml += L"&#13;";
                break;
            default:
                xml += c;
        }
    }
}

// Writes a node and what is below it by recursion. Attributes, comments and processing
// instructions are not written; the trees DomList builds have none. A CDATA section comes out as
// ordinary escaped text.
void AppendNode(std::wstring& xml, IXMLDOMNode* node) {
    DOMNodeType type = NODE_INVALID;
    Check(node->get_nodeType(&type));
    if (type == NODE_ELEMENT) {
        _bstr_t name;
        Check(node->get_nodeName(name.GetAddress()));
        VARIANT_BOOL hasChildren = VARIANT_FALSE;
        Check(node->hasChildNodes(&hasChildren));
        xml += L"<" + TextOf(name);
        // An element without children takes the short self-closing form. The lists are compared as
        // whole strings, so an opening and closing pair would count as a difference although it
        // means the same in XML.
        if (!hasChildren) {
            xml += L"/>";
            return;
        }
        xml += L">";
        ForEachChild(node, [&xml](IXMLDOMNode* child) { AppendNode(xml, child); });
        xml += L"</" + TextOf(name) + L">";
    } else if (type == NODE_TEXT || type == NODE_CDATA_SECTION) {
        _variant_t value;
        Check(node->get_nodeValue(&value));
        if (value.vt == VT_BSTR) AppendEscaped(xml, TextOf(value.bstrVal));
    }
}

void AppendElement(IXMLDOMDocument* document, IXMLDOMNode* parent, const wchar_t* name, const std::wstring& text) {
    IXMLDOMElementPtr element;
    Check(document->createElement(_bstr_t(name), &element));
    IXMLDOMNodePtr appended;
    Check(parent->appendChild(element, &appended));
    // The conversion from c_str() stops at the first null character, so "before", a null and
    // "after" is written as "before". The expected text therefore holds the cut value, and
    // WriteFileList has to cut it at the same place.
    Check(element->put_text(_bstr_t(text.c_str())));
}

// The order of these four elements is part of the expected text; changing it breaks every
// comparison with a written list.
void AppendFileElements(IXMLDOMDocument* document, IXMLDOMNode* sel, const VdxManager::File& file) {
    AppendElement(document, sel, L"doc_id", std::to_wstring(file.docId));
    AppendElement(document, sel, L"proj_id", std::to_wstring(file.projId));
    AppendElement(document, sel, L"path", file.path);
    AppendElement(document, sel, L"ver", std::to_wstring(file.version));
}

// The text the DOM wrote for `records` (outputs when they have a source).
std::wstring DomList(const std::vector<const VdxManager::File*>& records, long taskType, const std::wstring& printer) {
    // Builds the tree with sels as its document element, one sel for each record that is not a
    // log, and then turns it into text with AppendNode. No XML declaration is added to the
    // document, so the text begins with the sels element.
    IXMLDOMDocumentPtr document = NewDocument();
    IXMLDOMElementPtr sels;
    Check(document->createElement(_bstr_t(L"sels"), &sels));
    IXMLDOMNodePtr appended;
    Check(document->appendChild(sels, &appended));
    for (const VdxManager::File* record : records) {
        if (record->isLog) continue;
        IXMLDOMElementPtr sel;
        Check(document->createElement(_bstr_t(L"sel"), &sel));
        Check(sels->appendChild(sel, &appended));
        // An output is described by its source: the ids, path and version are those of the source
        // file, and conf is written even when it is empty. The output's own path appears only as
        // extra, and only for task type 1.
        if (record->source) {
            AppendFileElements(document, sel, *record->source);
            AppendElement(document, sel, L"conf", record->outputConfiguration);
            if (taskType == 1) AppendElement(document, sel, L"extra", record->path);
        } else {
            AppendFileElements(document, sel, *record);
            // The test is on the whole string, before it is cut at a null. A configuration of a
            // null followed by "lead" has five characters, so it still gets a conf element, though
            // one with empty text; a truly empty configuration gets none.
            if (!record->configuration.empty()) AppendElement(document, sel, L"conf", record->configuration);
            if (taskType == 2) AppendElement(document, sel, L"extra", printer);
        }
    }
    std::wstring xml;
    ForEachChild(document, [&xml](IXMLDOMNode* child) { AppendNode(xml, child); });
    return xml;
}

// True when some XML declaration in the text has a quoted version of more than 16 characters. Each
// occurrence of the opening is looked at, wherever it stands, and one without a version or without
// a quote after it is passed over. "1." followed by 40 nines is 42 characters and gives true;
// "1.0" is 3 and does not.
bool HasOverlongXmlVersion(const std::wstring& text) {
    for (std::size_t at = text.find(L"<?xml"); at != std::wstring::npos; at = text.find(L"<?xml", at + 1)) {
        const std::size_t end = text.find(L"?>", at);
        // An unterminated declaration runs to the end of the text: `end` is then npos, which
        // substr takes as "all the rest".
        const std::wstring declaration = text.substr(at, end == std::wstring::npos ? end : end - at);
        const std::size_t version = declaration.find(L"version");
        if (version == std::wstring::npos) continue;
        const std::size_t open = declaration.find_first_of(L"\"'", version);
        if (open == std::wstring::npos) continue;
        const std::size_t close = declaration.find(declaration[open], open + 1);
        // Counts the characters between the quotes. Without a closing quote, everything up to the
        // end of the declaration counts as the version.
        const std::size_t length = (close == std::wstring::npos ? declaration.size() : close) - open - 1;
        if (length > 16) return true;
    }
    return false;
}

// Builds one record from the direct children of a sel element. Elements with other names are
// ignored, a field that is missing keeps the record's initial value, and of a field given twice
// the last one wins.
VdxManager::File DomRecord(IXMLDOMNode* sel) {
    VdxManager::File record;
    ForEachChild(sel, [&record](IXMLDOMNode* child) {
        DOMNodeType type = NODE_INVALID;
        Check(child->get_nodeType(&type));
        // Text, a comment, a CDATA section or a processing instruction directly under sel fails
        // the whole read with E_POINTER. Indentation between the fields does not, because the DOM
        // drops whitespace-only text on loading by default; xml:space="preserve" keeps it, and
        // then it counts.
        if (type != NODE_ELEMENT) throw _com_error(E_POINTER);
        _bstr_t name;
        _bstr_t text;
        Check(child->get_nodeName(name.GetAddress()));
        Check(child->get_text(text.GetAddress()));
        // The node name includes any prefix and is compared with case, so x:path is an unknown
        // field and not a path.
        const std::wstring tag = TextOf(name);
        // The text of an element includes that of the elements nested in it, so a sel inside a
        // path adds to the path as well as being a record of its own.
        const std::wstring value = TextOf(text);
        if (tag == L"path")
            record.path = value;
        else if (tag == L"ver")
            record.version = _wtol(value.c_str());
        else if (tag == L"conf")
            record.configuration = value;
        else if (tag == L"extra")
            record.extra = value;
        else if (tag == L"doc_id")
            record.docId = _wtol(value.c_str());
        else if (tag == L"proj_id")
            record.projId = _wtol(value.c_str());
    });
    return record;
}

// What the DOM reader made of a list's text.
HRESULT DomRead(BSTR text, std::vector<VdxManager::File>& records) {
    // Appends to `records` and leaves there what was read before a failure. With three sel
    // elements of which the second has stray text, the first record is added, the second raises
    // E_POINTER before its push_back, and the third is not reached. The reader under test has to
    // leave the same partial list.
    try {
        // Such a text is answered without giving it to the DOM, and the records stay as they were.
        if (HasOverlongXmlVersion(TextOf(text))) return E_POINTER;
        IXMLDOMDocumentPtr document = NewDocument();
        VARIANT_BOOL loaded = VARIANT_FALSE;
        Check(document->loadXML(text, &loaded));
        IXMLDOMElementPtr root;
        Check(document->get_documentElement(&root));
        // This is where a text that does not parse ends up: loadXML then reports S_FALSE, which
        // Check lets through, and the document has no root. `loaded` needs no test of its own for
        // that.
        if (!root) return E_POINTER;
        IXMLDOMNodeListPtr sels;
        // Finds sel elements at any depth below the root, in document order, but not the root
        // itself. A sel within a sel gives two records, the outer one first, and a document whose
        // root is a sel gives none for that root.
        Check(root->getElementsByTagName(_bstr_t(L"sel"), &sels));
        IXMLDOMNodePtr sel;
        // The list ends with a null node and S_FALSE, so the loop stops on the pointer while a
        // real failure still throws.
        for (Check(sels->nextNode(&sel)); sel; Check(sels->nextNode(&sel))) records.push_back(DomRecord(sel));
    } catch (const _com_error& error) {
        return error.Error();
    }
    return S_OK;
}

// ---- The comparisons ---------------------------------------------------------------------------

std::string Describe(HRESULT hr, const std::vector<VdxManager::File>& records) {
    // Puts the result and the compared fields into one string, so that a single comparison covers
    // them and a failure shows both sides in full. Fields not listed here, such as source and
    // isLog, are not compared; a new field the reader fills must be added.
    std::string text = Hex(hr) + "\n";
    for (const VdxManager::File& record : records)
        text += std::to_string(record.docId) + "|" + std::to_string(record.projId) + "|" + Narrow(record.path) + "|" +
                std::to_string(record.version) + "|" + Narrow(record.configuration) + "|" + Narrow(record.extra) +
                "|" + std::to_string(record.latestVersion) + "\n";
    return text;
}

// Texts that escaping, the DOM's own handling of characters, or a parser could treat apart.
const std::vector<std::wstring>& OddTexts() {
    // The texts with a null character are built with an explicit length, since they would
    // otherwise end at the null. The lone surrogates are cast from numbers because a literal
    // cannot name them. U+FFFE and U+FFFF are absent on purpose of the comparison: the writer
    // differs from the DOM there, and NoncharactersAreLeftOut covers them.
    static const std::vector<std::wstring> texts = {
        L"",
        L"plain",
        L"R&D <a> & b>",
        L"&amp; &lt; ]]> ]]",
        L"\"double\" 'single'",
        L"line\r\nbreaks\rand\nfeeds\r",
        L"\ttabs\t",
        L"  spaces around  ",
        L"\u00e4\u00f6\u00fc \u00df \u20ac \u4e2d\u6587 \U0001F600",
        std::wstring(L"before\0after", 12),
        std::wstring(L"\0lead", 5),
        L"\x01\x08\x0b\x0c\x1f control",
        L"\x7f\x80\x9f\u00a0 nbsp",
        L"\ufeff bom \ufdd0",
        L"\x01",
        std::wstring(1, static_cast<wchar_t>(0xD800)) + L" lone high",
        std::wstring(1, static_cast<wchar_t>(0xDC00)) + L" lone low",
        L"C:\\Vault\\Parts\\G1\\F123.fhdprt",
        std::wstring(600, L'x') + L"&" + std::wstring(300, L' ') + L"<",
    };
    return texts;
}

// Gives both readers the same stored text and compares what they leave behind. The expected side
// is computed by the DOM functions above during the test, so these tests need MSXML 6 on the
// machine.
class FileListsAgainstDom : public VdxManagerTest {
  protected:
    // The DOM is created through COM, which must be initialized on this thread before the first
    // NewDocument.
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

    std::wstring Stored(const wchar_t* name) const {
        const auto value = state->Value(name);
        // The marker keeps a value that was never stored apart from one stored as an empty string.
        return value ? Text(*value) : L"(absent)";
    }

    // Both readers on `text`, each given one record first.
    void ExpectSameRead(const std::wstring& text) {
        _variant_t value;
        value.vt = VT_BSTR;
        // Made with an explicit length so that embedded nulls reach the readers. The variant owns
        // the string and frees it, so `value` has to outlive the DomRead call that uses its
        // bstrVal.
        value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        SetValue(L"__selection_list", value);
        const VdxManager::File given = Given();
        std::vector<VdxManager::File> expected(1, given);
        const HRESULT expectedHr = DomRead(value.bstrVal, expected);
        std::vector<VdxManager::File> read(1, given);
        const HRESULT hr = manager.ReadFileList(task, read, false);
        EXPECT_EQ(Describe(expectedHr, expected), Describe(hr, read));
    }

    // The record already in the list before a read. Both readers must append behind it: one that
    // cleared the list or wrote over its first entry would lose the path "kept" or the id 7 and
    // show up in Describe.
    static VdxManager::File Given() {
        VdxManager::File record;
        record.path = L"kept";
        record.docId = 7;
        return record;
    }
};

TEST_F(FileListsAgainstDom, WrittenTextIsTheDomsText) {
    for (const std::wstring& text : OddTexts()) {
        SCOPED_TRACE(Narrow(text));
        VdxManager::File selected;
        // The lowest 32-bit long, written as a subtraction because 2147483648 does not fit a long
        // on Windows and the minus sign would be applied after that. Together with the highest
        // value below, it checks the number formatting at both ends.
        selected.docId = -2147483647 - 1;
        selected.projId = 2147483647;
        selected.version = -1;
        selected.path = text;
        selected.configuration = text;
        // A second record with defaults and no configuration, so each list also has a sel without
        // a conf element.
        VdxManager::File plain;
        plain.path = L"a.fhdprt";
        const std::vector<VdxManager::File*> selection = {&selected, &plain};
        for (long taskType : {0L, 1L, 2L}) {
            SCOPED_TRACE(taskType);
            // SysAllocStringLen keeps an embedded null in the stored printer name, and `false`
            // makes the _bstr_t take over the string instead of copying it. The expected name
            // below is passed through c_str() and so ends at the null, as the written one must.
            SetValue(L"__printer_prname", _variant_t(_bstr_t(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())), false)));
            ASSERT_EQ(S_OK, manager.WriteFileList(task, taskType, &selection));
            EXPECT_EQ(DomList({&selected, &plain}, taskType, text.c_str()), Stored(L"__selection_list"));
        }

        Bind(1);
        // From here on the output list is checked, with a null selection. One ordinary output and
        // one log are recorded; DomList skips the log, so one sel is expected. Type 1 adds the
        // output's path as extra, type 3 does not.
        manager.SetCurrentSource(&selected);
        manager.RecordOutput(PathIn(L"Out\\a.pdf"), text, false);
        manager.RecordOutput(PathIn(L"Out\\run.log"), L"", true);
        for (long taskType : {1L, 3L}) {
            SCOPED_TRACE(taskType);
            ASSERT_EQ(S_OK, manager.WriteFileList(task, taskType, nullptr));
            std::vector<const VdxManager::File*> outputs;
            for (const VdxManager::File& recorded : manager.Outputs()) outputs.push_back(&recorded);
            EXPECT_EQ(DomList(outputs, taskType, L""), Stored(L"__output_list"));
        }
    }
}

// The DOM made the first U+FFFE or U+FFFF of a list three other characters and wrote the later
// ones as they were, which no parser reads; XML cannot hold them, so they are left out.
TEST_F(FileListsAgainstDom, NoncharactersAreLeftOut) {
    VdxManager::File first;
    first.path = L"a\ufffeb\uffffc";
    VdxManager::File second = first;
    // Not empty before the character is removed, so the conf element is still written, with
    // nothing in it. The first record has no configuration and gets no conf.
    second.configuration = L"\uffff";
    const std::vector<VdxManager::File*> selection = {&first, &second};
    ASSERT_EQ(S_OK, manager.WriteFileList(task, 0, &selection));
    const std::wstring sel = L"<doc_id>0</doc_id><proj_id>0</proj_id><path>abc</path><ver>0</ver>";
    EXPECT_EQ(L"<sels><sel>" + sel + L"</sel><sel>" + sel + L"<conf/></sel></sels>", Stored(L"__selection_list"));
}

TEST_F(FileListsAgainstDom, ReadsWhatTheDomRead) {
    // Two sel elements at different depths: the expected records have the path "a" and the version
    // 3, in that order.
    const std::wstring deep = L"<sels><sel><path>a</path></sel><x><y><sel><ver>3</ver></sel></y></x></sels>";
    const std::vector<std::wstring> texts = {
        // As written, and by other writers.
        L"<sels><sel><doc_id>1</doc_id><proj_id>2</proj_id><path>p</path><ver>3</ver><conf>c</conf><extra>e</extra></sel></sels>",
        L"<?xml version=\"1.0\"?>\r\n<sels>\r\n\t<sel>\r\n\t\t<path>p</path>\r\n\t</sel>\r\n</sels>\r\n",
        L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><sels><sel><path>p</path></sel></sels>",
        L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><sels><sel><path>p</path></sel></sels>",
        L"<?xml version=\"1.0\" encoding=\"nonsense\"?><sels><sel><path>p</path></sel></sels>",
        L"<?xml version=\"1.0\" standalone=\"yes\"?><sels><sel><path>p</path></sel></sels>",
        L"\ufeff<sels><sel><path>p</path></sel></sels>",
        deep,
        L"<sels/>",
        L"<sel><path>the document element is no record</path></sel>",
        L"<sels><sel><path>outer</path><sel><path>inner</path></sel><ver>1</ver></sel></sels>",
        L"<sels><sel><note><sel><path>in an unknown field</path></sel>text<!--c--><?pi?></note></sel></sels>",
        L"<sels><sel><path>a<sel><path>b</path></sel></path></sel></sels>",
        // Texts of fields.
        L"<sels><sel><path>  spaced  out  </path><conf>\r\n\tc\r\n</conf><ver> 4 </ver></sel></sels>",
        L"<sels><sel><path>&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#13;&#10;&#9;&#32;</path></sel></sels>",
        L"<sels><sel><path>&#32;&#32;a&#32;&#32;</path><conf>&#13;c&#13;</conf></sel></sels>",
        L"<sels><sel><path>\u00e4\U0001F600</path><extra>\u00a0e\u00a0</extra></sel></sels>",
        L"<sels><sel><path><![CDATA[a<b&c]]></path></sel></sels>",
        L"<sels><sel><path> <![CDATA[ a ]]> </path></sel></sels>",
        L"<sels><sel><path>a<!-- c -->b</path></sel></sels>",
        L"<sels><sel><path>a <!-- c --> b</path></sel></sels>",
        L"<sels><sel><path>a<?pi x?>b</path></sel></sels>",
        L"<sels><sel><path xml:space=\"preserve\">  a  </path></sel></sels>",
        L"<sels><sel xml:space=\"preserve\"> <path>a</path> </sel></sels>",
        L"<sels xml:space=\"preserve\"><sel><path> a </path></sel></sels>",
        L"<sels><sel><path attr=\"1\">a</path></sel></sels>",
        L"<sels><sel><path/><conf></conf><ver/></sel></sels>",
        // What stands between the fields.
        L"<sels><sel> <path>a</path>\t\r\n</sel></sels>",
        L"<sels><sel>&#32;<path>a</path>&#10;</sel></sels>",
        L"<sels><sel>&#160;<path>a</path></sel></sels>",
        L"<sels><sel><path>a</path></sel><sel>t<path>b</path></sel><sel><path>c</path></sel></sels>",
        L"<sels><sel><path>a</path></sel><sel><path>b</path>&amp;</sel></sels>",
        L"<sels><sel><!-- c --><path>a</path></sel></sels>",
        L"<sels><sel><?pi?><path>a</path></sel></sels>",
        L"<sels><sel><![CDATA[]]><path>a</path></sel></sels>",
        L"<sels><sel><![CDATA[ ]]><path>a</path></sel></sels>",
        L"<sels><sel><path>a</path><sel>bad inner</sel></sel><sel><path>b</path></sel></sels>",
        L"<sels><sel><path>a</path></sel>text<!--c--><?pi?></sels>",
        L"<!--before--><sels><sel><path>a</path></sel></sels><!--after--><?pi?>",
        // Names.
        L"<sels><Sel><path>a</path></Sel><SEL/></sels>",
        L"<sels xmlns=\"urn:x\"><sel><path>a</path></sel></sels>",
        L"<sels xmlns:x=\"urn:x\"><x:sel><path>a</path></x:sel><sel><x:path>b</x:path></sel></sels>",
        L"<sels><x:sel><path>unbound prefix</path></x:sel></sels>",
        L"<sels><sel><x:path>unbound prefix</x:path></sel></sels>",
        L"<sels xmlns:x=\"\"><sel><path>a</path></sel></sels>",
        // DTDs and entities.
        L"<!DOCTYPE sels><sels><sel><path>a</path></sel></sels>",
        L"<!DOCTYPE sels [<!ENTITY e \"<sel><path>x</path></sel>\">]><sels>&e;<sel><path>&e;</path></sel></sels>",
        L"<!DOCTYPE sels [<!ENTITY t \"text\">]><sels><sel><path>&t;</path></sel></sels>",
        L"<!DOCTYPE sels [<!ATTLIST sel xml:space (preserve) 'preserve'>]><sels><sel> <path>a</path></sel></sels>",
        L"<sels><sel><path>&undefined;</path></sel></sels>",
        // Damaged.
        L"",
        L" ",
        L"<sels><sel>",
        L"<sels><sel><path>a</path></sel></sels><more/>",
        L"<sels><sel><path>a</path></sel></sels>trailing",
        L"<sels><sel><path>a&#0;</path></sel></sels>",
        L"<sels><sel><path>a&#xD800;</path></sel></sels>",
        std::wstring(L"<sels><sel><path>a</path></sel></sels>\0<bad", 44),
        std::wstring(L"<sels><sel><path>a\0b</path></sel></sels>", 40),
        L"<sels><sel><path>\x01</path></sel></sels>",
        L"<sels><sel><path>\ufffe</path></sel></sels>",
        L"<?xml version=\"1." + std::wstring(40, L'9') + L"\"?><sels/>",
        L"<?xml version=\"2.0\"?><sels><sel><path>a</path></sel></sels>",
        L"<sels><sel a=\"1\" a=\"2\"><path>a</path></sel></sels>",
    };
    // No result is written down for a text: whatever DomRead makes of it is the expectation, a
    // failure included. A new case needs only its text in the list.
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(Narrow(text));
        ExpectSameRead(text);
    }
}

// A round trip through the writer and both readers. Type 2 is used so that the odd text also
// appears as extra, next to path and conf. A list the parser refuses is still a valid case, as
// both readers must then give the same result.
TEST_F(FileListsAgainstDom, ReadsWrittenListsWithOddTextsAsTheDomDid) {
    for (const std::wstring& text : OddTexts()) {
        SCOPED_TRACE(Narrow(text));
        VdxManager::File selected;
        selected.path = text;
        selected.configuration = text;
        const std::vector<VdxManager::File*> selection = {&selected};
        SetValue(L"__printer_prname", _variant_t(text.c_str()));
        ASSERT_EQ(S_OK, manager.WriteFileList(task, 2, &selection));
        ExpectSameRead(Stored(L"__selection_list"));
    }
}

// Mutants of the lists the add-in writes: the reader gives the DOM reader's result and records.
TEST_F(FileListsAgainstDom, MutantsReadAsTheDomReadThem) {
    VdxManager::File part;
    part.docId = 1001;
    part.projId = 2;
    part.path = L"C:\\Vault\\R&D\\<a> \u00e4.fhdprt";
    part.version = 3;
    part.configuration = L"Default";
    // A copy of the part without a configuration, so the seed has one sel with a conf element and
    // one without. The ampersands and angle brackets in the part's path and the printer name give
    // the mutations escapes to damage.
    VdxManager::File drawing = part;
    drawing.docId = 1002;
    drawing.path = L"C:\\Vault\\Plate.fhddrw";
    drawing.configuration.clear();
    const std::vector<VdxManager::File*> selection = {&part, &drawing};
    SetValue(L"__printer_prname", _variant_t(L"Office & Plotter"));
    ASSERT_EQ(S_OK, manager.WriteFileList(task, 2, &selection));
    const std::wstring print = Stored(L"__selection_list");
    const std::wstring indented =
        L"<?xml version=\"1.0\"?>\r\n<sels>\r\n\t<sel>\r\n\t\t<path> p </path>\r\n\t\t<ver>2</ver>\r\n\t</sel>\r\n</sels>\r\n";
    std::vector<mutation::Seed> seeds;
    // The first pair fixes the element type of the list as a const char* with a std::wstring; the
    // second is converted to it.
    for (const auto& [name, text] : {std::pair{"print selection", print}, {"indented by another writer", indented}}) {
        // Mutation works on UTF-8 bytes, and each mutant is made wide again before it is stored.
        const Bytes bytes = mutation::Utf8Of(text);
        seeds.push_back({name, bytes, mutation::DecimalFields(bytes)});
    }
    mutation::ReaderCampaign campaign(
        "file lists against the DOM", seeds,
        {"<sel>", "</sel>", "<sels>", "<path>", "</path>", "<conf/>", "<!-- c -->", "<![CDATA[x]]>", "<?pi?>",
         "&amp;", "&#32;", "&#0;", "&#xD800;", "&undefined;", " ", "\t\r\n", "x:", "xmlns:x=\"u\"",
         "xml:space=\"preserve\"", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "\xEF\xBB\xBF",
         "<!DOCTYPE sels [<!ENTITY e \"<sel><path>x</path></sel>\">]>", "&e;"});
    const mutation::Tally tally = campaign.Run([this](const Bytes& input) {
        const std::wstring text = mutation::WideOf(input);
        _variant_t value;
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        SetValue(L"__selection_list", value);
        // The stand-in's log of calls would grow past the campaign's allocation budget.
        Log().Clear();
        std::vector<VdxManager::File> expected(1, Given());
        const HRESULT expectedHr = DomRead(value.bstrVal, expected);
        std::vector<VdxManager::File> read(1, Given());
        const HRESULT hr = manager.ReadFileList(task, read, false);
        // Result and records are compared together, so a mutant on which both readers fail still
        // counts as a failure of the test if they kept different records before failing.
        if (Describe(hr, read) != Describe(expectedHr, expected))
            mutation::Fail("read\n" + Describe(hr, read) + "where the DOM read\n" + Describe(expectedHr, expected));
        // This only sorts the tally. A refused mutant is no fault by itself, since the comparison
        // above has already shown that the DOM refused it with the same code.
        return hr == S_OK ? Outcome::Read : Outcome::Refused;
    });
    // Both kinds must occur. If the mutants were all refused, or all read, the campaign would
    // agree with the DOM while exercising only half of the reader's behaviour.
    EXPECT_GT(tally.read, 0u);
    EXPECT_GT(tally.refused, 0u);
    EXPECT_EQ(tally.failed, 0u) << tally.Summary();
}

}  // namespace
}  // namespace vdxtest
