// The small automation objects of the stand-in's exports and prints: an assembly's component,
// the PDF export data, the 3D PDF settings and a document's page setup. They only hold what a
// macro puts into them; the document reads it back at the save or print.
#pragma once

#include <string>
#include <vector>

#include "FernCadPtr.h"
#include "ObjectRef.h"

namespace ferncad {

class CFernComponent
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<IFernComponent, &IID_IFernComponent, &LIBID_FernCad, kLibraryMajor, kLibraryMinor> {
  public:
    BEGIN_COM_MAP(CFernComponent)
    COM_INTERFACE_ENTRY(IFernComponent)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT Init(const std::wstring& path, bool isVirtual);

    HRESULT STDMETHODCALLTYPE IsVirtual(VARIANT_BOOL* isVirtual) override;
    HRESULT STDMETHODCALLTYPE PathName(BSTR* path) override;

  private:
    std::wstring m_path;
    bool m_virtual = false;
};

class CFernPdfExportData : public CComObjectRootEx<CComSingleThreadModel>,
                           public IDispatchImpl<IFernPdfExportData, &IID_IFernPdfExportData, &LIBID_FernCad,
                                                kLibraryMajor, kLibraryMinor> {
  public:
    BEGIN_COM_MAP(CFernPdfExportData)
    COM_INTERFACE_ENTRY(IFernPdfExportData)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT Init() { return S_OK; }

    HRESULT STDMETHODCALLTYPE SetSheets(VARIANT names) override;
    HRESULT STDMETHODCALLTYPE Sheets(VARIANT* names) override;

  private:
    std::vector<std::wstring> m_sheets;
    bool m_set = false;
};

class CFern3DPdfData
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<IFern3DPdfData, &IID_IFern3DPdfData, &LIBID_FernCad, kLibraryMajor, kLibraryMinor> {
  public:
    BEGIN_COM_MAP(CFern3DPdfData)
    COM_INTERFACE_ENTRY(IFern3DPdfData)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT Init() { return S_OK; }

    HRESULT STDMETHODCALLTYPE get_ViewAfterSaving(VARIANT_BOOL* on) override;
    HRESULT STDMETHODCALLTYPE put_ViewAfterSaving(VARIANT_BOOL on) override;
    HRESULT STDMETHODCALLTYPE get_ThemePath(BSTR* path) override;
    HRESULT STDMETHODCALLTYPE put_ThemePath(BSTR path) override;
    HRESULT STDMETHODCALLTYPE get_StandardViews(VARIANT* views) override;
    HRESULT STDMETHODCALLTYPE put_StandardViews(VARIANT views) override;
    HRESULT STDMETHODCALLTYPE get_MoreViews(VARIANT* names) override;
    HRESULT STDMETHODCALLTYPE put_MoreViews(VARIANT names) override;

  private:
    bool m_viewAfterSaving = true;
    std::wstring m_themePath;
    _variant_t m_standardViews;
    _variant_t m_moreViews;
};

// What a page setup holds; margins in metres.
struct PageSetupState {
    bool usePrinterMargins = true;
    double top = 0, bottom = 0, left = 0, right = 0;
    std::wstring header[3], footer[3];  // left, centre, right
    bool useDocumentSettings = false;
    long paperSize = DMPAPER_A4;
    long orientation = 1;
    bool scaleToFit = true;
    long scale = 100;
};

class CFernPageSetup
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<IFernPageSetup, &IID_IFernPageSetup, &LIBID_FernCad, kLibraryMajor, kLibraryMinor> {
  public:
    BEGIN_COM_MAP(CFernPageSetup)
    COM_INTERFACE_ENTRY(IFernPageSetup)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT Init() { return S_OK; }
    const PageSetupState& State() const { return m_state; }

    HRESULT STDMETHODCALLTYPE get_UsePrinterMargins(VARIANT_BOOL* on) override;
    HRESULT STDMETHODCALLTYPE put_UsePrinterMargins(VARIANT_BOOL on) override;
    HRESULT STDMETHODCALLTYPE get_TopMargin(double* metres) override;
    HRESULT STDMETHODCALLTYPE put_TopMargin(double metres) override;
    HRESULT STDMETHODCALLTYPE get_BottomMargin(double* metres) override;
    HRESULT STDMETHODCALLTYPE put_BottomMargin(double metres) override;
    HRESULT STDMETHODCALLTYPE get_LeftMargin(double* metres) override;
    HRESULT STDMETHODCALLTYPE put_LeftMargin(double metres) override;
    HRESULT STDMETHODCALLTYPE get_RightMargin(double* metres) override;
    HRESULT STDMETHODCALLTYPE put_RightMargin(double metres) override;
    HRESULT STDMETHODCALLTYPE get_HeaderLeft(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE put_HeaderLeft(BSTR text) override;
    HRESULT STDMETHODCALLTYPE get_HeaderCenter(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE put_HeaderCenter(BSTR text) override;
    HRESULT STDMETHODCALLTYPE get_HeaderRight(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE put_HeaderRight(BSTR text) override;
    HRESULT STDMETHODCALLTYPE get_FooterLeft(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE put_FooterLeft(BSTR text) override;
    HRESULT STDMETHODCALLTYPE get_FooterCenter(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE put_FooterCenter(BSTR text) override;
    HRESULT STDMETHODCALLTYPE get_FooterRight(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE put_FooterRight(BSTR text) override;
    HRESULT STDMETHODCALLTYPE get_UseDocumentSettings(VARIANT_BOOL* on) override;
    HRESULT STDMETHODCALLTYPE put_UseDocumentSettings(VARIANT_BOOL on) override;
    HRESULT STDMETHODCALLTYPE get_PaperSize(long* code) override;
    HRESULT STDMETHODCALLTYPE put_PaperSize(long code) override;
    HRESULT STDMETHODCALLTYPE get_Orientation(long* orientation) override;
    HRESULT STDMETHODCALLTYPE put_Orientation(long orientation) override;
    HRESULT STDMETHODCALLTYPE get_ScaleToFit(VARIANT_BOOL* on) override;
    HRESULT STDMETHODCALLTYPE put_ScaleToFit(VARIANT_BOOL on) override;
    HRESULT STDMETHODCALLTYPE get_Scale(long* percent) override;
    HRESULT STDMETHODCALLTYPE put_Scale(long percent) override;

  private:
    PageSetupState m_state;
};

// Out-argument helpers of the automation objects.
HRESULT CopyText(const std::wstring& text, BSTR* out);
HRESULT CopyFlag(bool value, VARIANT_BOOL* out);
std::wstring TextOf(BSTR text);

}  // namespace ferncad
