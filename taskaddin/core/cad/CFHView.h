// CFHView, the sink of one model view's events in a print task: the CAD application tells a
// document's views when the document was printed, and the sink has its document sink count the
// print towards the application's restart.
//
// The document sink creates and advises one for every model view its document has when the
// document sink is advised, owns it, and unadvises it with itself. The events arrive on the task
// run's thread while it waits in a call to the application.
#pragma once
#include <windows.h>

#include "ComBoundary.h"
#include "ComPtr.h"
#include "FernCadPtr.h"
#include "atlevents.h"

class CFHDocument;
class CFHView;

using ViewEventsSink = IDispEventImpl<4, CFHView, &DIID_DViewEvents, &LIBID_FernCad, 17, 0>;

class CFHView : public ViewEventsSink, public ComBoundaryEventSink {
  public:
    // `owner` outlives the sink; the sink takes a counted reference to `view`. Not yet advised.
    CFHView(CFHDocument* owner, IUnknown* view, WORD cadMajor);
    ~CFHView() override;
    CFHView(const CFHView&) = delete;
    CFHView& operator=(const CFHView&) = delete;

    // Connects to the view's events, described in the CAD application's own library version:
    // E_INVALIDARG without a view, E_FAIL when advised already.
    HRESULT Advise();
    // Disconnects and lets go of the view; a detached sink answers S_OK and stays so.
    HRESULT Unadvise();

    bool IsDetached() const { return m_detached; }

    BEGIN_SINK_MAP(CFHView)
    SINK_ENTRY_EX(4, DIID_DViewEvents, ferncad::kPrintNotify, OnPrintNotify)
    END_SINK_MAP()

  private:
    // The printer and the output file do not matter: a print is counted, not recorded.
    virtual HRESULT OnPrintNotify(BSTR printer, BSTR outputFile);

    CFHDocument* m_owner;
    ComPtr<IUnknown> m_view;
    WORD m_cadMajor;
    bool m_detached = false;
};
