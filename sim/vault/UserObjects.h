// The stand-in's dictionary, user and group COM objects over a VaultModel. Every call is logged
// and can be faulted (Knobs.h). The vault object hands them out: GetDictionary the dictionary,
// its IVdxUserMgr (reached by QueryInterface on the vault object) the users and groups.
//
// Answers: GetText S_FALSE and a null text for an absent key; RemoveText S_FALSE for an absent
// key; TestAndSetText S_OK whether it stored or not (*stored tells); a null or empty key is
// E_INVALIDARG, a null text stores "". Users and groups looked up by a name the vault does not
// know answer kNotFound and a null object.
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

// One dictionary of the model, by name; every object of one name shares its texts.
class DictionaryObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxDictionary {
  public:
    BEGIN_COM_MAP(DictionaryObject)
    COM_INTERFACE_ENTRY(IVdxDictionary)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, std::wstring name);

    STDMETHODIMP GetText(BSTR key, BSTR* text) override;
    STDMETHODIMP SetText(BSTR key, BSTR text) override;
    STDMETHODIMP RemoveText(BSTR key) override;
    STDMETHODIMP TestAndSetText(BSTR key, BSTR text, VARIANT_BOOL* stored) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    std::wstring name_;
};

class UserObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxUser {
  public:
    BEGIN_COM_MAP(UserObject)
    COM_INTERFACE_ENTRY(IVdxUser)
    COM_INTERFACE_ENTRY(IVdxObject)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id);

    STDMETHODIMP GetId(long* id) override;
    STDMETHODIMP GetName(BSTR* name) override;
    // VaultModel::SetAdministrator decides; kNotFound for an unknown user.
    STDMETHODIMP IsAdministrator(VARIANT_BOOL* administrator) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    long id_ = 0;
};

class GroupObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxGroup {
  public:
    BEGIN_COM_MAP(GroupObject)
    COM_INTERFACE_ENTRY(IVdxGroup)
    COM_INTERFACE_ENTRY(IVdxObject)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id);

    STDMETHODIMP GetId(long* id) override;
    STDMETHODIMP GetName(BSTR* name) override;
    // A VT_I4 vector, lower bound 0; empty for a group without members.
    STDMETHODIMP GetMemberIds(SAFEARRAY** userIds) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    long id_ = 0;
};

// New COM objects over the model; *out is null on failure.
HRESULT CreateDictionaryObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log,
                               const std::wstring& name, IVdxDictionary** out);
HRESULT CreateUserObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id,
                         IVdxUser** out);
HRESULT CreateGroupObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id,
                          IVdxGroup** out);

}  // namespace standin
