/*
 * Fills the placeholder menus of a pattern edit and works on the pattern text typed into it.
 * GetVaultVariableNames supplies the name list that AddVariablePatterns and CollectUsedVariables
 * take. The two Build functions replace placeholders in a copy of the edit's text, so the edit
 * stays as typed, while UpdatePathExample writes back into it. A missing vault is raised as
 * _com_error, but a root folder call that fails is passed over quietly.
 */
#include "PathPatterns.h"

#include <comdef.h>
#include <richedit.h>

#include <string>

#include "ComPtr.h"
#include "DateStyles.h"
#include "Lexicore.h"
#include "MakerLibraries.h"
#include "TaskText.h"
#include "TaskValues.h"
#include "VarMenuHelper.h"

namespace {

struct StandardPattern {
    const wchar_t* pattern;
    UINT textId;
    const wchar_t* menuText;
};

constexpr StandardPattern kStandardPatterns[] = {
    {L"<Filename>", 23, L"Source File Name"},
    {L"<Extension>", 24, L"Source File Extension"},
    {L"<Configuration>", 25, L"Configuration Name"},
    {L"<Path>", 26, L"Source Folder Path"},
    {L"<VaultPath>", 27, L"Vault Root Folder Path"},
    {L"<Revision>", 130, L"Source File Revision"},
    {L"<LatestRevision>", 195, L"Source File Latest Revision"},
    {L"<Version>", 131, L"Source File Version"},
    {L"<WorkflowState>", 132, L"Source File Workflow State"},
};

// The example's stand-ins for the placeholders that name the source file; nullptr: the vault
// root folder. The order is the order of replacement.
struct Sample {
    const wchar_t* placeholder;
    const wchar_t* sample;
};

// The brackets belong to each placeholder, so "<Revision>" does not match inside
// "<LatestRevision>" and their order here does not matter.
constexpr Sample kSamples[] = {
    {L"<Path>", nullptr},
    {L"<Filename>", L"Part"},
    {L"<Extension>", L"fhdprt"},
    {L"<Configuration>", L"Default"},
    {L"<VaultPath>", nullptr},
    {L"<Revision>", L"A1"},
    {L"<LatestRevision>", L"A1"},
    {L"<Version>", L"1"},
    {L"<WorkflowState>", L"Approved"},
};

// The variables submenu is the vault client's own text, shared by its pattern menus.
CString VariablesMenuText() {
    if (!StringLibraryReady()) return CString(L"Variables");
    return CString(TSS_internal(3, L"TS", L"Tolmere", L"Variables"));
}

CString ExampleLead() { return TaskText(123, L"Example") + L": "; }

// The vault root folder path; a failing call leaves it empty, as the examples want it.
CString RootPathOf(IVdxVault5* vault) {
    if (!vault) _com_issue_error(E_POINTER);
    _bstr_t path;
    vault->GetRootFolderPath(path.GetAddress());
    return CString(path.length() ? static_cast<const wchar_t*>(path) : L"", static_cast<int>(path.length()));
}

// An empty BSTR may be a null pointer, so length 0 is turned into L"" before the CString is built.
CString TextOf(const _bstr_t& text) {
    return CString(text.length() ? static_cast<const wchar_t*>(text) : L"", static_cast<int>(text.length()));
}

// Local time rather than UTC, so that the example shows the user's own calendar day.
DATE Now() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    DATE date = 0;
    SystemTimeToVariantTime(&now, &date);
    return date;
}

// The first extension of a format's display name: ".pdf" of "Adobe PDF (*.pdf)", ".vprt" of
// "Vistral (*.vprt; *.vasm; *.vdrw)". Names without one (the prompt) give ".pdf".
CString ExtensionOf(long outputFormat) {
    // Format 0 skips the lookup; its empty name has no star and so ends in ".pdf".
    const CString name = outputFormat == 0 ? CString() : OutputFormatName(outputFormat);
    const int star = name.Find(L'*');
    if (star < 0) return CString(L".pdf");
    // The extension runs from the star to the first ";" or, without one, to ")". In "Vistral
    // (*.vprt; *.vasm)" the star is at 9 and the ";" at 15, so Mid(10, 5) gives ".vprt". With
    // neither, the rest of the name is taken.
    int end = name.Find(L';', star + 1);
    if (end < 0) end = name.Find(L')', star + 1);
    return end < 0 ? name.Mid(star + 1) : name.Mid(star + 1, end - star - 1);
}

// The menu below which the entry is listed, from a menu path that ends in the entry itself.
CString ParentMenu(const CString& menuPath, const CString& entry) {
    // Cuts by the entry's length instead of looking for the last "\", so a name that itself
    // contains "\" is removed whole. "Variables\Des - Doc\Description" gives "Variables\Des -
    // Doc".
    CString parent = menuPath.Left(menuPath.GetLength() - entry.GetLength());
    if (!parent.IsEmpty() && parent[parent.GetLength() - 1] == L'\\')
        parent = parent.Left(parent.GetLength() - 1);
    return parent;
}

}  // namespace

void AllowAnyLength(Blob& edit) {
    // EM_EXLIMITTEXT takes the limit in lParam. Without a control nothing is sent, so the edit
    // must be bound before this call.
    if (HWND control = edit.mroGetCtrl()) SendMessageW(control, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
}

void AddStandardPatterns(Blob& edit) {
    for (const StandardPattern& entry : kStandardPatterns) {
        const CString text = TaskText(entry.textId, entry.menuText);
        edit.mvAddPattern(entry.pattern, false, text, nullptr, nullptr);
    }
}

void AddTodayPatterns(Blob& edit) {
    const CString submenu = TaskText(133, L"Todays Date");
    for (const auto& [style, sample] : DateStyleSamples())
        edit.mvAddPattern(TodayPlaceholder(style).c_str(), false, sample.c_str(), nullptr, submenu);
}

void GetVaultVariableNames(IVdxVault5* vault, std::vector<CString>& names) {
    // Cleared before anything can fail: after a raised error the list holds just the names read so
    // far, not those of an earlier call.
    names.clear();
    if (!vault) _com_issue_error(E_POINTER);
    ComPtr<IUnknown> utility;
    HRESULT hr = vault->CreateUtility(9, &utility);
    if (FAILED(hr)) _com_issue_error(hr);
    ComPtr<IVdxVariableMgr> manager;
    // The HRESULT is not looked at, because a failed query leaves manager null and the next check
    // raises that.
    if (utility) utility->QueryInterface(IidOf<IVdxVariableMgr>(), reinterpret_cast<void**>(&manager));
    if (!manager) _com_issue_error(E_POINTER);
    long position = 0;
    hr = manager->GetFirstVariablePosition(&position);
    if (FAILED(hr)) _com_issue_error(hr);
    // Position 0 marks the end, both for a vault without variables and after the last one.
    // GetNextVariable moves the position on; a call that succeeds without a variable also ends the
    // loop.
    while (position != 0) {
        ComPtr<IVdxVariable> variable;
        hr = manager->GetNextVariable(&position, &variable);
        if (FAILED(hr)) _com_issue_error(hr);
        if (!variable) break;
        _bstr_t name;
        hr = variable->GetName(name.GetAddress());
        if (FAILED(hr)) _com_issue_error(hr);
        names.push_back(TextOf(name));
    }
}

void AddVariablePatterns(Blob& edit, const std::vector<CString>& names) {
    const VarMenuHelper menus(names);
    const CString variables = VariablesMenuText();
    // The loop header has no increment because GetMenuPath advances position; without that call
    // the loop would not end.
    for (std::size_t position = 0; position < names.size();) {
        CString name;
        CString menuPath;
        menus.GetMenuPath(name, position, menuPath);
        menuPath = variables + L"\\" + menuPath;
        // The edit lists an entry below the menu path it is given: the path without the name.
        edit.mvAddPattern(L"%" + name + L"%", true, name, name, ParentMenu(menuPath, name));
    }
}

// Variables such as "%Author%" stay as typed, since just the bracketed placeholders have samples.
// "<Filename>_<Revision>" with format 0 gives "Part_A1.pdf" after the lead.
CString BuildOutputPathExample(Blob& edit, IVdxVault5* vault, long outputFormat) {
    CString text(edit.moGetText().c_str());
    const CString lead = ExampleLead();
    // Fetched even when the pattern names no folder, so a null vault raises for every pattern.
    const CString root = RootPathOf(vault);
    for (const Sample& sample : kSamples)
        text.Replace(sample.placeholder, sample.sample ? CString(sample.sample) : root);
    const DATE today = Now();
    for (const auto& [style, unused] : DateStyleSamples()) {
        const std::wstring placeholder = TodayPlaceholder(style);
        // The date is formatted just for the styles that occur in the pattern.
        if (text.Find(placeholder.c_str()) >= 0)
            text.Replace(placeholder.c_str(), FileNameDate(today, style).c_str());
    }
    // An empty pattern shows the lead alone instead of a bare extension.
    if (!text.IsEmpty()) text += ExtensionOf(outputFormat);
    return lead + text;
}

CString BuildPathExample(Blob& edit, IVdxVault5* vault) {
    CString text(edit.moGetText().c_str());
    const CString root = RootPathOf(vault);
    text.Replace(L"<VaultPath>", root);
    return ExampleLead() + text;
}

// With the root C:\Vault, "c:\vault\Out" becomes "<VaultPath>\Out". The new text no longer begins
// with the root, so running this again on the resulting change leaves it alone.
void UpdatePathExample(Blob& edit, IVdxVault5* vault) {
    if (!vault) _com_issue_error(E_POINTER);
    const std::wstring text = edit.moGetText();
    _bstr_t rootPath;
    // The edit keeps its text when the root cannot be read; raising here would disturb the user's
    // typing.
    if (FAILED(vault->GetRootFolderPath(rootPath.GetAddress()))) return;
    const std::wstring root(rootPath.length() ? static_cast<const wchar_t*>(rootPath) : L"",
                            rootPath.length());
    // An empty root would match every text and prefix it again at each change of the text.
    if (root.empty() || text.size() < root.size()) return;
    // Compares just the first root.size() characters, which the length check above guarantees are
    // there. TRUE ignores case, and the ordinal comparison does not depend on the user's locale.
    if (CompareStringOrdinal(text.c_str(), static_cast<int>(root.size()), root.c_str(),
                             static_cast<int>(root.size()), TRUE) != CSTR_EQUAL)
        return;
    edit.mvSetText((L"<VaultPath>" + text.substr(root.size())).c_str());
}

// The outer loop runs over vaultNames, which gives the vault's order whatever the order in the
// patterns. Names already in used keep their place at the front, so one list can be passed through
// several calls.
CString CollectUsedVariables(const std::vector<CString>& vaultNames, std::initializer_list<CString> patterns,
                             std::vector<CString>& used) {
    for (const CString& name : vaultNames) {
        // With both percent signs in the token, the variable "Rev" is not found in "%Revision%".
        const CString token = L"%" + name + L"%";
        bool inPattern = false;
        for (const CString& pattern : patterns) inPattern = inPattern || pattern.Find(token) >= 0;
        if (!inPattern) continue;
        bool listed = false;
        for (const CString& known : used) listed = listed || known == name;
        if (!listed) used.push_back(name);
    }
    // Joins the whole of used, including entries from before this call: used {"Author"} plus a
    // newly found "Rev" returns "Author,Rev". The last comma is cut off, and an empty list gives
    // the empty text.
    CString joined;
    for (const CString& name : used) joined += name + L",";
    if (!joined.IsEmpty()) joined = joined.Left(joined.GetLength() - 1);
    return joined;
}
