#include "VdxManagerXml.h"

#include <algorithm>
#include <charconv>
#include <cwchar>
#include <new>

#include "ComPtr.h"
#include "VdxManagerSupport.h"

namespace vdxmanager {

namespace {

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A character that stands in the text as it is.
bool IsPlain(wchar_t c) {
    if (c < 0x20) return c == L'\t' || c == L'\n';
    return c != L'&' && c != L'<' && c != L'>' && (c < 0xD800 || c > 0xDFFF) && c < 0xFFFE;
}

// The text as the DOM held it, escaped, up to its first NUL. XML cannot hold the control
// characters but tab, line feed and CR, nor U+FFFE and U+FFFF: they are left out. A surrogate
// without its other half becomes U+FFFD.
void AppendEscaped(std::wstring& xml, const wchar_t* text) {
    while (*text) {
        const wchar_t* plain = text;
        while (IsPlain(*plain)) ++plain;
        xml.append(text, plain);
        text = plain;
        switch (const wchar_t c = *text) {
            case 0:
                return;
            case L'&':
                xml += L"&amp;";
                break;
            case L'<':
                xml += L"&lt;";
                break;
            case L'>':
                xml += L"&gt;";
                break;
            // A parser turns a bare CR into a line feed.
            case L'\r':
                xml += L"&#13;";
                break;
            default:
                if (IsHighSurrogate(c) && IsLowSurrogate(text[1])) {
                    xml.append(text, 2);
                    ++text;
                } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
                    xml += L'\xFFFD';
                }
        }
        ++text;
    }
}

// The text holds a character that the element keeps.
bool HoldsText(const wchar_t* text) {
    for (; *text; ++text)
        if (*text >= 0x20 ? *text < 0xFFFE : *text == L'\t' || *text == L'\n' || *text == L'\r') return true;
    return false;
}

bool IsXmlSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

bool Is(const wchar_t* name, int length, const wchar_t* expected) {
    return static_cast<std::size_t>(length) == wcslen(expected) && wmemcmp(name, expected, length) == 0;
}

// What the SAX reader of Wine does not pass on as the DOM has it: processing instructions (it
// reports none), and a CR written as a character reference (it makes it a line feed). And a
// DTD, whose declarations BrokenIntoLines would change.
bool HasWhatSaxLoses(const wchar_t* text, std::size_t length) {
    for (std::size_t at = 1; at + 1 < length; ++at) {
        // The XML declaration comes first.
        if (text[at] == L'?' && text[at - 1] == L'<' && at > 1) return true;
        if (text[at] == L'!' && text[at - 1] == L'<' && text[at + 1] == L'D') return true;
        if (text[at] != L'#' || text[at - 1] != L'&') continue;
        const bool hex = text[at + 1] == L'x';
        wchar_t* end = nullptr;
        if (wcstoul(text + at + 1 + (hex ? 1 : 0), &end, hex ? 16 : 10) == L'\r') return true;
    }
    return false;
}

// The text to parse: the list's text with a line feed between every '>' and '<'. The SAX reader
// of Wine finds the column of each event by walking back to the line's start, so a list on one
// line took time by the square of its length. There the line feeds stand between elements,
// where the DOM keeps no white space, at the end of a field's text, which loses its trailing
// white space, or where no text is read (in comments and sections of elements that are no
// fields, outside the document element). Markup within a field, a section or a comment in a sel
// and a DTD go to the DOM with the text as it is.
struct Lines {
    _variant_t text;
    std::size_t selEnds = 0;  // the "</sel>" it holds, for reserving the records
};

Lines BrokenIntoLines(const wchar_t* text, std::size_t length) {
    static constexpr wchar_t kSelEnd[] = L"</sel>";
    Lines lines;
    std::size_t breaks = 0;
    for (std::size_t at = 1; at < length; ++at) {
        if (text[at] != L'<') continue;
        if (text[at - 1] == L'>') ++breaks;
        if (wcsncmp(text + at, kSelEnd, 6) == 0) ++lines.selEnds;
    }
    BSTR& broken = lines.text.bstrVal;
    broken = SysAllocStringLen(nullptr, static_cast<UINT>(length + breaks));
    if (!broken) throw std::bad_alloc();
    lines.text.vt = VT_BSTR;
    wchar_t* out = broken;
    for (std::size_t at = 0; at < length; ++at) {
        if (at > 0 && text[at] == L'<' && text[at - 1] == L'>') *out++ = L'\n';
        *out++ = text[at];
    }
    return lines;
}

// Collects the sel records of one parse. It lives on the stack of ReadListWithSax, which
// releases the reader before it, so the reader's references do not count.
class ListHandler final : public ISAXContentHandler, public ISAXLexicalHandler {
  public:
    // Appends to `records` while it reads; Finish leaves there what the DOM walk would have.
    explicit ListHandler(std::vector<VdxManager::File>& records) : records_(records), first_(records.size()) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (InlineIsEqualGUID(iid, IID_IUnknown) || InlineIsEqualGUID(iid, IidOf<ISAXContentHandler>()))
            *object = static_cast<ISAXContentHandler*>(this);
        else if (InlineIsEqualGUID(iid, IidOf<ISAXLexicalHandler>()))
            *object = static_cast<ISAXLexicalHandler*>(this);
        else
            return *object = nullptr, E_NOINTERFACE;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE putDocumentLocator(ISAXLocator*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE startDocument() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE endDocument() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE startPrefixMapping(const wchar_t*, int, const wchar_t*, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE endPrefixMapping(const wchar_t*, int) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE startElement(const wchar_t*, int, const wchar_t*, int localLength, const wchar_t* name,
                                           int length, ISAXAttributes* attributes) override {
        return Guarded([&] { return StartElement(name, length, localLength, attributes); });
    }
    HRESULT STDMETHODCALLTYPE endElement(const wchar_t*, int, const wchar_t*, int, const wchar_t*, int) override {
        return Guarded([&] { return EndElement(); });
    }
    HRESULT STDMETHODCALLTYPE characters(const wchar_t* chars, int length) override {
        return Guarded([&] { return Characters(chars, length); });
    }
    HRESULT STDMETHODCALLTYPE ignorableWhitespace(const wchar_t* chars, int length) override {
        return characters(chars, length);
    }
    HRESULT STDMETHODCALLTYPE processingInstruction(const wchar_t*, int, const wchar_t*, int) override {
        return OtherNode();
    }
    HRESULT STDMETHODCALLTYPE skippedEntity(const wchar_t*, int) override { return LeaveToDom(); }

    HRESULT STDMETHODCALLTYPE startDTD(const wchar_t*, int, const wchar_t*, int, const wchar_t*, int) override {
        return LeaveToDom();
    }
    HRESULT STDMETHODCALLTYPE endDTD() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE startEntity(const wchar_t*, int) override { return LeaveToDom(); }
    HRESULT STDMETHODCALLTYPE endEntity(const wchar_t*, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE startCDATA() override {
        return field_ != ListField::None || AtSelLevel(depth_) ? LeaveToDom() : S_OK;
    }
    HRESULT STDMETHODCALLTYPE endCDATA() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE comment(const wchar_t*, int) override { return OtherNode(); }

    // Leaves in `records` what the DOM walk would have appended. Out of memory, the records
    // read whole stay and std::bad_alloc is raised.
    SaxRead Finish() {
        if (outOfMemory_) {
            records_.resize(std::min({badSel_, records_.size(), openSels_.empty() ? records_.size() : openSels_.front().index}));
            throw std::bad_alloc();
        }
        if (leftToDom_) {
            records_.resize(first_);
            return SaxRead::NeedsDom;
        }
        if (badSel_ >= records_.size()) return SaxRead::Read;
        records_.resize(badSel_);
        return SaxRead::BadSel;
    }
    void LeaveToDomAfterFailure() { leftToDom_ = true; }

  private:
    struct OpenSel {
        std::size_t index;
        int depth;
    };

    // No exception may pass into the reader.
    template <class Step>
    HRESULT Guarded(const Step& step) {
        try {
            return step();
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
            return E_OUTOFMEMORY;
        }
    }

    HRESULT StartElement(const wchar_t* name, int length, int localLength, ISAXAttributes* attributes) {
        // The DOM finds sel elements by their local name but fields by their whole name.
        if (localLength != length || HasXmlSpace(attributes)) return LeaveToDom();
        ++depth_;
        if (field_ != ListField::None) return LeaveToDom();
        if (AtSelLevel(depth_ - 1)) {
            field_ = ListFieldNamed(name, length);
            fieldDepth_ = depth_;
            text_.clear();
        }
        // The document element itself is no record.
        if (depth_ >= 2 && Is(name, length, L"sel")) {
            openSels_.push_back({records_.size(), depth_});
            records_.emplace_back();
        }
        return S_OK;
    }

    HRESULT EndElement() {
        if (field_ != ListField::None && depth_ == fieldDepth_) {
            SetListField(records_[openSels_.back().index], field_, TrimmedText());
            field_ = ListField::None;
        }
        if (AtSelLevel(depth_)) openSels_.pop_back();
        --depth_;
        return S_OK;
    }

    HRESULT Characters(const wchar_t* chars, int length) {
        if (field_ != ListField::None) {
            text_.append(chars, length);
        } else if (AtSelLevel(depth_)) {
            // The DOM keeps no white space between elements.
            for (int n = 0; n < length; ++n)
                if (!IsXmlSpace(chars[n])) return MarkBadSel();
        }
        return S_OK;
    }

    // The DOM's text of an element holding only text: without its leading and trailing white
    // space. Trimmed where it stands, so that the text ends with a NUL.
    std::wstring_view TrimmedText() {
        std::size_t end = text_.size();
        while (end > 0 && IsXmlSpace(text_[end - 1])) --end;
        text_.resize(end);
        std::size_t begin = 0;
        while (begin < end && IsXmlSpace(text_[begin])) ++begin;
        return std::wstring_view(text_).substr(begin);
    }

    // The element at `depth` is a sel whose record is being read.
    bool AtSelLevel(int depth) const { return !openSels_.empty() && openSels_.back().depth == depth; }

    static bool HasXmlSpace(ISAXAttributes* attributes) {
        int count = 0;
        if (!attributes || FAILED(attributes->getLength(&count))) return false;
        for (int n = 0; n < count; ++n) {
            const wchar_t* name = nullptr;
            int length = 0;
            if (SUCCEEDED(attributes->getQName(n, &name, &length)) && Is(name, length, L"xml:space")) return true;
        }
        return false;
    }

    // A node that is neither an element nor text: the DOM refuses it as a child of a sel.
    HRESULT OtherNode() {
        if (field_ != ListField::None) return LeaveToDom();
        return AtSelLevel(depth_) ? MarkBadSel() : S_OK;
    }
    HRESULT MarkBadSel() {
        if (openSels_.back().index < badSel_) badSel_ = openSels_.back().index;
        return S_OK;
    }
    HRESULT LeaveToDom() {
        leftToDom_ = true;
        return E_ABORT;
    }

    std::vector<VdxManager::File>& records_;
    const std::size_t first_;
    std::vector<OpenSel> openSels_;
    std::size_t badSel_ = static_cast<std::size_t>(-1);
    int depth_ = 0;
    ListField field_ = ListField::None;
    int fieldDepth_ = 0;
    std::wstring text_;
    bool leftToDom_ = false;
    bool outOfMemory_ = false;
};

}  // namespace

// Sibling by sibling: the DOM's child list finds its i-th item by walking from the first, which
// made a list of thousands of files quadratic.
void ForEachChild(IXMLDOMNode* node, const std::function<void(IXMLDOMNode*)>& visit) {
    if (!node) RaiseMissing();
    IXMLDOMNodePtr child;
    Check(node->get_firstChild(&child));
    while (child) {
        visit(child);
        IXMLDOMNodePtr next;
        Check(child->get_nextSibling(&next));
        child = next;
    }
}

HRESULT CreateDomDocument(IXMLDOMDocumentPtr& document) {
    return document.CreateInstance(kClsidDomDocument60, nullptr, CLSCTX_INPROC_SERVER);
}

void AppendTextElement(std::wstring& xml, const wchar_t* name, const std::wstring& text) {
    xml += L'<';
    xml += name;
    if (!HoldsText(text.c_str())) {
        xml += L"/>";
        return;
    }
    xml += L'>';
    AppendEscaped(xml, text.c_str());
    xml += L"</";
    xml += name;
    xml += L'>';
}

void AppendNumberElement(std::wstring& xml, const wchar_t* name, long number) {
    char digits[16];
    const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    xml += L'<';
    xml += name;
    xml += L'>';
    for (const char* digit = digits; digit < end; ++digit) xml += static_cast<wchar_t>(*digit);
    xml += L"</";
    xml += name;
    xml += L'>';
}

ListField ListFieldNamed(const wchar_t* name, int length) {
    switch (length) {
        case 3:
            return Is(name, length, L"ver") ? ListField::Version : ListField::None;
        case 4:
            if (Is(name, length, L"path")) return ListField::Path;
            return Is(name, length, L"conf") ? ListField::Configuration : ListField::None;
        case 5:
            return Is(name, length, L"extra") ? ListField::Extra : ListField::None;
        case 6:
            return Is(name, length, L"doc_id") ? ListField::DocId : ListField::None;
        case 7:
            return Is(name, length, L"proj_id") ? ListField::ProjId : ListField::None;
        default:
            return ListField::None;
    }
}

void SetListField(VdxManager::File& record, ListField field, std::wstring_view text) {
    switch (field) {
        case ListField::Path:
            record.path = text;
            break;
        case ListField::Version:
            record.version = _wtol(text.data());
            break;
        case ListField::Configuration:
            record.configuration = text;
            break;
        case ListField::Extra:
            record.extra = text;
            break;
        case ListField::DocId:
            record.docId = _wtol(text.data());
            break;
        case ListField::ProjId:
            record.projId = _wtol(text.data());
            break;
        case ListField::None:
            break;
    }
}

SaxRead ReadListWithSax(BSTR text, std::vector<VdxManager::File>& records) {
    if (!text || HasWhatSaxLoses(text, SysStringLen(text))) return SaxRead::NeedsDom;
    ListHandler handler(records);
    {
        ComPtr<ISAXXMLReader> reader;
        if (FAILED(reader.CreateInstance(kClsidSaxReader60, nullptr, CLSCTX_INPROC_SERVER))) return SaxRead::NeedsDom;
        VARIANT lexical;
        lexical.vt = VT_UNKNOWN;
        lexical.punkVal = static_cast<ISAXContentHandler*>(&handler);
        if (FAILED(reader->putContentHandler(&handler)) ||
            FAILED(reader->putProperty(L"http://xml.org/sax/properties/lexical-handler", lexical)))
            return SaxRead::NeedsDom;
        const Lines lines = BrokenIntoLines(text, SysStringLen(text));
        // A record as written takes more than 64 characters; the cap keeps what a text of many
        // end tags and nothing else reserves to a few bytes a character.
        records.reserve(records.size() + std::min<std::size_t>(lines.selEnds, SysStringLen(text) / 64));
        // A text that does not parse is the DOM's to judge as well.
        if (FAILED(reader->parse(lines.text))) handler.LeaveToDomAfterFailure();
    }
    return handler.Finish();
}

}  // namespace vdxmanager
