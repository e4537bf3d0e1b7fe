#include "Document.h"

#include <cwchar>
#include <optional>

#include "Application.h"
#include "Events.h"
#include "OutputFiles.h"
#include "RunLog.h"
#include "TextFiles.h"
#include "Win32.h"
#include "directives/MacroHost.h"

namespace ferncad {

namespace {

bool IsDxfOrDwg(const std::wstring& path) {
    std::wstring format = FormatOf(path);
    return format == L"DXF" || format == L"DWG";
}

std::wstring FullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
}

DISPID SaveAsEvent(long type) {
    if (type == kPart) return kPartSaveAsNotify;
    if (type == kAssembly) return kAssemblySaveAsNotify;
    return kSaveNotify;
}

DISPID ExportEvent(long type) {
    if (type == kPart) return kPartExportDxfDwg;
    if (type == kAssembly) return kAssemblyExportDxfDwg;
    return kDrawingExportDxfDwg;
}

// A VT_ARRAY | VT_DISPATCH variant of `objects` for an out argument; VT_EMPTY when there are none.
template <class T>
HRESULT CopyObjects(const std::vector<ObjectRef<T>>& objects, VARIANT* out) {
    if (!out) return E_POINTER;
    VariantInit(out);
    if (objects.empty()) return S_OK;
    _variant_t array;
    array.parray = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(objects.size()));
    if (!array.parray) return E_OUTOFMEMORY;
    array.vt = VT_ARRAY | VT_DISPATCH;
    for (LONG i = 0; i < static_cast<LONG>(objects.size()); ++i) {
        HRESULT hr = SafeArrayPutElement(array.parray, &i, static_cast<IDispatch*>(objects[i].Get()));
        if (FAILED(hr)) return hr;
    }
    *out = array.Detach();
    return S_OK;
}

}  // namespace

HRESULT CopyText(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// CFernFeature

HRESULT CFernFeature::Init(const std::wstring& name) {
    m_name = name;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernFeature::Name(BSTR* name) { return CopyText(m_name, name); }

// CFernTextItem

HRESULT CFernTextItem::Init(const TextItemModel& model) {
    m_model = model;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernTextItem::get_Text(BSTR* text) { return CopyText(m_model.text, text); }

HRESULT STDMETHODCALLTYPE CFernTextItem::get_DisplayedText(BSTR* text) {
    return CopyText(m_model.displayed, text);
}

HRESULT STDMETHODCALLTYPE CFernTextItem::put_DisplayedText(BSTR text) {
    m_model.displayed = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    return S_OK;
}

// CFernDrawingView

HRESULT CFernDrawingView::Init(const DrawingViewModel& model) {
    m_sheet = model.sheet;
    m_name = model.name;
    m_texts.resize(model.texts.size());
    for (size_t i = 0; i < model.texts.size(); ++i) {
        HRESULT hr = MakeObject(m_texts[i], model.texts[i]);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernDrawingView::Name(BSTR* name) { return CopyText(m_name, name); }

HRESULT STDMETHODCALLTYPE CFernDrawingView::TextItems(VARIANT* items) { return CopyObjects(m_texts, items); }

// CFernModelView

HRESULT CFernModelView::Init(const std::wstring& name, const ObjectRef<CFernModelView>& next) {
    m_name = name;
    m_next = next;
    return S_OK;
}

void CFernModelView::NotifyPrinted(const std::wstring& printer, const std::wstring& outputFile) {
    FireEvent(IConnectionPointImpl<CFernModelView, &DIID_DViewEvents>::m_vec, kPrintNotify,
              {_variant_t(printer.c_str()), _variant_t(outputFile.c_str())});
}

HRESULT STDMETHODCALLTYPE CFernModelView::Name(BSTR* name) { return CopyText(m_name, name); }

HRESULT STDMETHODCALLTYPE CFernModelView::NextModelView(IFernModelView** view) { return m_next.CopyTo(view); }

// CFernDocument

HRESULT CFernDocument::Init(CFernCadApplication* application, const std::wstring& path,
                            const DocumentModel& model) {
    m_application = application;
    m_path = FullPath(path);
    m_model = model;
    // Built from the last view, so that each view can hold its successor.
    ObjectRef<CFernModelView> next;
    m_views.resize(m_model.views.size());
    for (size_t i = m_model.views.size(); i-- > 0;) {
        HRESULT hr = MakeObject(m_views[i], m_model.views[i], next);
        if (FAILED(hr)) return hr;
        next = m_views[i];
    }
    m_drawingViews.resize(m_model.drawingViews.size());
    for (size_t i = 0; i < m_model.drawingViews.size(); ++i) {
        HRESULT hr = MakeObject(m_drawingViews[i], m_model.drawingViews[i]);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

const IID& CFernDocument::EventsId() const {
    if (m_model.type == kPart) return DIID_DPartEvents;
    if (m_model.type == kAssembly) return DIID_DAssemblyEvents;
    return DIID_DDrawingEvents;
}

const CComDynamicUnkArray& CFernDocument::Sinks() const {
    if (m_model.type == kPart) return IConnectionPointImpl<CFernDocument, &DIID_DPartEvents>::m_vec;
    if (m_model.type == kAssembly) return IConnectionPointImpl<CFernDocument, &DIID_DAssemblyEvents>::m_vec;
    return IConnectionPointImpl<CFernDocument, &DIID_DDrawingEvents>::m_vec;
}

void CFernDocument::Fire(DISPID id, const std::wstring& fileName) {
    FireEvent(Sinks(), id, {_variant_t(fileName.c_str())});
}

bool CFernDocument::IsOwnPath(const std::wstring& path) const {
    return _wcsicmp(FullPath(path).c_str(), m_path.c_str()) == 0;
}

void CFernDocument::Close() {
    if (!m_application) return;
    FireEvent(Sinks(), kDestroyNotify);
    m_application = nullptr;
}

bool CFernDocument::Write(const std::wstring& target, const std::wstring& flatPattern) {
    std::optional<StlSettings> stl;
    if (FormatOf(target) == L"STL") stl = ReadStlSettings();
    return SUCCEEDED(WriteTextFile(target, DescribeExport(m_model, m_path, target, flatPattern, stl)));
}

long CFernDocument::SaveCopy(const std::wstring& target) {
    if (IsOwnPath(target)) {
        // The stand-in's documents never change: saving one under its own name writes nothing.
        Fire(kSaveNotify, m_path);
        Record(L"saved " + m_path);
        return macro::kNoError;
    }
    // Announced before the file exists, as the application does.
    Fire(SaveAsEvent(m_model.type), target);
    if (!Write(target, std::wstring())) return macro::kSaveFailed;
    Record(L"saved " + target);
    if (IsDxfOrDwg(target)) Fire(ExportEvent(m_model.type), target);
    return macro::kNoError;
}

long CFernDocument::ExportFlatPatterns(const std::wstring& target, bool onePerPattern) {
    if (m_model.type != kPart || m_model.flatPatterns.empty()) return macro::kSaveFailed;
    Fire(kPartSaveAsNotify, target);
    if (onePerPattern) {
        for (const auto& feature : m_model.flatPatterns) {
            std::wstring file = FlatPatternFileName(target, feature);
            if (!Write(file, feature)) return macro::kSaveFailed;
            Record(L"saved " + file);
        }
    } else {
        if (!Write(target, std::wstring())) return macro::kSaveFailed;
        Record(L"saved " + target);
    }
    Fire(kPartExportDxfDwg, target);
    return macro::kNoError;
}

long CFernDocument::Print(const std::wstring& outputFile, const std::wstring& printer) {
    if (FAILED(WriteTextFile(outputFile, DescribePrint(m_model, m_path, printer)))) return macro::kSaveFailed;
    Record(L"printed " + m_path + L" to " + outputFile);
    if (!m_views.empty()) m_views.front()->NotifyPrinted(printer, outputFile);
    return macro::kNoError;
}

HRESULT STDMETHODCALLTYPE CFernDocument::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (!InlineIsEqualGUID(iid, EventsId())) return CONNECT_E_NOCONNECTION;
    return IConnectionPointContainerImpl<CFernDocument>::FindConnectionPoint(iid, point);
}

HRESULT STDMETHODCALLTYPE CFernDocument::PathName(BSTR* path) { return CopyText(m_path, path); }

HRESULT STDMETHODCALLTYPE CFernDocument::DocumentType(long* type) {
    if (!type) return E_POINTER;
    *type = m_model.type;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernDocument::ActiveConfigurationName(BSTR* name) {
    bool has = m_model.type != kDrawing && !m_model.configurations.empty();
    return CopyText(has ? m_model.configurations.front() : std::wstring(), name);
}

HRESULT STDMETHODCALLTYPE CFernDocument::CurrentSheetName(BSTR* name) {
    bool has = m_model.type == kDrawing && !m_model.sheets.empty();
    return CopyText(has ? m_model.sheets.front() : std::wstring(), name);
}

HRESULT STDMETHODCALLTYPE CFernDocument::FirstModelView(IFernModelView** view) {
    ObjectRef<CFernModelView> first = m_views.empty() ? ObjectRef<CFernModelView>() : m_views.front();
    return first.CopyTo(view);
}

HRESULT STDMETHODCALLTYPE CFernDocument::NextDocument(IFernDocument** document) {
    if (!document) return E_POINTER;
    *document = nullptr;
    return m_application ? m_application->DocumentAfter(this, document) : S_OK;
}

HRESULT STDMETHODCALLTYPE CFernDocument::SaveAs(BSTR path, VARIANT_BOOL* saved) {
    if (!saved) return E_POINTER;
    if (!path || !*path) return E_INVALIDARG;
    *saved = SaveCopy(path) == macro::kNoError ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernDocument::FlatPatternFeatures(VARIANT* features) {
    if (!features) return E_POINTER;
    VariantInit(features);
    std::vector<ObjectRef<CFernFeature>> objects(m_model.flatPatterns.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        HRESULT hr = MakeObject(objects[i], m_model.flatPatterns[i]);
        if (FAILED(hr)) return hr;
    }
    return CopyObjects(objects, features);
}

HRESULT STDMETHODCALLTYPE CFernDocument::DrawingViews(VARIANT* views) {
    if (!views) return E_POINTER;
    VariantInit(views);
    if (m_model.type != kDrawing) return S_OK;
    _variant_t sheets;
    sheets.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(m_model.sheets.size()));
    if (!sheets.parray) return E_OUTOFMEMORY;
    sheets.vt = VT_ARRAY | VT_VARIANT;
    for (LONG i = 0; i < static_cast<LONG>(m_model.sheets.size()); ++i) {
        std::vector<ObjectRef<CFernDrawingView>> onSheet;
        for (const auto& view : m_drawingViews)
            if (view->Sheet() == m_model.sheets[static_cast<size_t>(i)]) onSheet.push_back(view);
        _variant_t sheet;
        HRESULT hr = CopyObjects(onSheet, &sheet);
        if (SUCCEEDED(hr)) hr = SafeArrayPutElement(sheets.parray, &i, &sheet);
        if (FAILED(hr)) return hr;
    }
    *views = sheets.Detach();
    return S_OK;
}

}  // namespace ferncad
