#include "CFHDocument.h"

#include <shlwapi.h>

#include <cwchar>
#include <exception>

#include "CFHView.h"
#include "ComError.h"
#include "Constants.h"
#include "FHManager.h"
#include "SafeArray.h"
#include "TaskValues.h"
#include "VdxManager.h"

namespace {

// With this user preference on, the CAD application refreshes the displayed texts itself.
constexpr long kPreferenceRefreshesViewTexts = 347;
// The first CAD version that refreshes a drawing's displayed view texts.
constexpr WORD kRefreshingMajor = 21;
constexpr WORD kRefreshingMinor = 3;

std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// A text property of `object`; false when it cannot be read.
template <class Object, class Getter>
bool ReadText(Object* object, Getter getter, std::wstring& text) {
    BSTR value = nullptr;
    const HRESULT hr = (object->*getter)(&value);
    const _bstr_t owner(value, false);
    if (FAILED(hr)) return false;
    text = Text(value);
    return true;
}

void Check(HRESULT hr) {
    if (FAILED(hr)) ThrowComError(hr, L"");
}

// Calls `each` with every element of an array of objects, as the CAD application hands them
// out: VT_ARRAY of VT_DISPATCH, or of VARIANTs that hold objects (null for a missing one).
// VT_EMPTY is no array. Raises what the array raises.
template <class Each>
void ForEachObject(const VARIANT& objects, Each each) {
    if (V_VT(&objects) == VT_EMPTY) return;
    if (V_VT(&objects) == (VT_ARRAY | VT_DISPATCH)) {
        SafeArray<IDispatch*> array(V_ARRAY(&objects));
        for (LONG i = 0; i < array.Count(); ++i) each(array[i]);
    } else if (V_VT(&objects) == (VT_ARRAY | VT_VARIANT)) {
        SafeArray<VARIANT> array(V_ARRAY(&objects));
        for (LONG i = 0; i < array.Count(); ++i)
            each(V_VT(&array[i]) == VT_DISPATCH ? V_DISPATCH(&array[i]) : nullptr);
    } else {
        ThrowComError(DISP_E_TYPEMISMATCH, L"");
    }
}

// The same for an array of arrays (a drawing's views, one array per sheet).
template <class Each>
void ForEachArray(const VARIANT& arrays, Each each) {
    if (V_VT(&arrays) == VT_EMPTY) return;
    if (V_VT(&arrays) != (VT_ARRAY | VT_VARIANT)) ThrowComError(DISP_E_TYPEMISMATCH, L"");
    SafeArray<VARIANT> array(V_ARRAY(&arrays));
    for (LONG i = 0; i < array.Count(); ++i) each(array[i]);
}

// The object `element` as interface I; a missing element raises E_POINTER.
template <class Pointer>
Pointer Required(IDispatch* element) {
    if (!element) ThrowComError(E_POINTER, L"");
    Pointer object;
    Check(element->QueryInterface(object.GetIID(), reinterpret_cast<void**>(&object)));
    return object;
}

void CopyTextToDisplayed(IFernTextItem* item) {
    BSTR text = nullptr;
    Check(item->get_Text(&text));
    const _bstr_t textOwner(text, false);
    BSTR displayed = nullptr;
    Check(item->get_DisplayedText(&displayed));
    const _bstr_t displayedOwner(displayed, false);
    if (Text(text) != Text(displayed)) Check(item->put_DisplayedText(text));
}

// Runs a recording step of a handler; a failure skips the file, the application never hears it.
template <class Step>
void Guarded(Step step) {
    try {
        step();
    } catch (const _com_error&) {
    } catch (const std::exception&) {
    }
}

}  // namespace

CFHDocument::CFHDocument(VdxManager* context, FHManager* controller, IUnknown* document, long documentType,
                         long taskType, WORD cadMajor, WORD cadMinor)
    : m_context(context),
      m_controller(controller),
      m_documentType(documentType),
      m_taskType(taskType),
      m_cadMajor(cadMajor),
      m_cadMinor(cadMinor) {
    if (document) document->QueryInterface(IID_IFernDocument, reinterpret_cast<void**>(&m_document));
}

// The view sinks go with the map, after the document sink let go of every connection.
CFHDocument::~CFHDocument() { Unadvise(); }

template <class Call>
HRESULT CFHDocument::WithEventsBase(Call call, HRESULT otherwise) {
    switch (m_documentType) {
        case ferncad::kPart:
            return call(static_cast<PartEventsSink&>(*this));
        case ferncad::kAssembly:
            return call(static_cast<AssemblyEventsSink&>(*this));
        case ferncad::kDrawing:
            return call(static_cast<DrawingEventsSink&>(*this));
        default:
            return otherwise;
    }
}

HRESULT CFHDocument::Advise() {
    HRESULT hr = E_UNEXPECTED;  // no view walked
    if (m_taskType == TaskTypePrint) {
        hr = AdviseViews();
        if (FAILED(hr)) return hr;
    }
    return WithEventsBase([this](auto& base) { return AdviseDocumentEvents(base); }, hr);
}

template <class Base>
HRESULT CFHDocument::AdviseDocumentEvents(Base& base) {
    if (!m_document) return E_INVALIDARG;
    if (base.IsAdvised()) return E_FAIL;
    // The events are described by the library of the running application's version.
    base.SetTypeLibraryVersion(m_cadMajor, base.m_wMinorVerNum);
    return base.DispEventAdvise(m_document);
}

// The result of the last view advised, E_UNEXPECTED when there was none; the first failure ends
// the walk. A view that has its sink already is skipped.
HRESULT CFHDocument::AdviseViews() {
    if (!m_document) return E_INVALIDARG;
    HRESULT result = E_UNEXPECTED;
    IFernModelViewPtr view;
    if (FAILED(m_document->FirstModelView(&view))) return result;
    while (view) {
        ComPtr<IUnknown> identity;
        HRESULT hr = view.QueryInterface(IID_IUnknown, &identity);
        if (FAILED(hr)) return hr;
        if (!m_views.contains(identity.GetInterfacePtr())) {
            auto sink = std::make_unique<CFHView>(this, identity, m_cadMajor);
            hr = sink->Advise();
            if (FAILED(hr)) return hr;
            m_views.emplace(identity.GetInterfacePtr(), std::move(sink));
            result = hr;
        }
        IFernModelViewPtr next;
        if (FAILED(view->NextModelView(&next))) break;
        view = next;
    }
    return result;
}

HRESULT CFHDocument::Unadvise() {
    if (m_detached) return S_OK;
    const HRESULT hr =
        !m_document ? E_INVALIDARG
                    : WithEventsBase([this](auto& base) { return UnadviseDocumentEvents(base); }, S_OK);
    for (auto& [identity, view] : m_views) view->Unadvise();
    m_document = nullptr;
    m_detached = true;
    return hr;
}

template <class Base>
HRESULT CFHDocument::UnadviseDocumentEvents(Base& base) {
    return base.IsAdvised() ? base.DispEventUnadvise(m_document) : S_OK;
}

bool CFHDocument::IsPartDxfDwg(const std::wstring& fileName) const {
    if (m_documentType != ferncad::kPart) return false;
    const wchar_t* extension = PathFindExtensionW(fileName.c_str());
    if (*extension != L'.') return false;
    return _wcsicmp(extension + 1, fileext::kDxf) == 0 || _wcsicmp(extension + 1, fileext::kDwg) == 0;
}

HRESULT CFHDocument::RecordSavedFile(BSTR fileName) {
    const std::wstring path = Text(fileName);
    if (IsPartDxfDwg(path)) return S_OK;
    Guarded([&] { RecordSavedOutput(path); });
    return S_OK;
}

HRESULT CFHDocument::RecordSheetMetalExport(BSTR fileName) {
    const std::wstring path = Text(fileName);
    if (!IsPartDxfDwg(path)) return S_OK;
    Guarded([&] {
        if (!m_controller->IsSheetMetalExportAs()) {
            RecordSavedOutput(path);
            return;
        }
        for (const std::wstring& file : SplitFlatPatternOutputs(path)) RecordSavedOutput(file);
    });
    return S_OK;
}

// The controller unadvises this sink and keeps it until no handler can run, so that it is not
// freed under this call; nothing of the sink is used after it.
HRESULT CFHDocument::OnDestroyNotify() {
    m_controller->DetachDocument(this);
    return S_OK;
}

void CFHDocument::RecordSavedOutput(const std::wstring& path) {
    if (m_context) m_context->EnsureVaultFolder(path);
    RecordOutput(path, false);
}

std::vector<std::wstring> CFHDocument::SplitFlatPatternOutputs(const std::wstring& fileName) {
    // Only the last element goes: a folder of the path may contain the file name as well.
    const std::wstring lastElement = PathFindFileNameW(fileName.c_str());
    const std::wstring folder = fileName.substr(0, fileName.size() - lastElement.size());
    const std::wstring suffix = L" - " + lastElement;

    std::vector<std::wstring> files;
    if (!m_document) return files;
    _variant_t features;
    Check(m_document->FlatPatternFeatures(&features));
    ForEachObject(features, [&](IDispatch* element) {
        IFernFeaturePtr feature;
        std::wstring name;
        if (element &&
            SUCCEEDED(element->QueryInterface(IID_IFernFeature, reinterpret_cast<void**>(&feature))) &&
            ReadText(feature.GetInterfacePtr(), &IFernFeature::Name, name))
            files.push_back(folder + name + suffix);
    });
    return files;
}

void CFHDocument::RecordOutput(const std::wstring& path, bool printed) {
    const std::wstring label = OutputLabel();
    m_controller->CountRecordedFile();
    // A print only counts: the printer's output is no file of the vault.
    if (!printed && m_context) m_context->RecordOutput(path, label, false);
}

// The current sheet or the active configuration, through the task's label choice in a
// conversion task; empty when it cannot be read.
std::wstring CFHDocument::OutputLabel() {
    const bool conversion = m_taskType == TaskTypeConversion;
    std::wstring label;
    if (!m_document) return label;
    if (m_documentType == ferncad::kDrawing) {
        if (ReadText(m_document.GetInterfacePtr(), &IFernDocument::CurrentSheetName, label) && conversion)
            label = m_controller->GetSheetLabel(label.c_str()).GetString();
        if (conversion && IsOlderThan21_3()) CopyViewItemTexts();
    } else if (m_documentType == ferncad::kPart || m_documentType == ferncad::kAssembly) {
        if (ReadText(m_document.GetInterfacePtr(), &IFernDocument::ActiveConfigurationName, label) &&
            conversion)
            label = m_controller->GetConfigurationLabel(label.c_str()).GetString();
    }
    return label;
}

bool CFHDocument::IsOlderThan21_3() const {
    return m_cadMajor < kRefreshingMajor || (m_cadMajor == kRefreshingMajor && m_cadMinor < kRefreshingMinor);
}

HRESULT CFHDocument::CopyViewItemTexts() {
    IFernCad* application = m_controller->Application();
    if (!application || !m_controller->IsRegressionMode() || !m_document) return S_FALSE;
    VARIANT_BOOL refreshes = VARIANT_TRUE;
    if (FAILED(application->GetPreferenceSwitch(kPreferenceRefreshesViewTexts, &refreshes)) ||
        refreshes != VARIANT_FALSE)
        return S_FALSE;
    try {
        _variant_t sheets;
        Check(m_document->DrawingViews(&sheets));
        ForEachArray(sheets, [](const VARIANT& sheet) {
            ForEachObject(sheet, [](IDispatch* element) {
                const IFernDrawingViewPtr view = Required<IFernDrawingViewPtr>(element);
                _variant_t items;
                Check(view->TextItems(&items));
                ForEachObject(items, [](IDispatch* item) {
                    CopyTextToDisplayed(Required<IFernTextItemPtr>(item).GetInterfacePtr());
                });
            });
        });
    } catch (const _com_error& error) {
        return error.Error();
    }
    return S_OK;
}

void CFHDocument::RecordPrintedDocument() {
    Guarded([this] {
        std::wstring path;
        if (m_document) ReadText(m_document.GetInterfacePtr(), &IFernDocument::PathName, path);
        RecordOutput(path, true);
    });
}
