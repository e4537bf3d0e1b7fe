/*
 * Answers the COM calls a client makes on the application and carries out the actions of running
 * macros, both on one shared list of open documents. The ways to open a file meet in AddDocument,
 * which reuses a document that is already open or appends a new one; closing goes through
 * CloseDocument or CloseDocuments. The active document is a plain pointer to a member of that
 * list, so it is cleared whenever its document leaves. List and pointer are brought up to date
 * before sinks are called, because a sink may call back in. Init has to succeed first, since
 * showing the window asks the frame object.
 */
#include "Application.h"

#include <cwchar>

#include "Dialog.h"
#include "Events.h"
#include "Knobs.h"
#include "RunLog.h"
#include "Variants.h"
#include "directives/MacroEngine.h"

namespace ferncad {

namespace {

// VARIANT_TRUE is -1, not 1, so a C++ bool must not be assigned directly. In the other direction
// the setters compare with VARIANT_FALSE, which takes any nonzero value as true.
VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// "32.3" gives 32 and 3.
void SplitRevision(const std::wstring& revision, long& major, long& minor) {
    // Zeroed first because swscanf leaves a number it cannot read untouched: "32" gives 32 and 0,
    // and a text without a leading number gives 0 and 0.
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

HRESULT STDMETHODCALLTYPE CFernFrame::get_KeepInvisible(VARIANT_BOOL* on) { return CopyFlag(m_keepInvisible, on); }

HRESULT STDMETHODCALLTYPE CFernFrame::put_KeepInvisible(VARIANT_BOOL on) {
    m_keepInvisible = on != VARIANT_FALSE;
    // Turning the flag on hides the window at once. Turning it off does not bring the window back;
    // that takes a later put_Visible.
    if (m_keepInvisible) ShowWindow(m_window, SW_HIDE);
    return S_OK;
}

// CFernCadApplication

HRESULT CFernCadApplication::Init(const ApplicationSettings& settings) {
    m_settings = settings;
    return MakeObject(m_frame, settings.frame);
}

// The documents close while clients are still connected, so that their sinks can hear of it;
// CoDisconnectObject then cuts the remote connections.
void CFernCadApplication::Shutdown() {
    CloseDocuments();
    CoDisconnectObject(static_cast<IFernCad*>(this), 0);
}

// Finds the document by identity and hands out its successor. With A, B and C open, A gives B and
// C gives null. A document no longer in the list also ends the walk, so a client that closes
// documents while walking must fetch the next one first.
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

// Builds both texts from the configured revision: "32.3" gives "32.0.0" as base version and
// "32.3.0" as current version.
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
    // VariantInit does not release what the variant held; as an out parameter it may hold garbage
    // on entry.
    VariantInit(result);
    result->vt = VT_BOOL;
    // Any command other than kCommandConnected also succeeds, with false as its result.
    result->boolVal = ToVariantBool(command == kCommandConnected && m_settings.connected);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::GetPreferenceSwitch(long preference, VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = ToVariantBool(m_preferences.Switch(preference));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::SetPreferenceSwitch(long preference, VARIANT_BOOL value) {
    m_preferences.SetSwitch(preference, value != VARIANT_FALSE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::GetPreferenceNumber(long preference, long* value) {
    if (!value) return E_POINTER;
    *value = m_preferences.Number(preference);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::SetPreferenceNumber(long preference, long value,
                                                                   VARIANT_BOOL* done) {
    if (!done) return E_POINTER;
    m_preferences.SetNumber(preference, value);
    *done = VARIANT_TRUE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::Frame(IDispatch** frame) { return m_frame.CopyTo(frame); }

HRESULT STDMETHODCALLTYPE CFernCadApplication::get_Visible(VARIANT_BOOL* visible) {
    // Asks the window itself, not a stored flag, so a window hidden through put_KeepInvisible
    // reads as not visible.
    if (!visible) return E_POINTER;
    *visible = ToVariantBool(IsWindowVisible(m_settings.frame));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::put_Visible(VARIANT_BOOL visible) {
    // KeepInvisible outranks a request to show: the window is then hidden and the call still
    // returns S_OK, so a caller sees the outcome only through get_Visible.
    bool show = visible != VARIANT_FALSE && !m_frame->KeepsInvisible();
    ShowWindow(m_settings.frame, show ? SW_SHOW : SW_HIDE);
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

// Starts the walk that DocumentAfter continues; the order is that of opening, and null means
// nothing is open.
HRESULT STDMETHODCALLTYPE CFernCadApplication::FirstDocument(IFernDocument** document) {
    return m_documents.empty() ? ObjectRef<CFernDocument>().CopyTo(document)
                               : m_documents.front().CopyTo(document);
}

// Reports a file that cannot be read as a failed HRESULT, whereas OpenDoc and LoadFile return S_OK
// with an error code and a null document. It checks neither document type nor version.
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
    // A refused exit still returns S_OK and leaves the documents open, so the caller cannot tell
    // it from a real exit by the result.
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
    // Decided before the macro starts, so a refused call has no effect beyond its log line and
    // leaves the out parameters unset.
    if (RefuseMacroCall(file, L"RunMacro")) return E_FAIL;
    *ran = ToVariantBool(RunMacroFile(file, L"RunMacro").ran);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::RunMacroEx(BSTR file, BSTR, BSTR, long, long* error,
                                                          VARIANT_BOOL* ran) {
    if (!error || !ran) return E_POINTER;
    if (RefuseMacroCall(file, L"RunMacroEx")) return E_FAIL;
    // Unlike RunMacro, which passes on only whether the macro ran, this call also returns the
    // macro's error code. A macro that fails is still S_OK here.
    macro::Outcome outcome = RunMacroFile(file, L"RunMacroEx");
    *error = outcome.error;
    *ran = ToVariantBool(outcome.ran);
    return S_OK;
}

bool CFernCadApplication::RefuseMacroCall(BSTR file, const wchar_t* call) {
    if (!TakeFailingMacroCall()) return false;
    Record(L"macro " + std::wstring(file ? file : L"") + L" by " + call + L": call failed");
    return true;
}

macro::Outcome CFernCadApplication::RunMacroFile(BSTR file, const wchar_t* call) {
    std::wstring path = file ? file : L"";
    // The application passes itself as the host, so the macro's steps come back to Open, Save,
    // Print and the others below while this call is running. The line that follows is therefore
    // logged after the lines of those steps, and not at all when the macro crashes or hangs the
    // process.
    macro::Outcome outcome = macro::RunMacroFile(path, *this);
    Record(L"macro " + path + L" by " + call + L": ran " + std::to_wstring(outcome.ran ? 1 : 0) +
           L", error " + std::to_wstring(outcome.error));
    return outcome;
}

// Opens a file only if it has the requested type and is not from a newer version. A refusal is
// S_OK with a null document and a nonzero purpose for errors: a read failure decides the code
// first, then a wrong type, then the version. Warnings stay 0.
HRESULT STDMETHODCALLTYPE CFernCadApplication::OpenDoc(BSTR path, long docType, long, BSTR configuration,
                                                       long* errors, long* warnings, IFernDocument** document) {
    if (!errors || !warnings || !document) return E_POINTER;
    *document = nullptr;
    *errors = *warnings = 0;
    const std::wstring file = TextOf(path);
    DocumentModel model;
    std::wstring problem;
    HRESULT hr = ReadDocumentFile(file, model, problem);
    if (SUCCEEDED(hr) && model.type != docType) problem = L"it is a " + std::wstring(DocumentTypeName(model.type));
    if (SUCCEEDED(hr) && IsNewerVersion(model.version, m_settings.revision))
        problem = L"it comes from the newer version " + model.version;
    if (FAILED(hr) || !problem.empty()) {
        *errors = FAILED(hr) ? OpenErrorOf(hr)
                 : model.type != docType ? kOpenErrorGeneric
                                         : kOpenErrorFutureVersion;
        Record(L"cannot open " + file + L": " + problem);
        return S_OK;
    }
    ObjectRef<CFernDocument> opened;
    hr = AddDocument(file, model, false, opened);
    if (FAILED(hr)) return hr;
    // A configuration it does not have leaves the active one.
    const std::wstring wanted = TextOf(configuration);
    // AddDocument may have returned a document that was already open, in which case this switches
    // the configuration of that shared document.
    if (!wanted.empty()) opened->SelectConfiguration(wanted);
    return opened.CopyTo(document);
}

// Imports a file as a new document, even if the same path is open already. Any type but a drawing
// is accepted, and the version is not compared.
HRESULT STDMETHODCALLTYPE CFernCadApplication::LoadFile(BSTR path, long* errors, IFernDocument** document) {
    if (!errors || !document) return E_POINTER;
    *document = nullptr;
    *errors = 0;
    const std::wstring file = TextOf(path);
    DocumentModel model;
    std::wstring problem;
    HRESULT hr = ReadDocumentFile(file, model, problem);
    if (SUCCEEDED(hr) && model.type == kDrawing) problem = L"a drawing cannot be imported";
    if (FAILED(hr) || !problem.empty()) {
        *errors = FAILED(hr) ? OpenErrorOf(hr) : kOpenErrorGeneric;
        Record(L"cannot open " + file + L": " + problem);
        return S_OK;
    }
    ObjectRef<CFernDocument> imported;
    hr = AddDocument(file, model, true, imported);
    return FAILED(hr) ? hr : imported.CopyTo(document);
}

// Tells only a missing file or folder from other failures; for instance, access denied gives the
// generic code.
long CFernCadApplication::OpenErrorOf(HRESULT hr) {
    bool missing = hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    return missing ? kOpenErrorNotFound : kOpenErrorGeneric;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::GetPreferenceDouble(long preference, double* value) {
    if (!value) return E_POINTER;
    *value = m_preferences.Double(preference);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::SetPreferenceDouble(long preference, double value) {
    m_preferences.SetDouble(preference, value);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::GetPreferenceText(long preference, BSTR* value) {
    return CopyText(m_preferences.Text(preference), value);
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::SetPreferenceText(long preference, BSTR value) {
    m_preferences.SetText(preference, TextOf(value));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::NewPdfExportData(IFernPdfExportData** data) {
    if (!data) return E_POINTER;
    *data = nullptr;
    ObjectRef<CFernPdfExportData> made;
    HRESULT hr = MakeObject(made);
    return FAILED(hr) ? hr : made.CopyTo(data);
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::New3DPdfData(IFern3DPdfData** data) {
    if (!data) return E_POINTER;
    *data = nullptr;
    ObjectRef<CFern3DPdfData> made;
    HRESULT hr = MakeObject(made);
    return FAILED(hr) ? hr : made.CopyTo(data);
}

HRESULT STDMETHODCALLTYPE CFernCadApplication::ClearErrorMessages() {
    m_errorMessages.clear();
    return S_OK;
}

// Reading does not empty the list: messages added by AddErrorMessage stay until
// ClearErrorMessages.
HRESULT STDMETHODCALLTYPE CFernCadApplication::ErrorMessages(VARIANT* messages) {
    return CopyTexts(m_errorMessages, messages);
}

void CFernCadApplication::ActivateDocument(CFernDocument* document) {
    // Activating the active document again fires no event.
    if (m_active == document) return;
    for (const auto& open : m_documents) {
        if (open.Get() != document) continue;
        m_active = open.Get();
        FireApplicationEvent(kActiveDocumentChanged, std::wstring());
        // Returning straight after the event matters: a sink may open or close documents, which
        // would invalidate this loop's iterators. A document not in the list is ignored.
        return;
    }
}

void CFernCadApplication::CloseDocument(CFernDocument* document) {
    for (auto open = m_documents.begin(); open != m_documents.end(); ++open) {
        if (open->Get() != document) continue;
        // Out of the walk first, as when all documents close; held until it has said so.
        ObjectRef<CFernDocument> closing = *open;
        m_documents.erase(open);
        // Cleared before the last reference can go, or the pointer would dangle. No other document
        // becomes active in its place, and no active-document event is fired.
        if (m_active == document) m_active = nullptr;
        Record(L"closed " + closing->Path());
        closing->NotifyClosed();
        return;
    }
}

// The names must match exactly, including case, unlike the document paths in AddDocument.
bool CFernCadApplication::IsKnownPrinter(const std::wstring& printer) const {
    for (const auto& known : m_settings.printers)
        if (known == printer) return true;
    return false;
}

std::wstring CFernCadApplication::DefaultPrinter() const {
    return m_settings.printers.empty() ? std::wstring() : m_settings.printers.front();
}

// Shared by OpenDocument and the macro's Open; the reason for a failure goes to the log, and only
// the HRESULT to the caller.
HRESULT CFernCadApplication::OpenDocumentFile(const std::wstring& path, ObjectRef<CFernDocument>& document) {
    DocumentModel model;
    std::wstring problem;
    HRESULT hr = ReadDocumentFile(path, model, problem);
    if (FAILED(hr)) {
        Record(L"cannot open " + path + L": " + problem);
        return hr;
    }
    return AddDocument(path, model, false, document);
}

HRESULT CFernCadApplication::AddDocument(const std::wstring& path, const DocumentModel& model, bool imported,
                                         ObjectRef<CFernDocument>& document) {
    // The object is made before the search for an open one, because the search compares its Path()
    // and not the argument as given.
    HRESULT hr = MakeObject(document, this, path, model, imported);
    if (FAILED(hr)) return hr;
    for (const auto& open : m_documents) {
        // Imports stay out of the comparison on both sides: an import never reuses a document, and
        // a normal open never lands on an imported one.
        if (imported || open->IsImported()) continue;
        if (_wcsicmp(open->Path().c_str(), document->Path().c_str()) == 0) {
            // Drops the object just made and with it the model just read; the open document keeps
            // its state. Paths differing only in case count as the same. No opened or loaded event
            // follows, only a change of the active document if there is one.
            document = open;
            if (m_active != open.Get()) {
                m_active = open.Get();
                FireApplicationEvent(kActiveDocumentChanged, std::wstring());
            }
            return S_OK;
        }
    }
    // Listed and active before the events go out, so a sink that asks for the open documents
    // already finds this one. The caller's reference keeps it alive even if a sink closes it
    // during an event.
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
    // The local list now holds the references until every document has been notified, and a
    // document that a sink opens meanwhile goes into the emptied member list without disturbing
    // the loop.
    closing.swap(m_documents);
    m_active = nullptr;
    for (auto& document : closing) document->NotifyClosed();
}

// The active-document event carries no argument, so its file name is ignored; other events pass
// the name as their one argument.
void CFernCadApplication::FireApplicationEvent(DISPID id, const std::wstring& fileName) {
    const auto& sinks = IConnectionPointImpl<CFernCadApplication, &DIID_DFernCadEvents>::m_vec;
    if (id == kActiveDocumentChanged)
        FireEvent(sinks, id);
    else
        FireEvent(sinks, id, {_variant_t(fileName.c_str())});
}

// macro::Host

long CFernCadApplication::Open(const std::wstring& path) {
    // This reference ends with the call; the document stays open because the list holds its own.
    ObjectRef<CFernDocument> document;
    return SUCCEEDED(OpenDocumentFile(path, document)) ? macro::kNoError : macro::kOpenFailed;
}

long CFernCadApplication::Save(const std::wstring& path) {
    // Macros name no document: saving, exporting, printing and closing act on the active one and
    // return kSaveFailed when there is none, for example after a close with no new activation.
    CFernDocument* document = ActiveDocument();
    return document ? document->SaveCopy(path) : macro::kSaveFailed;
}

long CFernCadApplication::ExportFlatPattern(const std::wstring& path, bool onePerPattern) {
    CFernDocument* document = ActiveDocument();
    return document ? document->ExportFlatPatterns(path, onePerPattern) : macro::kSaveFailed;
}

long CFernCadApplication::Print(const std::wstring& path, const std::wstring& printer) {
    CFernDocument* document = ActiveDocument();
    // An empty printer name selects this fixed printer, not the one from DefaultPrinter.
    return document ? document->Print(path, printer.empty() ? L"Fernhold PDF" : printer) : macro::kSaveFailed;
}

long CFernCadApplication::Close() {
    if (!m_active) return macro::kSaveFailed;
    CloseDocument(m_active);
    return macro::kNoError;
}

void CFernCadApplication::ShowDialog(const std::wstring& title, const std::wstring& ownerTitle) {
    std::wstring answer = RunAnsweredDialog(title, ownerTitle);
    Record(L"dialog \"" + title + L"\" answered " + answer);
}

// Each call adds a block that is kept for the life of the application object, so calls add up: 100
// and then 50 hold 150 MiB. The count is widened before multiplying, since 4096 MiB would overflow
// 32 bits.
void CFernCadApplication::GrowWorkingSet(unsigned long mebibytes) {
    // Filled, so that every page is touched and counts in the working set.
    m_ballast.emplace_back(static_cast<size_t>(mebibytes) * 1024 * 1024, '\1');
    Record(L"grew the working set by " + std::to_wstring(mebibytes) + L" MiB");
}

void CFernCadApplication::Crash() {
    // Logged first, because TerminateProcess ends the process without running destructors or
    // closing documents; the exit code is 5.
    Record(L"crashing");
    TerminateProcess(GetCurrentProcess(), 5);
}

void CFernCadApplication::Hang() {
    Record(L"hanging");
    // Sleep handles no messages, so the thread answers neither its window nor calls that arrive as
    // messages, and the macro call never returns.
    for (;;) Sleep(INFINITE);
}

// Hands out the pointer without AddRef; a caller that keeps it must take its own reference.
IDispatch* CFernCadApplication::ApplicationObject() { return static_cast<IFernCad*>(this); }

}  // namespace ferncad
