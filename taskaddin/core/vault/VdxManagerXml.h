// The XML of the file lists: the text written directly, read in one pass by MSXML 6's SAX
// reader, and the MSXML 6 DOM for the lists that pass does not take. mingw declares the DOM and
// SAX interfaces but not the MSXML 6 class ids, no interface ids for SAX, and no smart pointers
// for them.
#pragma once
#include <comdef.h>
#include <msxml2.h>
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "VdxManager.h"

_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument, IID_IXMLDOMDocument);
_COM_SMARTPTR_TYPEDEF(IXMLDOMElement, IID_IXMLDOMElement);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNode, IID_IXMLDOMNode);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNodeList, IID_IXMLDOMNodeList);

__CRT_UUID_DECL(ISAXXMLReader, 0xa4f96ed0, 0xf829, 0x476e, 0x81, 0xc0, 0xcd, 0xc7, 0xbd, 0x2a, 0x08, 0x02)
__CRT_UUID_DECL(ISAXContentHandler, 0x1545cdfa, 0x9e4e, 0x4497, 0xa8, 0xa4, 0x2b, 0xf7, 0xd0, 0x11, 0x2c, 0x44)
__CRT_UUID_DECL(ISAXLexicalHandler, 0x7f85d5f5, 0x47a8, 0x4497, 0xbd, 0xa5, 0x84, 0xba, 0x04, 0x81, 0x9e, 0xa6)

namespace vdxmanager {

inline constexpr CLSID kClsidDomDocument60 = {
    0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
inline constexpr CLSID kClsidSaxReader60 = {
    0x88D96A0C, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};

// Calls visit(child) for every child node of `node`, in order. Raises on DOM failures and on a
// missing node.
void ForEachChild(IXMLDOMNode* node, const std::function<void(IXMLDOMNode*)>& visit);

// A new, empty MSXML 6 document.
HRESULT CreateDomDocument(IXMLDOMDocumentPtr& document);

// Appends the element `name` holding `text` to a list's XML text, as the DOM wrote it: the text
// up to its first NUL, escaped, without the characters XML cannot hold; with nothing left, an
// empty element.
void AppendTextElement(std::wstring& xml, const wchar_t* name, const std::wstring& text);
void AppendNumberElement(std::wstring& xml, const wchar_t* name, long number);

// The fields of a sel that a record takes, by their element names (case-sensitive).
enum class ListField { None, Path, Version, Configuration, Extra, DocId, ProjId };
ListField ListFieldNamed(const wchar_t* name, int length);
// Sets the record's field from an element's text, which ends with a NUL; numbers by the C
// library's atol rules.
void SetListField(VdxManager::File& record, ListField field, std::wstring_view text);

// Reading a list's text in one pass of MSXML 6's SAX reader, with what the DOM walk gave: the
// sel elements below the document element at any depth in document order, each child of a sel
// an element, a field's text without its leading and trailing white space.
enum class SaxRead {
    Read,      // the records are appended
    BadSel,    // the records before the first sel holding other than elements are appended
    NeedsDom,  // nothing is appended: the text does not parse, or it holds XML whose reading
               // the pass leaves to the DOM (a DTD, processing instructions, prefixed names,
               // xml:space, markup or sections in a field, a section in a sel)
};
SaxRead ReadListWithSax(BSTR text, std::vector<VdxManager::File>& records);

}  // namespace vdxmanager
