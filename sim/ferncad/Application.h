// The stand-in's application object: what IFernCad offers, the open documents, and the host
// that macros act on.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Document.h"
#include "FernCadPtr.h"
#include "ObjectRef.h"
#include "atlconnect.h"
#include "directives/MacroHost.h"

namespace ferncad {

class CFernFrame
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<IFernFrame, &IID_IFernFrame, &LIBID_FernCad, kLibraryMajor, kLibraryMinor> {
  public:
    BEGIN_COM_MAP(CFernFrame)
    COM_INTERFACE_ENTRY(IFernFrame)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT Init(HWND window);

    HRESULT STDMETHODCALLTYPE WindowHandle(long* window) override;

  private:
    HWND m_window = nullptr;
};

struct ApplicationSettings {
    HWND frame = nullptr;
    std::wstring revision;
    bool connected = false;  // started by the desktop launcher
    bool refuseExit = false;
};

class CFernCadApplication
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<IFernCad, &IID_IFernCad, &LIBID_FernCad, kLibraryMajor, kLibraryMinor>,
      public IConnectionPointContainerImpl<CFernCadApplication>,
      public IConnectionPointImpl<CFernCadApplication, &DIID_DFernCadEvents>,
      public macro::Host {
  public:
    BEGIN_COM_MAP(CFernCadApplication)
    COM_INTERFACE_ENTRY(IFernCad)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()

    BEGIN_CONNECTION_POINT_MAP(CFernCadApplication)
    CONNECTION_POINT_ENTRY(DIID_DFernCadEvents)
    END_CONNECTION_POINT_MAP()

    HRESULT Init(const ApplicationSettings& settings);
    // Closes the documents and cuts every client off; the process ends next.
    void Shutdown();

    // The document after `document` in the walk of open documents (null after the last one).
    HRESULT DocumentAfter(const CFernDocument* document, IFernDocument** next);

    // IFernCad
    HRESULT STDMETHODCALLTYPE RevisionNumber(BSTR* revision) override;
    HRESULT STDMETHODCALLTYPE VersionTexts(BSTR* baseVersion, BSTR* currentVersion) override;
    HRESULT STDMETHODCALLTYPE RunCommand(long command, VARIANT argument, VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE GetPreferenceSwitch(long preference, VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE SetPreferenceSwitch(long preference, VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetPreferenceNumber(long preference, long* value) override;
    HRESULT STDMETHODCALLTYPE SetPreferenceNumber(long preference, long value, VARIANT_BOOL* done) override;
    HRESULT STDMETHODCALLTYPE Frame(IDispatch** frame) override;
    HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL visible) override;
    HRESULT STDMETHODCALLTYPE get_BackgroundControl(VARIANT_BOOL* on) override;
    HRESULT STDMETHODCALLTYPE put_BackgroundControl(VARIANT_BOOL on) override;
    HRESULT STDMETHODCALLTYPE get_UserControl(VARIANT_BOOL* on) override;
    HRESULT STDMETHODCALLTYPE put_UserControl(VARIANT_BOOL on) override;
    HRESULT STDMETHODCALLTYPE FirstDocument(IFernDocument** document) override;
    HRESULT STDMETHODCALLTYPE OpenDocument(BSTR path, IFernDocument** document) override;
    HRESULT STDMETHODCALLTYPE CloseAllDocuments(VARIANT_BOOL includeUnsaved, VARIANT_BOOL* closed) override;
    HRESULT STDMETHODCALLTYPE ExitApplication() override;
    HRESULT STDMETHODCALLTYPE RunMacro(BSTR file, BSTR moduleName, BSTR procedureName,
                                       VARIANT_BOOL* ran) override;
    HRESULT STDMETHODCALLTYPE RunMacroEx(BSTR file, BSTR moduleName, BSTR procedureName, long options,
                                         long* error, VARIANT_BOOL* ran) override;

    // macro::Host
    long Open(const std::wstring& path) override;
    long Save(const std::wstring& path) override;
    long ExportFlatPattern(const std::wstring& path, bool onePerPattern) override;
    long Print(const std::wstring& path, const std::wstring& printer) override;
    long Close() override;
    void ShowDialog(const std::wstring& title, const std::wstring& ownerTitle) override;
    void GrowWorkingSet(unsigned long mebibytes) override;
    void Crash() override;
    void Hang() override;

  private:
    HRESULT OpenDocumentFile(const std::wstring& path, ObjectRef<CFernDocument>& document);
    CFernDocument* ActiveDocument() const;
    void CloseDocuments();
    void FireApplicationEvent(DISPID id, const std::wstring& fileName);
    macro::Outcome RunMacroFile(BSTR file, const wchar_t* call);

    ApplicationSettings m_settings;
    ObjectRef<CFernFrame> m_frame;
    std::vector<ObjectRef<CFernDocument>> m_documents;  // in the order they were opened
    CFernDocument* m_active = nullptr;
    std::map<long, bool> m_switches;
    std::map<long, long> m_numbers;
    bool m_backgroundControl = false;
    bool m_userControl = true;
    std::vector<std::vector<char>> m_ballast;  // what GrowWorkingSet added
};

}  // namespace ferncad
