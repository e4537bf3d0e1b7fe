// The objects a file object hands out about one file: its version history and versions, its card
// enumerator and the string list of its configurations. Every call is logged with the file id
// first and can be faulted (Knobs.h).
//
// Answers: history positions are 1-based, 0 being the end, and an out-of-range position is
// E_INVALIDARG; GetVersion answers S_FALSE and null for a number the file does not have. A
// version's user is a user object (UserObjects.h), its date VT_DATE. The card enumerator reads
// the version that was latest when it was made: S_OK with VT_EMPTY where that version holds no
// value, kVdxUnknownVariable for a name that is no variable, E_INVALIDARG for a null name; a null
// configuration is the file's own ("@"). The string list holds the names it was made with.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Knobs.h"
#include "VaultModel.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace standin {

class VersionObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxVersion {
  public:
    BEGIN_COM_MAP(VersionObject)
    COM_INTERFACE_ENTRY(IVdxVersion)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long fileId, long number);

    STDMETHODIMP GetNumber(long* version) override;
    STDMETHODIMP GetUser(IVdxUser** user) override;
    STDMETHODIMP GetDate(VARIANT* date) override;
    STDMETHODIMP GetComment(BSTR* comment) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    long fileId_ = 0;
    long number_ = 0;
};

class VersionHistoryObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxVersionHistory {
  public:
    BEGIN_COM_MAP(VersionHistoryObject)
    COM_INTERFACE_ENTRY(IVdxVersionHistory)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long fileId);

    STDMETHODIMP GetFirstVersionPosition(long* position) override;
    STDMETHODIMP GetNextVersion(long* position, IVdxVersion** version) override;
    STDMETHODIMP GetVersion(long number, IVdxVersion** version) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    long fileId_ = 0;
};

class CardEnumeratorObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxCardEnumerator {
  public:
    BEGIN_COM_MAP(CardEnumeratorObject)
    COM_INTERFACE_ENTRY(IVdxCardEnumerator)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long fileId, long version);

    STDMETHODIMP GetVar(BSTR name, BSTR configuration, VARIANT* value, short* reserved) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    long fileId_ = 0;
    long version_ = 0;
};

class StringListObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxStringList {
  public:
    BEGIN_COM_MAP(StringListObject)
    COM_INTERFACE_ENTRY(IVdxStringList)
    END_COM_MAP()

    void Init(std::shared_ptr<CallLog> log, long fileId, std::vector<std::wstring> items);

    STDMETHODIMP GetFirstPosition(long* position) override;
    STDMETHODIMP IsEnd(long position) override;
    STDMETHODIMP GetNext(long* position, BSTR* item) override;

  private:
    std::shared_ptr<CallLog> log_;
    long fileId_ = 0;
    std::vector<std::wstring> items_;
};

// New COM objects; *out is null on failure.
HRESULT CreateVersionObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long fileId,
                            long number, IVdxVersion** out);
HRESULT CreateVersionHistoryObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log,
                                   long fileId, IVdxVersionHistory** out);
HRESULT CreateCardEnumeratorObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log,
                                   long fileId, long version, IVdxCardEnumerator** out);
HRESULT CreateStringListObject(std::shared_ptr<CallLog> log, long fileId, std::vector<std::wstring> items,
                               IVdxStringList** out);

}  // namespace standin
