// The registrar: runs registry scripts (.rgs syntax) for registration and removal.
//
// A script names a root (HKCR, HKLM, HKCU or their long names) and a tree of keys in braces:
//     HKCR {
//         NoRemove CLSID {
//             ForceRemove {clsid} = s 'Name' {
//                 InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Both' }
//             }
//         }
//     }
// `name = s 'text'` sets a key's default value, `val name = s 'text'` or `val name = d 'n'` a
// named value. Registration creates the keys and sets the values; `ForceRemove` first deletes
// the key's existing tree and `Delete` only deletes it. Removal deletes the script's values and
// every key that is then left empty, never a `NoRemove` key (its children are still removed),
// and a `ForceRemove` key whole. Roots are never removed. `%NAME%` is replaced by the text
// added with AddReplacement, `%%` by a single percent sign. A script is parsed whole before the
// registry is touched, so a malformed script changes nothing.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// The replacements of a registrar, as seen by a module's AddCommonRGSReplacements.
class IRegistrarBase {
  public:
    virtual HRESULT AddReplacement(LPCOLESTR key, LPCOLESTR item) = 0;
    virtual HRESULT ClearReplacements() = 0;

  protected:
    ~IRegistrarBase() = default;
};

class CRegObject : public IRegistrarBase {
  public:
    HRESULT AddReplacement(LPCOLESTR key, LPCOLESTR item) override;
    HRESULT ClearReplacements() override;

    HRESULT StringRegister(LPCOLESTR script);
    HRESULT StringUnregister(LPCOLESTR script);

    // The script is resource `name` of type `type` in `module`, 8-bit text in the ANSI code page.
    HRESULT ResourceRegister(HINSTANCE module, LPCOLESTR name, LPCOLESTR type = L"REGISTRY");
    HRESULT ResourceUnregister(HINSTANCE module, LPCOLESTR name, LPCOLESTR type = L"REGISTRY");

  private:
    HRESULT Run(LPCOLESTR script, bool bRegister);
    HRESULT RunResource(HINSTANCE module, LPCOLESTR name, LPCOLESTR type, bool bRegister);

    std::vector<std::pair<std::wstring, std::wstring>> m_replacements;
};
