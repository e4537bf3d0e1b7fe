// The stand-in's serial-number service over a VaultModel's generators: the utility of kind 11
// (SerialNumbersObject), the same methods on the vault object (in SerialObjects.cpp), and the
// values they hand out. Both log as "IVdxSerialNumbers::<method>" (GetNextValue with the
// generator's name) and can be faulted (Knobs.h); a value logs "IVdxSerialValue::GetText" with
// its text.
//
// Answers: GetGeneratorNames a VT_BSTR vector in order of adding; GetNextValue draws the
// generator's next value (VaultModel::DrawSerialValue), and for a null or unknown name answers
// kVdxUnknownSerialGenerator with error info (ISupportErrorInfo says so for IVdxSerialNumbers)
// and draws nothing. A faulted call draws nothing either.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "Knobs.h"
#include "VaultModel.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace standin {

class SerialValueObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxSerialValue {
  public:
    BEGIN_COM_MAP(SerialValueObject)
    COM_INTERFACE_ENTRY(IVdxSerialValue)
    END_COM_MAP()

    void Init(std::shared_ptr<CallLog> log, std::wstring text);

    STDMETHODIMP GetText(BSTR* text) override;

  private:
    std::shared_ptr<CallLog> log_;
    std::wstring text_;
};

class SerialNumbersObject : public CComObjectRootEx<CComMultiThreadModel>,
                            public IVdxSerialNumbers,
                            public ISupportErrorInfo {
  public:
    BEGIN_COM_MAP(SerialNumbersObject)
    COM_INTERFACE_ENTRY(IVdxSerialNumbers)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log);

    STDMETHODIMP GetGeneratorNames(SAFEARRAY** names) override;
    STDMETHODIMP GetNextValue(BSTR generator, long window, BSTR text, long a, long b, long c, long d,
                              IVdxSerialValue** value) override;
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
};

// The service's two methods, shared by the utility and the vault object.
HRESULT SerialGeneratorNames(const std::shared_ptr<VaultModel>& model, const std::shared_ptr<CallLog>& log,
                             SAFEARRAY** names);
HRESULT NextSerialValue(const std::shared_ptr<VaultModel>& model, const std::shared_ptr<CallLog>& log,
                        BSTR generator, IVdxSerialValue** value);

HRESULT CreateSerialNumbersObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log,
                                  IUnknown** out);

}  // namespace standin
