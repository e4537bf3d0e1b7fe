// The stand-in's application object: what IFernCad offers, the open documents, and the host
// that macros act on.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Document.h"
#include "FernCadPtr.h"
#include "ObjectRef.h"
#include "Preferences.h"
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
    HRESULT STDMETHODCALLTYPE get_KeepInvisible(VARIANT_BOOL* on) override;
    HRESULT STDMETHODCALLTYPE put_KeepInvisible(VARIANT_BOOL on) override;

    bool KeepsInvisible() const { return m_keepInvisible; }

  private:
    HWND m_window = nullptr;
    bool m_keepInvisible = false;
};

struct ApplicationSettings {
    HWND frame = nullptr;
    std::wstring revision;
    bool connected = false;  // started by the desktop launcher
    bool refuseExit = false;
    std::vector<std::wstring> printers;  // the known ones; the first is every document's default
    std::wstring printFolder;            // where PrintOut writes its records; empty: beside the document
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

    // What the documents ask of the application.
    const Preferences& Prefs() const { return m_preferences; }
    void ActivateDocument(CFernDocument* document);
    // Takes it out of the walk, then it fires its destroy notification.
    void CloseDocument(CFernDocument* document);
    bool IsKnownPrinter(const std::wstring& printer) const;
    std::wstring DefaultPrinter() const;
    const std::wstring& PrintFolder() const { return m_settings.printFolder; }
    void AddErrorMessage(const std::wstring& message) { m_errorMessages.push_back(message); }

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
    HRESULT STDMETHODCALLTYPE OpenDoc(BSTR path, long docType, long options, BSTR configuration, long* errors,
                                      long* warnings, IFernDocument** document) override;
    HRESULT STDMETHODCALLTYPE LoadFile(BSTR path, long* errors, IFernDocument** document) override;
    HRESULT STDMETHODCALLTYPE GetPreferenceDouble(long preference, double* value) override;
    HRESULT STDMETHODCALLTYPE SetPreferenceDouble(long preference, double value) override;
    HRESULT STDMETHODCALLTYPE GetPreferenceText(long preference, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE SetPreferenceText(long preference, BSTR value) override;
    HRESULT STDMETHODCALLTYPE NewPdfExportData(IFernPdfExportData** data) override;
    HRESULT STDMETHODCALLTYPE New3DPdfData(IFern3DPdfData** data) override;
    HRESULT STDMETHODCALLTYPE ClearErrorMessages() override;
    HRESULT STDMETHODCALLTYPE ErrorMessages(VARIANT* messages) override;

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
    IDispatch* ApplicationObject() override;

  private:
    HRESULT OpenDocumentFile(const std::wstring& path, ObjectRef<CFernDocument>& document);
    // Opens (or finds open) the document of `model` read from `path`; an import is always new.
    HRESULT AddDocument(const std::wstring& path, const DocumentModel& model, bool imported,
                        ObjectRef<CFernDocument>& document);
    // The error bits of OpenDoc and LoadFile for a file that cannot be read.
    static long OpenErrorOf(HRESULT hr);
    CFernDocument* ActiveDocument() const;
    void CloseDocuments();
    void FireApplicationEvent(DISPID id, const std::wstring& fileName);
    // A macro call that the FailMacroCalls knob makes fail (Knobs.h); recorded.
    bool RefuseMacroCall(BSTR file, const wchar_t* call);
    macro::Outcome RunMacroFile(BSTR file, const wchar_t* call);

    ApplicationSettings m_settings;
    ObjectRef<CFernFrame> m_frame;
    std::vector<ObjectRef<CFernDocument>> m_documents;  // in the order they were opened
    CFernDocument* m_active = nullptr;
    Preferences m_preferences;
    std::vector<std::wstring> m_errorMessages;
    bool m_backgroundControl = false;
    bool m_userControl = true;
    std::vector<std::vector<char>> m_ballast;  // what GrowWorkingSet added
};

}  // namespace ferncad
