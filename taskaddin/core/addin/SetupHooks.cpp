// Hooks 40 and 41: the pages of the vault's task setup dialog, made and registered for the task's
// type, and the OK of that dialog, which saves them and writes the task's menu command.
#include <comdef.h>

#include <functional>
#include <utility>
#include <vector>

#include "ComError.h"
#include "ConversionSettingsPageDlg.h"
#include "FileCardPageDlg.h"
#include "FilesDlg.h"
#include "MakerLibraries.h"
#include "MarginsDlg.h"
#include "MenuCommandDlg.h"
#include "OutputFileDetailsPageDlg.h"
#include "PaperSizeDlg.h"
#include "PrinterDlg.h"
#include "SafeArray.h"
#include "ScriptPageDlg.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"
#include "VelmoraAddIn.h"

namespace {

// What hook 40 hands to the task properties: flags of the host's own meaning.
constexpr long kSetupFlags = 23;
constexpr long kMenuCmdFlags = 0x4001;

CString MenuCommandTitle() { return TaskText(129, L"Menu Command"); }
CString ConversionSettingsTitle() { return TaskText(19, L"Conversion Settings"); }
CString PrinterTitle() { return TaskText(13, L"Printer"); }
CString PaperSizeTitle() { return TaskText(14, L"Paper Size, Scale and Orientation"); }
CString MarginsTitle() { return TaskText(15, L"Margins"); }
CString FilesTitle() { return TaskText(16, L"Files"); }

// The task properties of the record's task object: E_POINTER when there is none or it offers
// none, another failure of the query as it came.
HRESULT QueryTaskProperties(const VdxCmd& cmd, ComPtr<IVdxTaskProperties>& properties) {
    if (!cmd.taskObject) return E_POINTER;
    const HRESULT hr =
        cmd.taskObject->QueryInterface(__uuidof(IVdxTaskProperties), reinterpret_cast<void**>(&properties));
    if (hr == E_NOINTERFACE) return E_POINTER;
    return hr;
}

// Creates the page's window from its template as a child of the host's dialog; raises on failure.
template <class Page>
Page& CreatePage(std::unique_ptr<Page>& page, CWnd* host) {
    if (!page->Create(page->GetTemplateId(), host)) {
        const DWORD error = GetLastError();
        ThrowComError(error ? HRESULT_FROM_WIN32(error) : E_FAIL, L"A setup page could not be created.");
    }
    return *page;
}

// Puts a new text into the record; the client frees it, and still owns the one it handed in.
void SetRecordText(VdxCmd& cmd, const CString& text) {
    BSTR copy = SysAllocString(text);
    if (!copy) ThrowComError(E_OUTOFMEMORY, L"Out of memory.");
    cmd.text = copy;
}

// Keeps the host's dialog open on the page of that title.
void StayOnPage(VdxCmd& cmd, const CString& title) {
    cmd.cancel = -1;
    SetRecordText(cmd, title);
}

bool IsOkButton(const BSTR text) { return text && SysStringLen(text) == 2 && wcscmp(text, L"OK") == 0; }

}  // namespace

HRESULT CVelmora::OnTaskSetup(IVdxVault5* vault, VdxCmd* cmd) {
    ComPtr<IVdxTaskProperties> properties;
    HRESULT hr = QueryTaskProperties(*cmd, properties);
    if (FAILED(hr)) return hr;
    const HWND hostWindow = static_cast<HWND>(LongToHandle(cmd->window));
    if (!IsWindow(hostWindow)) return E_INVALIDARG;
    hr = properties->SetFlag(kSetupFlags);
    if (FAILED(hr)) return hr;
    hr = ReadTaskType(properties, false, m_taskType);
    if (FAILED(hr)) return hr;
    // The pages are dialogs of the client's libraries: without them there is nothing to show.
    if (!StringLibraryReady() || !PatternLibraryReady())
        return Error(L"The task setup cannot be shown: the vault client's libraries are missing.",
                     __uuidof(IVdxAddIn5), E_FAIL);
    DestroySetupPages();
    CWnd* host = CWnd::FromHandle(hostWindow);

    std::vector<std::pair<CString, CSetupPage*>> pages;
    m_menuCommandPage = std::make_unique<CMenuCommandDlg>(m_taskType);
    CreatePage(m_menuCommandPage, host).LoadSettings(properties);
    pages.emplace_back(MenuCommandTitle(), m_menuCommandPage.get());
    if (m_taskType == TaskTypeConversion) {
        m_conversionSettingsPage = std::make_unique<CConversionSettingsPageDlg>(vault, properties, false);
        CreatePage(m_conversionSettingsPage, host).LoadSettings(properties, 0);
        m_fileCardPage = std::make_unique<CFileCardPageDlg>(vault);
        CreatePage(m_fileCardPage, host).LoadSettings(properties);
        m_outputFileDetailsPage =
            std::make_unique<COutputFileDetailsPageDlg>(vault, properties, m_conversionSettingsPage.get());
        CreatePage(m_outputFileDetailsPage, host).LoadSettings(properties);
        pages.emplace_back(ConversionSettingsTitle(), m_conversionSettingsPage.get());
        pages.emplace_back(TaskText(20, L"File Card"), m_fileCardPage.get());
        pages.emplace_back(TaskText(21, L"Output File Details"), m_outputFileDetailsPage.get());
    } else if (m_taskType == TaskTypePrint) {
        CreatePrintSetupPages(host, vault, properties, pages);
    } else {
        m_scriptPage = std::make_unique<CScriptPageDlg>(true, TaskTypeScript);
        m_scriptPage->LoadSettings(properties);
        CreatePage(m_scriptPage, host);
        pages.emplace_back(TaskText(2, L"Script"), m_scriptPage.get());
    }
    return RegisterSetupPages(properties, pages);
}

void CVelmora::CreatePrintSetupPages(CWnd* host, IVdxVault5* vault, IVdxTaskProperties* properties,
                                     std::vector<std::pair<CString, CSetupPage*>>& pages) {
    m_printerPage = std::make_unique<CPrinterDlg>();
    CreatePage(m_printerPage, host).LoadSettings(properties);
    m_paperSizePage = std::make_unique<CPaperSizeDlg>();
    CreatePage(m_paperSizePage, host).LoadSettings(properties);
    m_marginsPage = std::make_unique<CMarginsDlg>();
    CreatePage(m_marginsPage, host).LoadSettings(properties);
    m_filesPage = std::make_unique<CFilesDlg>(vault, properties);
    CreatePage(m_filesPage, host).LoadSettings(properties);
    pages.emplace_back(PrinterTitle(), m_printerPage.get());
    pages.emplace_back(PaperSizeTitle(), m_paperSizePage.get());
    pages.emplace_back(MarginsTitle(), m_marginsPage.get());
    pages.emplace_back(FilesTitle(), m_filesPage.get());
}

HRESULT CVelmora::RegisterSetupPages(IVdxTaskProperties* properties,
                                     const std::vector<std::pair<CString, CSetupPage*>>& pages) {
    SafeArray<PageRecord> records(static_cast<ULONG>(pages.size()));
    for (size_t index = 0; index < pages.size(); ++index) {
        PageRecord& record = records[static_cast<LONG>(index)];
        record.title = SysAllocString(pages[index].first);
        if (!record.title) return E_OUTOFMEMORY;
        record.window = HandleToLong(pages[index].second->m_hWnd);
        IUnknown* self = nullptr;
        _InternalQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self));
        record.addIn = self;
    }
    SAFEARRAY* array = records.Detach();
    return properties->SetSetupPages(&array);
}

HRESULT CVelmora::OnTaskSetupButton(IVdxVault5*, VdxCmd* cmd) {
    if (!IsOkButton(cmd->text)) return S_OK;
    ComPtr<IVdxTaskProperties> properties;
    HRESULT hr = QueryTaskProperties(*cmd, properties);
    if (FAILED(hr)) return hr;
    if (m_menuCommandPage) {
        hr = m_menuCommandPage->SaveSettings(properties);
        if (FAILED(hr)) return hr;
        if (hr == 1) {
            StayOnPage(*cmd, MenuCommandTitle());
            return S_OK;
        }
    }
    if (m_taskType == TaskTypeConversion) SaveConversionPages(*cmd, properties);
    if (m_taskType == TaskTypePrint) {
        CString title;
        hr = SavePrintSetupPages(properties, title);
        // A page whose save failed told the user why; the setup stays on it, as on one that refused.
        if (hr == 1 || FAILED(hr)) StayOnPage(*cmd, title);
    }
    // The script page is saved whatever type showed it (a task of an unknown type shows it too).
    if (m_scriptPage) m_scriptPage->SaveSettings(properties);
    return SaveMenuCommand(properties, m_taskType);
}

void CVelmora::SaveConversionPages(VdxCmd& cmd, IVdxTaskProperties* properties) {
    if (!m_conversionSettingsPage) return;
    // A save that failed (a refused or unwritten option among them) told the user why; the
    // setup stays on the page so that nothing is left half written.
    if (FAILED(m_conversionSettingsPage->SaveSettings(properties))) {
        StayOnPage(cmd, ConversionSettingsTitle());
        return;
    }
    if (m_fileCardPage && FAILED(m_fileCardPage->SaveSettings(properties))) return;
    if (m_outputFileDetailsPage) m_outputFileDetailsPage->SaveSettings(properties);
}

HRESULT CVelmora::SavePrintSetupPages(IVdxTaskProperties* properties, CString& title) {
    struct PrintPage {
        CSetupPage* page;
        CString title;
        std::function<HRESULT()> save;
    };
    const PrintPage pages[] = {
        {m_printerPage.get(), PrinterTitle(), [&] { return m_printerPage->SaveSettings(properties); }},
        {m_paperSizePage.get(), PaperSizeTitle(), [&] { return m_paperSizePage->SaveSettings(properties); }},
        {m_marginsPage.get(), MarginsTitle(), [&] { return m_marginsPage->SaveSettings(properties); }},
        {m_filesPage.get(), FilesTitle(), [&] { return m_filesPage->SaveSettings(properties); }},
    };
    for (const PrintPage& page : pages) {
        if (page.page && page.page->m_hWnd && !page.page->UpdateData(TRUE)) {
            title = page.title;
            return 1;
        }
    }
    HRESULT hr = S_OK;
    for (const PrintPage& page : pages) {
        if (!page.page) continue;
        hr = page.save();
        if (FAILED(hr)) {
            title = page.title;
            return hr;
        }
    }
    return hr;
}

HRESULT CVelmora::SaveMenuCommand(IVdxTaskProperties* properties, long taskType) {
    const bool display = m_menuCommandPage && m_menuCommandPage->Display() == 1;
    SafeArray<MenuCmdRecord> records(display ? 1 : 0);
    if (display) {
        MenuCmdRecord& record = records[0];
        const CString& text = m_menuCommandPage->MenuText();
        record.cmdId = taskType;
        record.menuText = SysAllocString(text.IsEmpty() ? TaskText(138, L"Execute Script") : text);
        record.flags = kMenuCmdFlags;
        record.statusText = SysAllocString(m_menuCommandPage->StatusBarHelp());
        if (!record.menuText || !record.statusText) return E_OUTOFMEMORY;
    }
    SAFEARRAY* array = records.Detach();
    return properties->SetMenuCmds(&array);
}
