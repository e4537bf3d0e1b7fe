// CFHDocument, the sink of one open CAD document's events. While a macro runs, it records every
// file that the CAD application saves or exports from the document as an output of the current
// source file, through the task context, and counts it (and every print of the document)
// towards the application's restart.
//
// FHManager::AttachDocuments creates one for every open document it does not watch yet and
// advises it; the sink asks the controller to detach it when its document goes away, and the
// controller unadvises it then or when it stops the application. In a print task the sink also
// owns one CFHView per model view of its document. The events arrive on the task run's thread
// while it waits in a call to the application, so the sink takes no lock.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ComBoundary.h"
#include "ComPtr.h"
#include "FernCadPtr.h"
#include "atlevents.h"

class VdxManager;
class FHManager;
class CFHDocument;
class CFHView;

using PartEventsSink = IDispEventImpl<1, CFHDocument, &DIID_DPartEvents, &LIBID_FernCad, 17, 0>;
using AssemblyEventsSink = IDispEventImpl<2, CFHDocument, &DIID_DAssemblyEvents, &LIBID_FernCad, 17, 0>;
using DrawingEventsSink = IDispEventImpl<3, CFHDocument, &DIID_DDrawingEvents, &LIBID_FernCad, 17, 0>;

class CFHDocument : public PartEventsSink,
                    public AssemblyEventsSink,
                    public DrawingEventsSink,
                    public ComBoundaryEventSink {
  public:
    // `controller` is required and outlives the sink; `context` may be null (nothing is then
    // recorded in a task context). The sink takes a counted reference to `document`. The CAD
    // version is the running application's. Not yet advised.
    CFHDocument(VdxManager* context, FHManager* controller, IUnknown* document, long documentType,
                long taskType, WORD cadMajor, WORD cadMinor);
    ~CFHDocument() override;
    CFHDocument(const CFHDocument&) = delete;
    CFHDocument& operator=(const CFHDocument&) = delete;

    // Print tasks: advises a view sink on every model view first. Then connects to the events of
    // the document's type: E_INVALIDARG without a document, E_FAIL when advised already. A
    // document of another type advises no events of its own and answers the views' result
    // (E_UNEXPECTED when there was no view).
    HRESULT Advise();
    // Disconnects from the document and its views and lets go of the document; a detached sink
    // answers S_OK and stays so.
    HRESULT Unadvise();
    bool IsDetached() const { return m_detached; }

    // Records one file that the application writes: labels it by the document's current sheet
    // or active configuration, counts it towards the restart and, unless it was printed, records
    // it in the task context. Raises what the task context raises.
    void RecordOutput(const std::wstring& path, bool printed);
    // A view sink heard that the document was printed. Raises nothing.
    void RecordPrintedDocument();

    // A part's DXF or DWG file, which only the export event records.
    bool IsPartDxfDwg(const std::wstring& fileName) const;
    // The files that an export of `fileName` wrote, one per flat pattern of the part:
    // "<folder>\<feature> - <file name>". Raises when the features cannot be read.
    std::vector<std::wstring> SplitFlatPatternOutputs(const std::wstring& fileName);
    // Old CAD versions leave the displayed copy of a drawing's view texts stale: writes every
    // text item's text into its displayed text where the two differ. S_FALSE when it does not
    // apply (not regression mode, or preference 347 on), E_POINTER for a missing element, the
    // HRESULT of a failed call otherwise.
    HRESULT CopyViewItemTexts();

    BEGIN_SINK_MAP(CFHDocument)
    SINK_ENTRY_EX(1, DIID_DPartEvents, ferncad::kSaveNotify, RecordSavedFile)
    SINK_ENTRY_EX(2, DIID_DAssemblyEvents, ferncad::kSaveNotify, RecordSavedFile)
    SINK_ENTRY_EX(3, DIID_DDrawingEvents, ferncad::kSaveNotify, RecordSavedFile)
    SINK_ENTRY_EX(1, DIID_DPartEvents, ferncad::kDestroyNotify, OnDestroyNotify)
    SINK_ENTRY_EX(2, DIID_DAssemblyEvents, ferncad::kDestroyNotify, OnDestroyNotify)
    SINK_ENTRY_EX(3, DIID_DDrawingEvents, ferncad::kDestroyNotify, OnDestroyNotify)
    SINK_ENTRY_EX(1, DIID_DPartEvents, ferncad::kPartSaveAsNotify, RecordSavedFile)
    SINK_ENTRY_EX(2, DIID_DAssemblyEvents, ferncad::kAssemblySaveAsNotify, RecordSavedFile)
    SINK_ENTRY_EX(1, DIID_DPartEvents, ferncad::kPartExportDxfDwg, RecordSheetMetalExport)
    SINK_ENTRY_EX(2, DIID_DAssemblyEvents, ferncad::kAssemblyExportDxfDwg, RecordSheetMetalExport)
    SINK_ENTRY_EX(3, DIID_DDrawingEvents, ferncad::kDrawingExportDxfDwg, RecordSheetMetalExport)
    END_SINK_MAP()

  private:
    // A file that cannot be recorded is skipped and the handler answers S_OK; anything else that
    // leaves a handler is answered at the COM boundary (E_UNEXPECTED with its text) and records
    // nothing further. The application goes on either way.
    virtual HRESULT RecordSavedFile(BSTR fileName);
    virtual HRESULT RecordSheetMetalExport(BSTR fileName);
    virtual HRESULT OnDestroyNotify();

    // Calls `call` with the sink base of the document's type; `otherwise` for another type.
    template <class Call>
    HRESULT WithEventsBase(Call call, HRESULT otherwise);
    template <class Base>
    HRESULT AdviseDocumentEvents(Base& base);
    template <class Base>
    HRESULT UnadviseDocumentEvents(Base& base);
    HRESULT AdviseViews();
    // Prepares the vault folder of `path` and records it, not printed.
    void RecordSavedOutput(const std::wstring& path);
    std::wstring OutputLabel();
    bool IsOlderThan21_3() const;

    VdxManager* m_context;
    FHManager* m_controller;
    IFernDocumentPtr m_document;
    long m_documentType;
    long m_taskType;
    bool m_detached = false;
    WORD m_cadMajor;
    WORD m_cadMinor;
    std::map<IUnknown*, std::unique_ptr<CFHView>> m_views;  // by the view's identity
};
