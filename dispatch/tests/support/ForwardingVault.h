// ForwardingVault: a vault for tests that passes every call on to another vault (the stand-in's)
// and lives on the test's stack. A test derives from it and overrides what its vault does
// differently: a call, or the answer to another interface than IVdxVault5 (OtherInterface).
#pragma once
#include <windows.h>

#include "ComPtr.h"
#include "vdx.h"

class ForwardingVault : public IVdxVault5 {
  public:
    explicit ForwardingVault(IVdxVault5* inner) : inner_(inner) {}
    virtual ~ForwardingVault() = default;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid != __uuidof(IUnknown) && iid != __uuidof(IVdxVault5)) return OtherInterface(iid, object);
        *object = static_cast<IVdxVault5*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override { return --references_; }  // lives on the test's stack
    STDMETHODIMP GetRootFolderPath(BSTR* path) override { return inner_->GetRootFolderPath(path); }
    STDMETHODIMP GetRootFolder(IVdxFolder** folder) override { return inner_->GetRootFolder(folder); }
    STDMETHODIMP GetObjectById(long kind, long id, IUnknown** object) override {
        return inner_->GetObjectById(kind, id, object);
    }
    STDMETHODIMP GetFileFromPath(BSTR path, IVdxFile** file, IVdxFolder** folder) override {
        return inner_->GetFileFromPath(path, file, folder);
    }
    STDMETHODIMP GetFolderFromPath(BSTR path, IVdxFolder** folder) override {
        return inner_->GetFolderFromPath(path, folder);
    }
    STDMETHODIMP GetDictionary(BSTR name, VARIANT_BOOL create, IVdxDictionary** dictionary) override {
        return inner_->GetDictionary(name, create, dictionary);
    }
    STDMETHODIMP GetVersion(long* major, long* minor) override { return inner_->GetVersion(major, minor); }
    STDMETHODIMP GetErrorNameAndDescription(HRESULT code, BSTR* name, BSTR* description) override {
        return inner_->GetErrorNameAndDescription(code, name, description);
    }
    STDMETHODIMP CreateUtility(long kind, IUnknown** utility) override { return inner_->CreateUtility(kind, utility); }
    STDMETHODIMP GetName(BSTR* name) override { return inner_->GetName(name); }
    STDMETHODIMP BrowseForFolder(long owner, BSTR prompt, IVdxFolder** folder) override {
        return inner_->BrowseForFolder(owner, prompt, folder);
    }
    STDMETHODIMP BrowseForFiles(long owner, long options, BSTR filter, BSTR folder, BSTR file, BSTR reserved,
                                BSTR title, IVdxStringList** paths) override {
        return inner_->BrowseForFiles(owner, options, filter, folder, file, reserved, title, paths);
    }

  protected:
    // Every interface but IUnknown and IVdxVault5: the inner vault's by default.
    virtual HRESULT OtherInterface(REFIID iid, void** object) { return inner_->QueryInterface(iid, object); }

    ComPtr<IVdxVault5> inner_;

  private:
    ULONG references_ = 1;
};
