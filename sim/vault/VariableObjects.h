// The stand-in's card-variable objects: a variable (IVdxVariable), either of the vault's variable
// manager (it names the variable; GetValue answers E_UNEXPECTED) or bound to one file version by
// a variable reader (GetValue reads that version's values), and the variable reader
// (IVdxVariableReader) that a file hands out. Every call is logged and can be faulted (Knobs.h).
//
// ReadVersion answers, for a VT_I4 version (0 or less the latest): `variables` a SAFEARRAY of
// VT_UNKNOWN VARIANTs, one IVdxVariable per variable the version has a value of (in any
// configuration), in variable id order; `other` an empty SAFEARRAY of VARIANT; `info` the file
// id, the version number read, its revision ("" when it has none) and its workflow state.
#pragma once
#include <windows.h>

#include <memory>

#include "Knobs.h"
#include "VaultModel.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace standin {

class VariableObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxVariable {
  public:
    BEGIN_COM_MAP(VariableObject)
    COM_INTERFACE_ENTRY(IVdxVariable)
    END_COM_MAP()

    // fileId 0: a variable of the manager, bound to no version.
    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long variableId, long fileId,
              long version);

    STDMETHODIMP GetId(long* id) override;
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP GetType(long* type) override;
    // A null or empty configuration is the file's own, "@".
    STDMETHODIMP GetValue(BSTR configuration, VARIANT* value) override;
    STDMETHODIMP GetFlags(long* flags) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    long variableId_ = 0;
    long fileId_ = 0;
    long version_ = 0;
};

class VariableReaderObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxVariableReader {
  public:
    BEGIN_COM_MAP(VariableReaderObject)
    COM_INTERFACE_ENTRY(IVdxVariableReader)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long fileId);

    STDMETHODIMP ReadVersion(VARIANT version, long folderId, SAFEARRAY** variables, SAFEARRAY** other,
                             VdxVersionInfo* info) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    long fileId_ = 0;
};

HRESULT CreateVariableObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long variableId,
                             long fileId, long version, IVdxVariable** out);
HRESULT CreateVariableReaderObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log,
                                   long fileId, IVdxVariableReader** out);

}  // namespace standin
