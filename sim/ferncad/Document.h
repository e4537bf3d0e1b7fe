// The stand-in's documents, their model views and flat-pattern features. A document fires the
// events of its type only: DPartEvents, DAssemblyEvents or DDrawingEvents.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DocumentFile.h"
#include "ExportData.h"
#include "FernCadPtr.h"
#include "ObjectRef.h"
#include "OutputFiles.h"
#include "atlconnect.h"

namespace ferncad {

// Declares the COM objects through which clients see a document: the document itself, its model
// views, drawing views, text items and flat-pattern features. The document holds its views by
// reference and creates features on request; a feature reaches back only through the shared
// selection list. Init must succeed before an object is used, since it fills the fields that the
// other methods read. Events leave by two routes: the document fires those of its type, and a
// model view fires the print event that the document passes to it.
class CFernCadApplication;

// The names of a document's selected flat-pattern features, shared with its feature objects.
using FeatureSelection = std::shared_ptr<std::vector<std::wstring>>;

// Holds a name and a share in the selection, but no reference to the document. A client may keep a
// feature longer than the document; selecting then still works on the list but reaches nobody
// else.
class CFernFeature
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<IFernFeature, &IID_IFernFeature, &LIBID_FernCad, kLibraryMajor, kLibraryMinor> {
  public:
    // The first entry also answers for IUnknown, which gives the object its COM identity, so it
    // must be an interface the class implements directly.
    BEGIN_COM_MAP(CFernFeature)
    COM_INTERFACE_ENTRY(IFernFeature)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT Init(const std::wstring& name, const FeatureSelection& selection);

    HRESULT STDMETHODCALLTYPE Name(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE Select(VARIANT_BOOL append, VARIANT_BOOL* selected) override;

  private:
    std::wstring m_name;
    FeatureSelection m_selection;
};

// One text of a drawing view. It keeps the original and the displayed text apart, and clients can
// write only the displayed one.
class CFernTextItem
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<IFernTextItem, &IID_IFernTextItem, &LIBID_FernCad, kLibraryMajor, kLibraryMinor> {
  public:
    BEGIN_COM_MAP(CFernTextItem)
    COM_INTERFACE_ENTRY(IFernTextItem)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT Init(const TextItemModel& model);

    HRESULT STDMETHODCALLTYPE get_Text(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_DisplayedText(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE put_DisplayedText(BSTR text) override;

  private:
    TextItemModel m_model;
};

// A view placed on a sheet of a drawing. It builds its text items in Init and keeps them, so
// clients share them.
class CFernDrawingView : public CComObjectRootEx<CComSingleThreadModel>,
                         public IDispatchImpl<IFernDrawingView, &IID_IFernDrawingView, &LIBID_FernCad,
                                              kLibraryMajor, kLibraryMinor> {
  public:
    BEGIN_COM_MAP(CFernDrawingView)
    COM_INTERFACE_ENTRY(IFernDrawingView)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT Init(const DrawingViewModel& model);

    // For the document, which groups its views by this name; it is not part of the COM interface.
    const std::wstring& Sheet() const { return m_sheet; }

    HRESULT STDMETHODCALLTYPE Name(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE TextItems(VARIANT* items) override;

  private:
    std::wstring m_sheet;
    std::wstring m_name;
    std::vector<ObjectRef<CFernTextItem>> m_texts;
};

// A link in the document's chain of views. Each view holds a reference to the one after it and
// none to the one before, so the chain has no cycle and a client that keeps a view also keeps
// those that follow.
class CFernModelView
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<IFernModelView, &IID_IFernModelView, &LIBID_FernCad, kLibraryMajor, kLibraryMinor>,
      public IConnectionPointContainerImpl<CFernModelView>,
      public IConnectionPointImpl<CFernModelView, &DIID_DViewEvents> {
  public:
    BEGIN_COM_MAP(CFernModelView)
    COM_INTERFACE_ENTRY(IFernModelView)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()

    BEGIN_CONNECTION_POINT_MAP(CFernModelView)
    CONNECTION_POINT_ENTRY(DIID_DViewEvents)
    END_CONNECTION_POINT_MAP()

    // `next` is the document's following view, if any.
    HRESULT Init(const std::wstring& name, const ObjectRef<CFernModelView>& next);
    // Called by the document's Print once the output is written; passes the printer and the file,
    // in that order, to the sinks of this view.
    void NotifyPrinted(const std::wstring& printer, const std::wstring& outputFile);

    HRESULT STDMETHODCALLTYPE Name(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE NextModelView(IFernModelView** view) override;

  private:
    std::wstring m_name;
    // Empty in the last view, which ends the walk.
    ObjectRef<CFernModelView> m_next;
};

// A loaded document as clients see it. It inherits three connection points, one for each document
// type, but FindConnectionPoint opens only the one that fits its own. After NotifyClosed the
// object can live on in clients' hands: its queries still answer from the copied model, while
// calls that need the application do nothing.
class CFernDocument
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<IFernDocument, &IID_IFernDocument, &LIBID_FernCad, kLibraryMajor, kLibraryMinor>,
      public IConnectionPointContainerImpl<CFernDocument>,
      public IConnectionPointImpl<CFernDocument, &DIID_DPartEvents>,
      public IConnectionPointImpl<CFernDocument, &DIID_DAssemblyEvents>,
      public IConnectionPointImpl<CFernDocument, &DIID_DDrawingEvents> {
  public:
    BEGIN_COM_MAP(CFernDocument)
    COM_INTERFACE_ENTRY(IFernDocument)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()

    BEGIN_CONNECTION_POINT_MAP(CFernDocument)
    CONNECTION_POINT_ENTRY(DIID_DPartEvents)
    CONNECTION_POINT_ENTRY(DIID_DAssemblyEvents)
    CONNECTION_POINT_ENTRY(DIID_DDrawingEvents)
    END_CONNECTION_POINT_MAP()

    // `imported`: a foreign file that LoadFile read; the document has no file of its own.
    HRESULT Init(CFernCadApplication* application, const std::wstring& path, const DocumentModel& model,
                 bool imported = false);

    // The full path, also for an imported document, whose PathName is empty for clients.
    const std::wstring& Path() const { return m_path; }
    const DocumentModel& Model() const { return m_model; }
    bool IsImported() const { return m_imported; }
    // Makes `name` the active configuration (false when it has none of that name).
    bool SelectConfiguration(const std::wstring& name);

    // Fires the destroy notification; the application has taken it out of its walk.
    void NotifyClosed();
    // Each returns 0 or the macro error code of the failure.
    long SaveCopy(const std::wstring& target);
    // Needs a part with at least one flat pattern; any other document gives the save error.
    long ExportFlatPatterns(const std::wstring& target, bool onePerPattern);
    // Overwrites nothing in the document's state: `printer` serves this print alone, and m_printer
    // stays as it is.
    long Print(const std::wstring& outputFile, const std::wstring& printer);

    // What the extension object does (DocumentExports.cpp).
    bool SaveAsFormat(const std::wstring& path, long version, long options, IDispatch* exportData, long& errors,
                      long& warnings);
    long Publish3DPdf(const std::wstring& path, IDispatch* data);
    long PublishAp242(const std::wstring& path);
    bool ExportSelectedFlatPatterns(const std::wstring& path, long options, bool oneFileForAll,
                                    const VARIANT& alignment);
    void PrintOut(long sheetNumber, long copies, const std::wstring& printer);

    // Only the events of the document's own type can be advised.
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    HRESULT STDMETHODCALLTYPE PathName(BSTR* path) override;
    HRESULT STDMETHODCALLTYPE DocumentType(long* type) override;
    HRESULT STDMETHODCALLTYPE ActiveConfigurationName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE CurrentSheetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE FirstModelView(IFernModelView** view) override;
    HRESULT STDMETHODCALLTYPE NextDocument(IFernDocument** document) override;
    HRESULT STDMETHODCALLTYPE SaveAs(BSTR path, VARIANT_BOOL* saved) override;
    HRESULT STDMETHODCALLTYPE FlatPatternFeatures(VARIANT* features) override;
    HRESULT STDMETHODCALLTYPE DrawingViews(VARIANT* views) override;
    HRESULT STDMETHODCALLTYPE Extension(IFernExtension** extension) override;
    HRESULT STDMETHODCALLTYPE Activate() override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE ConfigurationNames(VARIANT* names) override;
    HRESULT STDMETHODCALLTYPE ShowConfiguration(BSTR name, VARIANT_BOOL* shown) override;
    HRESULT STDMETHODCALLTYPE SheetNames(VARIANT* names) override;
    HRESULT STDMETHODCALLTYPE ActivateSheet(BSTR name, VARIANT_BOOL* activated) override;
    HRESULT STDMETHODCALLTYPE SheetProperties(BSTR name, VARIANT* properties) override;
    HRESULT STDMETHODCALLTYPE ThreeDViewNames(VARIANT* names) override;
    // The flag has no effect, since components have no level below them here.
    HRESULT STDMETHODCALLTYPE Components(VARIANT_BOOL topLevelOnly, VARIANT* components) override;
    HRESULT STDMETHODCALLTYPE ClearSelection() override;
    HRESULT STDMETHODCALLTYPE get_Printer(BSTR* printer) override;
    HRESULT STDMETHODCALLTYPE put_Printer(BSTR printer) override;
    HRESULT STDMETHODCALLTYPE PageSetup(IFernPageSetup** setup) override;

  private:
    std::wstring ActiveConfiguration() const;
    std::wstring CurrentSheet() const;
    // Picks the name that fits the type: the sheet of a drawing, the configuration of a part or
    // assembly. Empty when there is none.
    std::wstring ConfigurationOrSheet() const;
    // The saved event for `target` (own name or another), fired before the file is written.
    void AnnounceSave(const std::wstring& target);
    ExportFacts FactsFor(const std::wstring& target) const;
    bool WriteExport(const ExportFacts& facts);
    std::vector<std::wstring> SheetsOfSave(const std::wstring& format, IDispatch* exportData) const;
    std::vector<std::wstring> ViewerContent(const std::vector<std::wstring>& names, size_t active) const;
    std::wstring PrintRecordPath() const;
    const IID& EventsId() const;
    // The sinks advised for this type; must agree with EventsId.
    const CComDynamicUnkArray& Sinks() const;
    void Fire(DISPID id, const std::wstring& fileName);
    bool IsOwnPath(const std::wstring& path) const;
    // Collects the facts for `target`, adds the flat pattern and writes them. An empty
    // `flatPattern` stands for an export that names no single pattern.
    bool Write(const std::wstring& target, const std::wstring& flatPattern);

    // A plain pointer without a reference, so a document does not keep the application alive.
    // NextDocument, Activate, Close and put_Printer test it first.
    CFernCadApplication* m_application = nullptr;  // null once closed
    // Absolute since Init; IsOwnPath compares against it, and components are looked up in its
    // folder.
    std::wstring m_path;
    DocumentModel m_model;
    bool m_imported = false;
    // An index into the model's configurations. It starts at 0 even when there are none, so
    // readers check the range.
    size_t m_configuration = 0;  // the active one
    // An index into the model's sheets, under the same rule; it means something for drawings only.
    size_t m_sheet = 0;          // the current one
    // Created with the document and never replaced, since features hold the same list.
    FeatureSelection m_selection = std::make_shared<std::vector<std::wstring>>();
    // Starts as the application's default printer and changes only to one the application knows.
    std::wstring m_printer;
    ObjectRef<CFernPageSetup> m_pageSetup;
    // In the order of the model: the front one starts the chain that clients walk and is the one
    // that announces prints.
    std::vector<ObjectRef<CFernModelView>> m_views;
    // The views of all sheets in one list; DrawingViews sorts them by sheet when asked.
    std::vector<ObjectRef<CFernDrawingView>> m_drawingViews;
};

}  // namespace ferncad
