// CFHDocument, the sink of one open CAD document's events, created by FHManager::AttachDocuments
// for every open document it does not watch yet and removed when the document goes away or the
// application stops.
//
// For now the sink only holds its document and its place in the controller's map: the recording
// of saved, exported and printed files through its event handlers comes with the document and
// view event sinks.
#pragma once
#include <windows.h>

#include "ComPtr.h"

class VdxManager;
class FHManager;

class CFHDocument {
  public:
    CFHDocument(VdxManager* context, FHManager* controller, IUnknown* document, long documentType,
                long taskType, WORD cadMajor, WORD cadMinor);
    virtual ~CFHDocument();
    CFHDocument(const CFHDocument&) = delete;
    CFHDocument& operator=(const CFHDocument&) = delete;

    // Connects the sink to its document's events; E_INVALIDARG without a document.
    HRESULT Advise();
    // Disconnects it and lets go of the document; a detached sink answers S_OK and stays so.
    HRESULT Unadvise();

    bool IsDetached() const { return m_detached; }

  private:
    VdxManager* m_context;
    FHManager* m_controller;
    ComPtr<IUnknown> m_document;
    long m_documentType;
    long m_taskType;
    bool m_detached = false;
    WORD m_cadMajor;
    WORD m_cadMinor;
};
