#include "CFHView.h"

#include "CFHDocument.h"

CFHView::CFHView(CFHDocument* owner, IUnknown* view, WORD cadMajor)
    : m_owner(owner), m_view(view), m_cadMajor(cadMajor) {}

// A view sink that the document sink could not advise fully may still be connected.
CFHView::~CFHView() { Unadvise(); }

HRESULT CFHView::Advise() {
    if (!m_view) return E_INVALIDARG;
    if (IsAdvised()) return E_FAIL;
    SetTypeLibraryVersion(m_cadMajor, m_wMinorVerNum);
    return DispEventAdvise(m_view);
}

HRESULT CFHView::Unadvise() {
    if (m_detached) return S_OK;
    const HRESULT hr = !m_view ? E_INVALIDARG : IsAdvised() ? DispEventUnadvise(m_view) : S_OK;
    m_view = nullptr;
    m_detached = true;
    return hr;
}

HRESULT CFHView::OnPrintNotify(BSTR, BSTR) {
    m_owner->RecordPrintedDocument();
    return S_OK;
}
