// The MSXML 6 DOM as the file lists use it. mingw declares the DOM interfaces but not the
// MSXML 6 document's class id, and no smart pointers for them.
#pragma once
#include <comdef.h>
#include <msxml2.h>
#include <windows.h>

#include <functional>
#include <string>

_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument, IID_IXMLDOMDocument);
_COM_SMARTPTR_TYPEDEF(IXMLDOMElement, IID_IXMLDOMElement);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNode, IID_IXMLDOMNode);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNodeList, IID_IXMLDOMNodeList);

namespace vdxmanager {

inline constexpr CLSID kClsidDomDocument60 = {
    0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};

// Calls visit(child) for every child node of `node`, in order. Raises on DOM failures and on a
// missing node.
void ForEachChild(IXMLDOMNode* node, const std::function<void(IXMLDOMNode*)>& visit);

// A new, empty MSXML 6 document.
HRESULT CreateDomDocument(IXMLDOMDocumentPtr& document);

// A new element `name` appended to `parent`, holding `text`. Raise on DOM failures.
HRESULT AppendTextElement(IXMLDOMDocument* document, IXMLDOMNode* parent, const wchar_t* name,
                          const std::wstring& text);
HRESULT AppendNumberElement(IXMLDOMDocument* document, IXMLDOMNode* parent, const wchar_t* name, long number);

// The XML text of the document's elements and texts, with nothing between the elements. The
// DOM's own text cannot be used: the MSXML 6 that Wine provides indents it with line breaks.
std::wstring SerializeDocument(IXMLDOMDocument* document);

}  // namespace vdxmanager
