// A document's extension object: the saves, publishes, exports and print of the macros. It
// holds its document, so that a macro may keep it as long as it likes; the document does not
// hold it back.
#pragma once

#include "Document.h"

namespace ferncad {

class CFernExtension
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<IFernExtension, &IID_IFernExtension, &LIBID_FernCad, kLibraryMajor, kLibraryMinor> {
  public:
    BEGIN_COM_MAP(CFernExtension)
    COM_INTERFACE_ENTRY(IFernExtension)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT Init(const ObjectRef<CFernDocument>& document);

    HRESULT STDMETHODCALLTYPE SaveAs(BSTR path, long version, long options, IDispatch* exportData, long* errors,
                                     long* warnings, VARIANT_BOOL* saved) override;
    HRESULT STDMETHODCALLTYPE Publish3DPdf(BSTR path, IDispatch* data, long* status) override;
    HRESULT STDMETHODCALLTYPE PublishAp242(BSTR path, long* status) override;
    HRESULT STDMETHODCALLTYPE ExportFlatPattern(BSTR path, long options, VARIANT_BOOL oneFileForAll,
                                                VARIANT alignment, VARIANT_BOOL* exported) override;
    HRESULT STDMETHODCALLTYPE PrintOut(long sheetNumber, long copies, BSTR printer) override;

  private:
    ObjectRef<CFernDocument> m_document;
};

}  // namespace ferncad
