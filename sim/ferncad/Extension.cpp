#include "Extension.h"

namespace ferncad {

HRESULT CFernExtension::Init(const ObjectRef<CFernDocument>& document) {
    m_document = document;
    return m_document ? S_OK : E_INVALIDARG;
}

HRESULT STDMETHODCALLTYPE CFernExtension::SaveAs(BSTR path, long version, long options, IDispatch* exportData,
                                                 long* errors, long* warnings, VARIANT_BOOL* saved) {
    if (!errors || !warnings || !saved) return E_POINTER;
    *errors = *warnings = 0;
    bool done = m_document->SaveAsFormat(TextOf(path), version, options, exportData, *errors, *warnings);
    return CopyFlag(done, saved);
}

HRESULT STDMETHODCALLTYPE CFernExtension::Publish3DPdf(BSTR path, IDispatch* data, long* status) {
    if (!status) return E_POINTER;
    *status = m_document->Publish3DPdf(TextOf(path), data);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernExtension::PublishAp242(BSTR path, long* status) {
    if (!status) return E_POINTER;
    *status = m_document->PublishAp242(TextOf(path));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernExtension::ExportFlatPattern(BSTR path, long options, VARIANT_BOOL oneFileForAll,
                                                            VARIANT alignment, VARIANT_BOOL* exported) {
    if (!exported) return E_POINTER;
    bool done =
        m_document->ExportSelectedFlatPatterns(TextOf(path), options, oneFileForAll != VARIANT_FALSE, alignment);
    return CopyFlag(done, exported);
}

HRESULT STDMETHODCALLTYPE CFernExtension::PrintOut(long sheetNumber, long copies, BSTR printer) {
    m_document->PrintOut(sheetNumber, copies, TextOf(printer));
    return S_OK;
}

}  // namespace ferncad
