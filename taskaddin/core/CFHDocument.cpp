/*
 * Holds one CAD document from construction until Unadvise or the destructor releases it; Advise
 * only tells whether a document is held, so it answers E_INVALIDARG after Unadvise.
 */
#include "CFHDocument.h"

CFHDocument::CFHDocument(VdxManager* context, FHManager* controller, IUnknown* document, long documentType,
                         long taskType, WORD cadMajor, WORD cadMinor)
    : m_context(context),
      m_controller(controller),
      m_document(document),
      m_documentType(documentType),
      m_taskType(taskType),
      m_cadMajor(cadMajor),
      m_cadMinor(cadMinor) {}

CFHDocument::~CFHDocument() { Unadvise(); }

HRESULT CFHDocument::Advise() { return m_document ? S_OK : E_INVALIDARG; }

HRESULT CFHDocument::Unadvise() {
    // Ends a repeated call, such as the destructor's after an explicit Unadvise.
    if (m_detached) return S_OK;
    m_document = nullptr;
    m_detached = true;
    return S_OK;
}
