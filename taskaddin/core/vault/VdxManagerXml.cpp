#include "VdxManagerXml.h"

#include "VdxManagerSupport.h"

namespace vdxmanager {

namespace {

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
            // A parser turns a bare CR into a line feed.
            case L'\r':
                xml += L"&#13;";
                break;
            default:
                xml += c;
        }
    }
}

void AppendNode(std::wstring& xml, IXMLDOMNode* node);

void AppendChildren(std::wstring& xml, IXMLDOMNode* node) {
    ForEachChild(node, [&xml](IXMLDOMNode* child) { AppendNode(xml, child); });
}

void AppendNode(std::wstring& xml, IXMLDOMNode* node) {
    DOMNodeType type = NODE_INVALID;
    Check(node->get_nodeType(&type));
    if (type == NODE_ELEMENT) {
        _bstr_t name;
        Check(node->get_nodeName(name.GetAddress()));
        VARIANT_BOOL hasChildren = VARIANT_FALSE;
        Check(node->hasChildNodes(&hasChildren));
        xml += L"<" + TextOf(name);
        if (!hasChildren) {
            xml += L"/>";
            return;
        }
        xml += L">";
        AppendChildren(xml, node);
        xml += L"</" + TextOf(name) + L">";
    } else if (type == NODE_TEXT || type == NODE_CDATA_SECTION) {
        _variant_t value;
        Check(node->get_nodeValue(&value));
        if (value.vt == VT_BSTR) AppendEscaped(xml, TextOf(value.bstrVal));
    }
}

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

HRESULT AppendTextElement(IXMLDOMDocument* document, IXMLDOMNode* parent, const wchar_t* name,
                          const std::wstring& text) {
    IXMLDOMElementPtr element;
    Check(document->createElement(_bstr_t(name), &element));
    if (!element) RaiseMissing();
    IXMLDOMNodePtr appended;
    Check(parent->appendChild(element, &appended));
    Check(element->put_text(_bstr_t(text.c_str())));
    return S_OK;
}

HRESULT AppendNumberElement(IXMLDOMDocument* document, IXMLDOMNode* parent, const wchar_t* name,
                            long number) {
    wchar_t text[16];
    swprintf(text, 16, L"%ld", number);
    return AppendTextElement(document, parent, name, text);
}

std::wstring SerializeDocument(IXMLDOMDocument* document) {
    std::wstring xml;
    AppendChildren(xml, document);
    return xml;
}

}  // namespace vdxmanager
