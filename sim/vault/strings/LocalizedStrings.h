// The vault client's localised-string component: texts of the client's string files
// (platform/libs/stringfile/StringFile.h) by file, id and section. VdxStrings.dll serves it by
// class id with the installed client's string-file folder and language (ClientInstallation.h
// registers it); a test that wants no installation creates it directly over a folder of its own.
#pragma once
#include <windows.h>

#include <string>

#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace standin {

// The stand-in's application name, the only one Initialize accepts.
inline constexpr wchar_t kClientApplicationName[] = L"FERNHOLD QDV";

class LocalizedStringsObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxLocalizedStrings {
  public:
    BEGIN_COM_MAP(LocalizedStringsObject)
    COM_INTERFACE_ENTRY(IVdxLocalizedStrings)
    END_COM_MAP()

    // The folder that holds "<file>.<language>.ini" and the language of the files read.
    void Init(std::wstring folder, std::wstring language);

    STDMETHODIMP Initialize(BSTR application, BSTR stringFile) override;
    STDMETHODIMP GetText(long id, BSTR section, BSTR* text) override;

  private:
    std::wstring folder_;
    std::wstring language_;
    std::wstring path_;  // the string file Initialize found; empty before
};

HRESULT CreateLocalizedStringsObject(const std::wstring& folder, const std::wstring& language,
                                     IVdxLocalizedStrings** out);

}  // namespace standin
