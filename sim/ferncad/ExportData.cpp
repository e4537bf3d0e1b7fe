#include "ExportData.h"

#include "Variants.h"

namespace ferncad {

HRESULT CopyText(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CopyFlag(bool value, VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

std::wstring TextOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

namespace {

template <class Value>
HRESULT CopyValue(const Value& value, Value* out) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

HRESULT CopyVariant(const _variant_t& value, VARIANT* out) {
    if (!out) return E_POINTER;
    VariantInit(out);
    // The system's declaration takes the source as non-const; it is only read.
    return VariantCopy(out, const_cast<_variant_t*>(&value));
}

HRESULT KeepVariant(const VARIANT& value, _variant_t& kept) {
    _variant_t direct;
    HRESULT hr = VariantCopyInd(&direct, const_cast<VARIANT*>(&value));
    if (SUCCEEDED(hr)) kept = direct;
    return hr;
}

}  // namespace

// CFernComponent

HRESULT CFernComponent::Init(const std::wstring& path, bool isVirtual) {
    m_path = path;
    m_virtual = isVirtual;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernComponent::IsVirtual(VARIANT_BOOL* isVirtual) { return CopyFlag(m_virtual, isVirtual); }

HRESULT STDMETHODCALLTYPE CFernComponent::PathName(BSTR* path) { return CopyText(m_path, path); }

// CFernPdfExportData

HRESULT STDMETHODCALLTYPE CFernPdfExportData::SetSheets(VARIANT names) {
    m_sheets = TextsOf(names);
    m_set = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernPdfExportData::Sheets(VARIANT* names) {
    if (!names) return E_POINTER;
    VariantInit(names);
    return m_set ? CopyTexts(m_sheets, names) : S_OK;
}

// CFern3DPdfData

HRESULT STDMETHODCALLTYPE CFern3DPdfData::get_ViewAfterSaving(VARIANT_BOOL* on) {
    return CopyFlag(m_viewAfterSaving, on);
}
HRESULT STDMETHODCALLTYPE CFern3DPdfData::put_ViewAfterSaving(VARIANT_BOOL on) {
    m_viewAfterSaving = on != VARIANT_FALSE;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CFern3DPdfData::get_ThemePath(BSTR* path) { return CopyText(m_themePath, path); }
HRESULT STDMETHODCALLTYPE CFern3DPdfData::put_ThemePath(BSTR path) {
    m_themePath = TextOf(path);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CFern3DPdfData::get_StandardViews(VARIANT* views) {
    return CopyVariant(m_standardViews, views);
}
HRESULT STDMETHODCALLTYPE CFern3DPdfData::put_StandardViews(VARIANT views) {
    return KeepVariant(views, m_standardViews);
}
HRESULT STDMETHODCALLTYPE CFern3DPdfData::get_MoreViews(VARIANT* names) { return CopyVariant(m_moreViews, names); }
HRESULT STDMETHODCALLTYPE CFern3DPdfData::put_MoreViews(VARIANT names) { return KeepVariant(names, m_moreViews); }

// CFernPageSetup

#define FERN_PAGE_FLAG(Name, member)                                                      \
    HRESULT STDMETHODCALLTYPE CFernPageSetup::get_##Name(VARIANT_BOOL* on) {              \
        return CopyFlag(m_state.member, on);                                              \
    }                                                                                     \
    HRESULT STDMETHODCALLTYPE CFernPageSetup::put_##Name(VARIANT_BOOL on) {               \
        m_state.member = on != VARIANT_FALSE;                                             \
        return S_OK;                                                                      \
    }
#define FERN_PAGE_VALUE(Name, Type, member)                                               \
    HRESULT STDMETHODCALLTYPE CFernPageSetup::get_##Name(Type* value) {                   \
        return CopyValue(m_state.member, value);                                          \
    }                                                                                     \
    HRESULT STDMETHODCALLTYPE CFernPageSetup::put_##Name(Type value) {                    \
        m_state.member = value;                                                           \
        return S_OK;                                                                      \
    }
#define FERN_PAGE_TEXT(Name, member)                                                      \
    HRESULT STDMETHODCALLTYPE CFernPageSetup::get_##Name(BSTR* text) {                    \
        return CopyText(m_state.member, text);                                            \
    }                                                                                     \
    HRESULT STDMETHODCALLTYPE CFernPageSetup::put_##Name(BSTR text) {                     \
        m_state.member = TextOf(text);                                                    \
        return S_OK;                                                                      \
    }

FERN_PAGE_FLAG(UsePrinterMargins, usePrinterMargins)
FERN_PAGE_VALUE(TopMargin, double, top)
FERN_PAGE_VALUE(BottomMargin, double, bottom)
FERN_PAGE_VALUE(LeftMargin, double, left)
FERN_PAGE_VALUE(RightMargin, double, right)
FERN_PAGE_TEXT(HeaderLeft, header[0])
FERN_PAGE_TEXT(HeaderCenter, header[1])
FERN_PAGE_TEXT(HeaderRight, header[2])
FERN_PAGE_TEXT(FooterLeft, footer[0])
FERN_PAGE_TEXT(FooterCenter, footer[1])
FERN_PAGE_TEXT(FooterRight, footer[2])
FERN_PAGE_FLAG(UseDocumentSettings, useDocumentSettings)
FERN_PAGE_VALUE(PaperSize, long, paperSize)
FERN_PAGE_VALUE(Orientation, long, orientation)
FERN_PAGE_FLAG(ScaleToFit, scaleToFit)
FERN_PAGE_VALUE(Scale, long, scale)

#undef FERN_PAGE_FLAG
#undef FERN_PAGE_VALUE
#undef FERN_PAGE_TEXT

}  // namespace ferncad
