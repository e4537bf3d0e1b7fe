#include "Application.h"

#include <cwchar>

#include "Dialog.h"
#include "Events.h"
#include "RunLog.h"
#include "directives/MacroEngine.h"

namespace ferncad {

namespace {

VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// "32.3" gives 32 and 3.
void SplitRevision(const std::wstring& revision, long& major, long& minor) {
    major = minor = 0;
    swscanf(revision.c_str(), L"%ld.%ld", &major, &minor);
}

}  // namespace

// CFernFrame

HRESULT CFernFrame::Init(HWND window) {
    m_window = window;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernFrame::WindowHandle(long* window) {
    if (!window) return E_POINTER;
    // Window handles carry 32 significant bits, also in 64-bit processes.
    *window = static_cast<long>(reinterpret_cast<LONG_PTR>(m_window));
    return S_OK;
}

// CFernCadApplication

HRESULT CFernCadApplication::Init(const ApplicationSettings& settings) {
    m_settings = settings;
    return MakeObject(m_frame, settings.frame);
}

void CFernCadApplication::Shutdown() {
    CloseDocuments();
    CoDisconnectObject(static_cast<IFernCad*>(this), 0);
}

HRESULT CFernCadApplication::DocumentAfter(const CFernDocument* document, IFernDocument** next) {
    for (size_t i = 0; i < m_documents.size(); ++i) {
        if (m_documents[i].Get() == document)
            return i + 1 < m_documents.size() ? m_documents[i + 1].CopyTo(next)
                                              : ObjectRef<CFernDocument>().CopyTo(next);
    }
    return ObjectRef<CFernDocument>().CopyTo(next);
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::RevisionNumber(BSTR* revision) {
    return CopyText(m_settings.revision, revision);
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::VersionTexts(BSTR* baseVersion, BSTR* currentVersion) {
    if (!baseVersion || !currentVersion) return E_POINTER;
    *baseVersion = *currentVersion = nullptr;
    long major = 0, minor = 0;
    SplitRevision(m_settings.revision, major, minor);
    HRESULT hr = CopyText(std::to_wstring(major) + L".0.0", baseVersion);
    if (SUCCEEDED(hr))
        hr = CopyText(std::to_wstring(major) + L"." + std::to_wstring(minor) + L".0", currentVersion);
    return hr;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::RunCommand(long command, VARIANT, VARIANT* result) {
    if (!result) return E_POINTER;
    VariantInit(result);
    result->vt = VT_BOOL;
    result->boolVal = ToVariantBool(command == kCommandConnected && m_settings.connected);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::GetPreferenceSwitch(long preference, VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    auto found = m_switches.find(preference);
    *value = ToVariantBool(found != m_switches.end() && found->second);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::SetPreferenceSwitch(long preference, VARIANT_BOOL value) {
    m_switches[preference] = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::GetPreferenceNumber(long preference, long* value) {
    if (!value) return E_POINTER;
    auto found = m_numbers.find(preference);
    *value = found == m_numbers.end() ? 0 : found->second;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::SetPreferenceNumber(long preference, long value,
                                                                   VARIANT_BOOL* done) {
    if (!done) return E_POINTER;
    m_numbers[preference] = value;
    *done = VARIANT_TRUE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::Frame(IDispatch** frame) { return m_frame.CopyTo(frame); }

HRESULT STDMETHODCALLTYPE CFernCadApplication::get_Visible(VARIANT_BOOL* visible) {
    if (!visible) return E_POINTER;
    *visible = ToVariantBool(IsWindowVisible(m_settings.frame));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::put_Visible(VARIANT_BOOL visible) {
    ShowWindow(m_settings.frame, visible ? SW_SHOW : SW_HIDE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::get_BackgroundControl(VARIANT_BOOL* on) {
    if (!on) return E_POINTER;
    *on = ToVariantBool(m_backgroundControl);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::put_BackgroundControl(VARIANT_BOOL on) {
    m_backgroundControl = on != VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::get_UserControl(VARIANT_BOOL* on) {
    if (!on) return E_POINTER;
    *on = ToVariantBool(m_userControl);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::put_UserControl(VARIANT_BOOL on) {
    m_userControl = on != VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::FirstDocument(IFernDocument** document) {
    return m_documents.empty() ? ObjectRef<CFernDocument>().CopyTo(document)
                               : m_documents.front().CopyTo(document);
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::OpenDocument(BSTR path, IFernDocument** document) {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (!path || !*path) return E_INVALIDARG;
    ObjectRef<CFernDocument> opened;
    HRESULT hr = OpenDocumentFile(path, opened);
    return FAILED(hr) ? hr : opened.CopyTo(document);
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::CloseAllDocuments(VARIANT_BOOL, VARIANT_BOOL* closed) {
    if (!closed) return E_POINTER;
    CloseDocuments();
    *closed = VARIANT_TRUE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::ExitApplication() {
    if (m_settings.refuseExit) {
        Record(L"exit refused");
        return S_OK;
    }
    Record(L"exiting");
    CloseDocuments();
    // The message loop ends once this call has returned to the caller.
    PostQuitMessage(0);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::RunMacro(BSTR file, BSTR, BSTR, VARIANT_BOOL* ran) {
    if (!ran) return E_POINTER;
    *ran = ToVariantBool(RunMacroFile(file, L"RunMacro").ran);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::RunMacroEx(BSTR file, BSTR, BSTR, long, long* error,
                                                          VARIANT_BOOL* ran) {
    if (!error || !ran) return E_POINTER;
    macro::Outcome outcome = RunMacroFile(file, L"RunMacroEx");
    *error = outcome.error;
    *ran = ToVariantBool(outcome.ran);
    return S_OK;
}

macro::Outcome CFernCadApplication::RunMacroFile(BSTR file, const wchar_t* call) {
    std::wstring path = file ? file : L"";
    macro::Outcome outcome = macro::RunMacroFile(path, *this);
    Record(L"macro " + path + L" by " + call + L": ran " + std::to_wstring(outcome.ran ? 1 : 0) +
           L", error " + std::to_wstring(outcome.error));
    return outcome;
}

HRESULT CFernCadApplication::OpenDocumentFile(const std::wstring& path, ObjectRef<CFernDocument>& document) {
    DocumentModel model;
    std::wstring problem;
    HRESULT hr = ReadDocumentFile(path, model, problem);
    if (FAILED(hr)) {
        Record(L"cannot open " + path + L": " + problem);
        return hr;
    }
    hr = MakeObject(document, this, path, model);
    if (FAILED(hr)) return hr;
    for (const auto& open : m_documents) {
        if (_wcsicmp(open->Path().c_str(), document->Path().c_str()) == 0) {
            document = open;
            if (m_active != open.Get()) {
                m_active = open.Get();
                FireApplicationEvent(kActiveDocumentChanged, std::wstring());
            }
            return S_OK;
        }
    }
    m_documents.push_back(document);
    m_active = document.Get();
    Record(L"opened " + document->Path());
    FireApplicationEvent(kDocumentOpened, document->Path());
    FireApplicationEvent(kDocumentLoaded, document->Path());
    FireApplicationEvent(kActiveDocumentChanged, std::wstring());
    return S_OK;
}

CFernDocument* CFernCadApplication::ActiveDocument() const { return m_active; }

void CFernCadApplication::CloseDocuments() {
    // Emptied first: a sink that walks the documents from its destroy handler finds none.
    std::vector<ObjectRef<CFernDocument>> closing;
    closing.swap(m_documents);
    m_active = nullptr;
    for (auto& document : closing) document->Close();
}

void CFernCadApplication::FireApplicationEvent(DISPID id, const std::wstring& fileName) {
    const auto& sinks = IConnectionPointImpl<CFernCadApplication, &DIID_DFernCadEvents>::m_vec;
    if (id == kActiveDocumentChanged)
        FireEvent(sinks, id);
    else
        FireEvent(sinks, id, {_variant_t(fileName.c_str())});
}

// macro::Host

long CFernCadApplication::Open(const std::wstring& path) {
    ObjectRef<CFernDocument> document;
    return SUCCEEDED(OpenDocumentFile(path, document)) ? macro::kNoError : macro::kOpenFailed;
}

long CFernCadApplication::Save(const std::wstring& path) {
    CFernDocument* document = ActiveDocument();
    return document ? document->SaveCopy(path) : macro::kSaveFailed;
}

long CFernCadApplication::ExportFlatPattern(const std::wstring& path, bool onePerPattern) {
    CFernDocument* document = ActiveDocument();
    return document ? document->ExportFlatPatterns(path, onePerPattern) : macro::kSaveFailed;
}

long CFernCadApplication::Print(const std::wstring& path, const std::wstring& printer) {
    CFernDocument* document = ActiveDocument();
    return document ? document->Print(path, printer.empty() ? L"Fernhold PDF" : printer) : macro::kSaveFailed;
}

long CFernCadApplication::Close() {
    for (auto open = m_documents.begin(); open != m_documents.end(); ++open) {
        if (open->Get() != m_active) continue;
        // Out of the walk first, as when all documents close; held until it has said so.
        ObjectRef<CFernDocument> closing = *open;
        m_documents.erase(open);
        m_active = nullptr;
        Record(L"closed " + closing->Path());
        closing->Close();
        return macro::kNoError;
    }
    return macro::kSaveFailed;
}

void CFernCadApplication::ShowDialog(const std::wstring& title, const std::wstring& ownerTitle) {
    std::wstring answer = RunAnsweredDialog(title, ownerTitle);
    Record(L"dialog \"" + title + L"\" answered " + answer);
}

void CFernCadApplication::GrowWorkingSet(unsigned long mebibytes) {
    // Filled, so that every page is touched and counts in the working set.
    m_ballast.emplace_back(static_cast<size_t>(mebibytes) * 1024 * 1024, '\1');
    Record(L"grew the working set by " + std::to_wstring(mebibytes) + L" MiB");
}

void CFernCadApplication::Crash() {
    Record(L"crashing");
    TerminateProcess(GetCurrentProcess(), 5);
}

void CFernCadApplication::Hang() {
    Record(L"hanging");
    for (;;) Sleep(INFINITE);
}

}  // namespace ferncad
