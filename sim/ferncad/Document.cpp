/*
 * Answers a client's queries about a loaded document and turns its save, export and print requests
 * into files, log records and events. Init copies the model and builds the views at once, while
 * feature, component and extension objects are made on request. What changes afterwards is small:
 * two indexes, the printer, the shared selection and the link to the application. A save fires its
 * events, then writes, then records; a print writes and records before its event. The document's
 * type decides which event interface, sink list and queries apply.
 */
#include "Document.h"

#include <cwchar>
#include <optional>

#include "Application.h"
#include "Events.h"
#include "Extension.h"
#include "OutputFiles.h"
#include "RunLog.h"
#include "TextFiles.h"
#include "Variants.h"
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
    // GetFullPathNameW returns 0 on failure and the needed size when the buffer is too small; in
    // both cases the path is handed back as it came.
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
}

// A type that is neither part nor assembly counts as a drawing, which has no separate save-as
// event here: it gets the plain save notification.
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
    // The _variant_t owns the array until Detach, so an early return frees it and leaves `out`
    // empty. Its type is set only once the array exists, since the destructor acts on the type.
    _variant_t array;
    array.parray = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(objects.size()));
    if (!array.parray) return E_OUTOFMEMORY;
    array.vt = VT_ARRAY | VT_DISPATCH;
    for (LONG i = 0; i < static_cast<LONG>(objects.size()); ++i) {
        // The array takes its own reference to each object, so the caller's vector may go away
        // afterwards.
        HRESULT hr = SafeArrayPutElement(array.parray, &i, static_cast<IDispatch*>(objects[i].Get()));
        if (FAILED(hr)) return hr;
    }
    *out = array.Detach();
    return S_OK;
}

// The index of `name` in `names`, ignoring case; names.size() when it is not there.
size_t IndexOf(const std::vector<std::wstring>& names, const std::wstring& name) {
    // The first match wins when names differ only in case. Callers must compare the result with
    // the size before they use it as an index.
    for (size_t i = 0; i < names.size(); ++i)
        if (_wcsicmp(names[i].c_str(), name.c_str()) == 0) return i;
    return names.size();
}

}  // namespace

// CFernFeature

HRESULT CFernFeature::Init(const std::wstring& name, const FeatureSelection& selection) {
    m_name = name;
    m_selection = selection;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernFeature::Name(BSTR* name) { return CopyText(m_name, name); }

// The selection belongs to the document, so selecting without `append` also drops the other
// features. With A and B selected, C without `append` leaves only C; A with `append` then gives C,
// A, and repeating that adds nothing. The order of selection is kept, and `selected` may be null.
HRESULT STDMETHODCALLTYPE CFernFeature::Select(VARIANT_BOOL append, VARIANT_BOOL* selected) {
    if (!append) m_selection->clear();
    if (IndexOf(*m_selection, m_name) == m_selection->size()) m_selection->push_back(m_name);
    return selected ? CopyFlag(true, selected) : S_OK;
}

// CFernTextItem

HRESULT CFernTextItem::Init(const TextItemModel& model) {
    m_model = model;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernTextItem::get_Text(BSTR* text) { return CopyText(m_model.text, text); }

HRESULT STDMETHODCALLTYPE CFernTextItem::get_DisplayedText(BSTR* text) {
    return CopyText(m_model.displayed, text);
}

// Changes only the displayed text, in this object's own copy of the model; get_Text still gives
// the original. A null BSTR is a valid empty string, and taking the length from SysStringLen keeps
// embedded null characters.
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

// Hands out the same item objects at every call, so a displayed text that a client has set is
// still there when it asks again.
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
                            const DocumentModel& model, bool imported) {
    m_application = application;
    // Made absolute at once, so that a later change of the current directory cannot alter which
    // file the document stands for.
    m_path = FullPath(path);
    m_model = model;
    m_imported = imported;
    m_printer = application->DefaultPrinter();
    HRESULT made = MakeObject(m_pageSetup);
    if (FAILED(made)) return made;
    // Built from the last view, so that each view can hold its successor.
    ObjectRef<CFernModelView> next;
    m_views.resize(m_model.views.size());
    // For three views `i` runs 2, 1, 0: view 2 gets an empty successor, view 1 gets view 2 and
    // view 0 gets view 1. Decrementing inside the test ends the loop at zero without the unsigned
    // index wrapping in the body.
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

// Must choose by type exactly as Sinks does: clients advise on the interface named here, and Fire
// reads the list chosen there.
const IID& CFernDocument::EventsId() const {
    if (m_model.type == kPart) return DIID_DPartEvents;
    if (m_model.type == kAssembly) return DIID_DAssemblyEvents;
    return DIID_DDrawingEvents;
}

// Each connection point base has its own m_vec, so the list must be named through its base.
const CComDynamicUnkArray& CFernDocument::Sinks() const {
    if (m_model.type == kPart) return IConnectionPointImpl<CFernDocument, &DIID_DPartEvents>::m_vec;
    if (m_model.type == kAssembly) return IConnectionPointImpl<CFernDocument, &DIID_DAssemblyEvents>::m_vec;
    return IConnectionPointImpl<CFernDocument, &DIID_DDrawingEvents>::m_vec;
}

void CFernDocument::Fire(DISPID id, const std::wstring& fileName) {
    FireEvent(Sinks(), id, {_variant_t(fileName.c_str())});
}

// Both sides are full paths, so a relative name of the same file matches too, ignoring case. An
// imported document has no own path: saving to the file it was read from is an ordinary save under
// another name.
bool CFernDocument::IsOwnPath(const std::wstring& path) const {
    return !m_imported && _wcsicmp(FullPath(path).c_str(), m_path.c_str()) == 0;
}

// The index is stored only after a match, so a failed call keeps the configuration that was
// active. Drawings have none to select.
bool CFernDocument::SelectConfiguration(const std::wstring& name) {
    size_t index = IndexOf(m_model.configurations, name);
    if (m_model.type == kDrawing || index == m_model.configurations.size()) return false;
    m_configuration = index;
    return true;
}

// The null application marks the document as closed, so a later call returns without a second
// event. It is cleared after the event, which lets a sink still reach the application through the
// document.
void CFernDocument::NotifyClosed() {
    if (!m_application) return;
    FireEvent(Sinks(), kDestroyNotify);
    m_application = nullptr;
}

// The range check matters for a part or assembly without configurations: index 0 is then already
// outside the list, and the name is empty.
std::wstring CFernDocument::ActiveConfiguration() const {
    bool has = m_model.type != kDrawing && m_configuration < m_model.configurations.size();
    return has ? m_model.configurations[m_configuration] : std::wstring();
}

std::wstring CFernDocument::CurrentSheet() const {
    bool has = m_model.type == kDrawing && m_sheet < m_model.sheets.size();
    return has ? m_model.sheets[m_sheet] : std::wstring();
}

std::wstring CFernDocument::ConfigurationOrSheet() const {
    return m_model.type == kDrawing ? CurrentSheet() : ActiveConfiguration();
}

bool CFernDocument::Write(const std::wstring& target, const std::wstring& flatPattern) {
    ExportFacts facts = FactsFor(target);
    facts.flatPattern = flatPattern;
    return WriteExport(facts);
}

// Saves under the own name or another one and returns a macro error code. The own name fires the
// plain save event and only records; another name fires the events of the type and then writes.
// Sinks have therefore already been told when a write fails.
long CFernDocument::SaveCopy(const std::wstring& target) {
    if (IsOwnPath(target)) {
        // The stand-in's documents never change: saving one under its own name writes nothing.
        Fire(kSaveNotify, m_path);
        Record(L"saved " + m_path);
        return macro::kNoError;
    }
    // Announced before the file exists, as the application does; a DXF or DWG export too.
    Fire(SaveAsEvent(m_model.type), target);
    // A DXF or DWG target gets two events in this order: the save, then the export.
    if (IsDxfOrDwg(target)) Fire(ExportEvent(m_model.type), target);
    if (!Write(target, std::wstring())) return macro::kSaveFailed;
    Record(L"saved " + target);
    return macro::kNoError;
}

// Writes one file for each flat pattern, or a single one for all. With patterns A and B and
// `onePerPattern`, two files are written and recorded, but sinks get just one pair of events,
// carrying `target` and not the names of the files. The first failed write ends the export, and
// the files before it stay. Anything but a part with patterns fails before an event is fired.
long CFernDocument::ExportFlatPatterns(const std::wstring& target, bool onePerPattern) {
    if (m_model.type != kPart || m_model.flatPatterns.empty()) return macro::kSaveFailed;
    // Announced before any file exists: the save, then the export.
    Fire(kPartSaveAsNotify, target);
    Fire(kPartExportDxfDwg, target);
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
    return macro::kNoError;
}

// Printing writes a text description of the print job to `outputFile`. The first model view then
// tells its sinks, so unlike with a save the file exists when they hear of it, and a failed write
// sends no event. A document without views prints silently.
long CFernDocument::Print(const std::wstring& outputFile, const std::wstring& printer) {
    if (FAILED(WriteTextFile(outputFile, DescribePrint(m_model, m_path, printer)))) return macro::kSaveFailed;
    Record(L"printed " + m_path + L" to " + outputFile);
    if (!m_views.empty()) m_views.front()->NotifyPrinted(printer, outputFile);
    return macro::kNoError;
}

HRESULT STDMETHODCALLTYPE CFernDocument::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    // The connection point map lists all three event interfaces, so without this test a part would
    // accept a sink for drawing events that it never fires.
    if (!InlineIsEqualGUID(iid, EventsId())) return CONNECT_E_NOCONNECTION;
    return IConnectionPointContainerImpl<CFernDocument>::FindConnectionPoint(iid, point);
}

// An imported document answers with an empty path, as one that has not been saved, although m_path
// still names the file it came from.
HRESULT STDMETHODCALLTYPE CFernDocument::PathName(BSTR* path) {
    return CopyText(m_imported ? std::wstring() : m_path, path);
}

HRESULT STDMETHODCALLTYPE CFernDocument::DocumentType(long* type) {
    if (!type) return E_POINTER;
    *type = m_model.type;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernDocument::ActiveConfigurationName(BSTR* name) {
    return CopyText(ActiveConfiguration(), name);
}

HRESULT STDMETHODCALLTYPE CFernDocument::CurrentSheetName(BSTR* name) { return CopyText(CurrentSheet(), name); }

HRESULT STDMETHODCALLTYPE CFernDocument::FirstModelView(IFernModelView** view) {
    ObjectRef<CFernModelView> first = m_views.empty() ? ObjectRef<CFernModelView>() : m_views.front();
    return first.CopyTo(view);
}

// A closed document has left the application's walk, so it gives a null successor with S_OK, which
// ends a client's loop.
HRESULT STDMETHODCALLTYPE CFernDocument::NextDocument(IFernDocument** document) {
    if (!document) return E_POINTER;
    *document = nullptr;
    return m_application ? m_application->DocumentAfter(this, document) : S_OK;
}

// Only bad arguments give a failure code. A save that fails still returns S_OK, with `saved`
// false, so callers must look at both.
HRESULT STDMETHODCALLTYPE CFernDocument::SaveAs(BSTR path, VARIANT_BOOL* saved) {
    if (!saved) return E_POINTER;
    if (!path || !*path) return E_INVALIDARG;
    *saved = SaveCopy(path) == macro::kNoError ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Makes new feature objects at each call, but all share m_selection: a feature from one call and a
// feature from another select into the same list.
HRESULT STDMETHODCALLTYPE CFernDocument::FlatPatternFeatures(VARIANT* features) {
    if (!features) return E_POINTER;
    VariantInit(features);
    std::vector<ObjectRef<CFernFeature>> objects(m_model.flatPatterns.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        HRESULT hr = MakeObject(objects[i], m_model.flatPatterns[i], m_selection);
        if (FAILED(hr)) return hr;
    }
    return CopyObjectList(objects, features);
}

// Gives one element for each sheet, in the order of the sheets, each holding an array of that
// sheet's views. A sheet without views keeps its place as an empty variant: with views on the
// second of two sheets only, the result is empty, then the array. Other document types get an
// empty variant.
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
        // The element is copied into the array, so `sheet` still frees its own content at the end
        // of each round.
        if (SUCCEEDED(hr)) hr = SafeArrayPutElement(sheets.parray, &i, &sheet);
        if (FAILED(hr)) return hr;
    }
    *views = sheets.Detach();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernDocument::Extension(IFernExtension** extension) {
    if (!extension) return E_POINTER;
    *extension = nullptr;
    ObjectRef<CFernExtension> made;
    // The downcast holds only because documents are created as CComObject<CFernDocument>; one made
    // in another way must not get here.
    HRESULT hr = MakeObject(made, ObjectRef<CFernDocument>(static_cast<CComObject<CFernDocument>*>(this)));
    return FAILED(hr) ? hr : made.CopyTo(extension);
}

HRESULT STDMETHODCALLTYPE CFernDocument::Activate() {
    if (m_application) m_application->ActivateDocument(this);
    return S_OK;
}

// The application does the closing, since it keeps the list of documents. Closing again does
// nothing and succeeds.
HRESULT STDMETHODCALLTYPE CFernDocument::Close() {
    if (m_application) m_application->CloseDocument(this);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernDocument::ConfigurationNames(VARIANT* names) {
    return CopyTexts(m_model.type == kDrawing ? std::vector<std::wstring>() : m_model.configurations, names);
}

HRESULT STDMETHODCALLTYPE CFernDocument::ShowConfiguration(BSTR name, VARIANT_BOOL* shown) {
    return CopyFlag(SelectConfiguration(TextOf(name)), shown);
}

HRESULT STDMETHODCALLTYPE CFernDocument::SheetNames(VARIANT* names) {
    return CopyTexts(m_model.type == kDrawing ? m_model.sheets : std::vector<std::wstring>(), names);
}

// A name that is not found leaves the current sheet as it was and reports false; a document that
// is not a drawing always reports false.
HRESULT STDMETHODCALLTYPE CFernDocument::ActivateSheet(BSTR name, VARIANT_BOOL* activated) {
    size_t index = IndexOf(m_model.sheets, TextOf(name));
    bool found = m_model.type == kDrawing && index < m_model.sheets.size();
    if (found) m_sheet = index;
    return CopyFlag(found, activated);
}

// Gives three values in a fixed order: paper code, width, height. An unknown sheet or another
// document type gives an empty variant with S_OK, so clients must test the variant before they
// index it.
HRESULT STDMETHODCALLTYPE CFernDocument::SheetProperties(BSTR name, VARIANT* properties) {
    if (!properties) return E_POINTER;
    VariantInit(properties);
    size_t index = IndexOf(m_model.sheets, TextOf(name));
    if (m_model.type != kDrawing || index == m_model.sheets.size()) return S_OK;
    SheetPaper paper = PaperOf(m_model, m_model.sheets[index]);
    _variant_t values;
    values.parray = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    if (!values.parray) return E_OUTOFMEMORY;
    values.vt = VT_ARRAY | VT_VARIANT;
    _variant_t elements[3] = {_variant_t(paper.code, VT_I4), _variant_t(paper.width), _variant_t(paper.height)};
    for (LONG i = 0; i < 3; ++i) {
        HRESULT hr = SafeArrayPutElement(values.parray, &i, &elements[i]);
        if (FAILED(hr)) return hr;
    }
    *properties = values.Detach();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernDocument::ThreeDViewNames(VARIANT* names) {
    return CopyTexts(m_model.threeDViews, names);
}

HRESULT STDMETHODCALLTYPE CFernDocument::Components(VARIANT_BOOL, VARIANT* components) {
    if (!components) return E_POINTER;
    VariantInit(components);
    if (m_model.type != kAssembly) return S_OK;
    // Components are files beside the assembly; the stand-in's assemblies have one level only.
    std::wstring folder = FolderOf(m_path);
    std::vector<ObjectRef<CFernComponent>> objects;
    // Resolves a file name against the assembly's folder: folder C:\jobs and file a give
    // C:\jobs\a. Without a folder, FullPath uses the current directory.
    auto add = [&](const std::wstring& file, bool isVirtual) {
        ObjectRef<CFernComponent> component;
        HRESULT hr = MakeObject(component, FullPath(folder.empty() ? file : folder + L"\\" + file), isVirtual);
        if (SUCCEEDED(hr)) objects.push_back(component);
        return hr;
    };
    // Ordinary components come first, then the virtual ones; the first failure abandons the whole
    // list.
    for (const auto& file : m_model.components)
        if (HRESULT hr = add(file, false); FAILED(hr)) return hr;
    for (const auto& file : m_model.virtualComponents)
        if (HRESULT hr = add(file, true); FAILED(hr)) return hr;
    return CopyObjectList(objects, components);
}

// Empties the list in place and does not replace it, because feature objects already handed out
// point to the same one.
HRESULT STDMETHODCALLTYPE CFernDocument::ClearSelection() {
    m_selection->clear();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernDocument::get_Printer(BSTR* printer) { return CopyText(m_printer, printer); }

// A refusal still returns S_OK, so a client learns of it only by reading the printer back. A
// closed document refuses every name, having no application to ask.
HRESULT STDMETHODCALLTYPE CFernDocument::put_Printer(BSTR printer) {
    // An unknown printer is refused: the document keeps the one it had.
    std::wstring name = TextOf(printer);
    if (m_application && m_application->IsKnownPrinter(name)) m_printer = name;
    return S_OK;
}

// Hands out the one object made in Init, so all clients of the document work on the same page
// setup.
HRESULT STDMETHODCALLTYPE CFernDocument::PageSetup(IFernPageSetup** setup) { return m_pageSetup.CopyTo(setup); }

}  // namespace ferncad
