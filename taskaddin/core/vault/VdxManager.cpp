// VdxManager: binding to a vault, the task type, the file types, and the two XML file lists
// (__selection_list and __output_list) that a task keeps in its task instance.
#include "VdxManager.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <optional>

#include "Constants.h"
#include "VdxManagerSupport.h"
#include "VdxManagerXml.h"

using namespace vdxmanager;

namespace {

// The text after the last dot of the path, or the whole path without a dot.
std::wstring TextAfterLastDot(const std::wstring& path) {
    const std::size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? path : path.substr(dot + 1);
}

bool IsOneOf(const std::wstring& text, std::initializer_list<const wchar_t*> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const wchar_t* name) { return EqualIgnoringCase(text, name); });
}

// The text of a value that a list stores; anything that is no text and cannot become one is an
// empty text.
std::wstring ValueText(_variant_t& value) {
    if (value.vt == VT_BSTR) return TextOf(value.bstrVal);
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) return std::wstring();
    if (FAILED(VariantChangeType(&value, &value, 0, VT_BSTR))) return std::wstring();
    return TextOf(value.bstrVal);
}

// The MSXML that Wine provides overruns a buffer on an XML declaration whose version is about 30
// characters long, and the process dies. No writer of the lists makes such a declaration; a text
// with one is refused before it is parsed.
constexpr std::size_t kLongestXmlVersion = 16;

bool HasOverlongXmlVersion(std::wstring_view text) {
    for (std::size_t at = text.find(L"<?xml"); at != std::wstring::npos; at = text.find(L"<?xml", at + 1)) {
        const std::size_t end = text.find(L"?>", at);
        const std::wstring_view declaration = text.substr(at, end == text.npos ? end : end - at);
        const std::size_t version = declaration.find(L"version");
        if (version == std::wstring::npos) continue;
        const std::size_t open = declaration.find_first_of(L"\"'", version);
        if (open == std::wstring::npos) continue;
        const std::size_t close = declaration.find(declaration[open], open + 1);
        const std::size_t length = (close == std::wstring::npos ? declaration.size() : close) - open - 1;
        if (length > kLongestXmlVersion) return true;
    }
    return false;
}

// The record that a list's sel element describes.
VdxManager::File ReadListRecord(IXMLDOMNode* sel) {
    VdxManager::File record;
    ForEachChild(sel, [&record](IXMLDOMNode* child) {
        DOMNodeType type = NODE_INVALID;
        Check(child->get_nodeType(&type));
        if (type != NODE_ELEMENT) RaiseMissing();
        _bstr_t name;
        _bstr_t text;
        Check(child->get_nodeName(name.GetAddress()));
        Check(child->get_text(text.GetAddress()));
        const std::wstring tag = TextOf(name);
        SetListField(record, ListFieldNamed(tag.c_str(), static_cast<int>(tag.size())), TextOf(text));
    });
    return record;
}

// The list's text loaded into the DOM, for the texts that the SAX pass leaves to it.
HRESULT ReadListWithDom(BSTR text, std::vector<VdxManager::File>& records) {
    IXMLDOMDocumentPtr document;
    const HRESULT hr = CreateDomDocument(document);
    if (FAILED(hr)) return hr;
    // A text that does not parse leaves no document element, which the next step refuses.
    VARIANT_BOOL loaded = VARIANT_FALSE;
    Check(document->loadXML(text, &loaded));
    IXMLDOMElementPtr root;
    Check(document->get_documentElement(&root));
    if (!root) RaiseMissing();
    IXMLDOMNodeListPtr sels;
    Check(root->getElementsByTagName(_bstr_t(L"sel"), &sels));
    if (!sels) RaiseMissing();
    // In order through nextNode: the list's i-th item is found by walking from the first.
    IXMLDOMNodePtr sel;
    for (Check(sels->nextNode(&sel)); sel; Check(sels->nextNode(&sel))) records.push_back(ReadListRecord(sel));
    return S_OK;
}

// The four elements that name a file version: an output's are its source's.
void AppendFileElements(std::wstring& xml, const VdxManager::File& file) {
    AppendNumberElement(xml, L"doc_id", file.docId);
    AppendNumberElement(xml, L"proj_id", file.projId);
    AppendTextElement(xml, L"path", file.path);
    AppendNumberElement(xml, L"ver", file.version);
}

std::wstring PrinterName(IVdxTaskInstance* task) {
    if (!task) RaiseMissing();
    _variant_t value;
    // A missing or unreadable name leaves the element empty.
    task->GetValue(_bstr_t(taskvalue::kPrinterName.name), &value);
    return ValueText(value);
}

}  // namespace

std::wstring GetLocalComputerName() {
    // Initialised once; a read that fails raises, keeps nothing, and the next call tries again.
    static const std::wstring name = [] {
        wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
        DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
        if (!GetComputerNameW(buffer, &size)) ThrowHostError(HRESULT_FROM_WIN32(GetLastError()));
        return std::wstring(buffer, size);
    }();
    return name;
}

bool IsSupportedFileType(const std::wstring& path, long mode) {
    if (mode != 1 && mode != 2) return true;
    using namespace fileext;
    return IsOneOf(TextAfterLastDot(path),
                   {kFhdprt, kFhdasm, kFhddrw, kDrw,    kAsm, kDxf, kDwg,    kPsd,    kAi,  kLfp,
                    kFhdlfp, kPrtdot, kAsmdot, kDrwdot, kXT,  kXB,  kXmtTxt, kXmtBin, kIgs, kIges,
                    kStep,   kStp,    kSat,    kVda,    kStl, kKvg, kXpr,    kXas,    kIpt, kIam,
                    kPar,    kPsm,    kCkd,    kEmn,    kBrd, kBdf, kIdb,    k3dm});
}

bool VdxManager::IsNativeCadFile(const File& record) {
    using namespace fileext;
    return IsOneOf(TextAfterLastDot(record.path), {kFhdprt, kFhdasm, kFhddrw});
}

HRESULT VdxManager::Init(IVdxVault* vault, long taskType, bool replaceOutput) {
    outputs_.clear();
    outputKeys_.clear();
    currentSource_ = nullptr;
    vault_ = vault;
    taskType_ = taskType;
    replaceOutput_ = replaceOutput;
    if (!vault) RaiseMissing();
    _bstr_t root;
    const HRESULT hr = vault->GetRootFolderPath(root.GetAddress());
    if (FAILED(hr)) return hr;
    vaultRoot_ = TextOf(root);
    return S_OK;
}

HRESULT VdxManager::ReadTaskType(IVdxTaskInstance* task, long& taskType) {
    if (!task) return E_POINTER;
    _variant_t value;
    const HRESULT hr = task->GetValue(_bstr_t(taskvalue::kType.name), &value);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) {
        taskType = TaskTypeScript;
        return hr;
    }
    if (value.vt != VT_I4) Check(VariantChangeType(&value, &value, 0, VT_I4));
    taskType = value.lVal;
    return hr;
}

HRESULT VdxManager::ReadFileList(IVdxTaskInstance* task, std::vector<File>& records, bool outputsWanted) {
    if (!task) return E_POINTER;
    try {
        long type = 0;
        ReadTaskType(task, type);
        const wchar_t* name = outputsWanted && type == TaskTypeConversion ? taskvalue::kOutputList.name
                                                                          : taskvalue::kSelectionList.name;
        _variant_t value;
        HRESULT hr = task->GetValue(_bstr_t(name), &value);
        if (hr != S_OK) return hr;
        if (value.vt != VT_BSTR) Check(VariantChangeType(&value, &value, 0, VT_BSTR));
        if (HasOverlongXmlVersion(std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal)))) RaiseMissing();
        switch (ReadListWithSax(value.bstrVal, records)) {
            case SaxRead::Read:
                break;
            case SaxRead::BadSel:
                RaiseMissing();
            case SaxRead::NeedsDom:
                return ReadListWithDom(value.bstrVal, records);
        }
    } catch (const _com_error& error) {
        return error.Error();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT VdxManager::WriteFileList(IVdxTaskInstance* task, long taskType,
                                  const std::vector<File*>* selection) {
    try {
        std::vector<const File*> records;
        if (selection) {
            for (const File* record : *selection)
                if (record) records.push_back(record);
        } else {
            for (const File& output : outputs_) records.push_back(&output);
        }

        std::wstring xml;
        // About what a selected file of a vault path takes, so that the text grows once or twice.
        xml.reserve(16 + records.size() * 192);
        xml += L"<sels>";
        // Read once per list, at the first selected file; outputs do not need it.
        std::optional<std::wstring> printer;
        bool empty = true;
        for (const File* record : records) {
            if (record->isLog) continue;
            empty = false;
            xml += L"<sel>";
            if (record->source) {
                AppendFileElements(xml, *record->source);
                AppendTextElement(xml, L"conf", record->outputConfiguration);
                if (taskType == TaskTypeConversion) AppendTextElement(xml, L"extra", record->path);
            } else {
                if (!printer) printer = PrinterName(task);
                AppendFileElements(xml, *record);
                if (!record->configuration.empty()) AppendTextElement(xml, L"conf", record->configuration);
                if (taskType == TaskTypePrint) AppendTextElement(xml, L"extra", *printer);
            }
            xml += L"</sel>";
        }
        if (empty)
            xml = L"<sels/>";
        else
            xml += L"</sels>";

        _variant_t list;
        list.bstrVal = SysAllocStringLen(xml.data(), static_cast<UINT>(xml.size()));
        if (!list.bstrVal) throw std::bad_alloc();
        list.vt = VT_BSTR;
        if (!task) return E_POINTER;
        const wchar_t* name = selection ? taskvalue::kSelectionList.name : taskvalue::kOutputList.name;
        const HRESULT hr = task->SetValue(_bstr_t(name), list);
        if (FAILED(hr)) return hr;
    } catch (const _com_error& error) {
        return error.Error();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
