// What a document's extension object does: saves in a format, 3D PDF and AP242 publishes,
// flat-pattern exports and prints, each leaving the record of OutputFiles.h.
#include <cwchar>

#include "Application.h"
#include "Document.h"
#include "Events.h"
#include "OutputFiles.h"
#include "RunLog.h"
#include "TextFiles.h"
#include "Variants.h"
#include "Win32.h"

namespace ferncad {

namespace {

using Names = std::vector<std::wstring>;

// Compares exactly, case included, so the format has to arrive in the upper case that the lists
// use.
bool IsOneOf(const std::wstring& format, const Names& formats) {
    for (const auto& candidate : formats)
        if (candidate == format) return true;
    return false;
}

// Which formats a document type can be saved in.
bool FitsDocumentType(const std::wstring& format, long type) {
    // The lists are function statics, built once on the first call. This one applies whatever the
    // type, so a type outside the three known ones still passes with PDF but not with STEP.
    static const Names anyType = {L"PDF", L"DXF", L"DWG", L"HTML", L"TIF", L"TIFF", L"PSD", L"JPG", L"PNG"};
    static const Names models = {L"IGS", L"IGES", L"STEP", L"STP", L"SAT", L"X_T", L"X_B", L"WRL", L"STL", L"VDA"};
    static const Names parts = {L"VPRT", L"FHDPRT", L"PRT", L"FCPART"};
    static const Names assemblies = {L"VASM", L"FHDASM", L"ASM", L"FCASSEMBLY"};
    static const Names drawings = {L"VDRW", L"FHDDRW", L"DRW", L"FCDRAWING"};
    if (IsOneOf(format, anyType)) return true;
    if (type == kPart) return IsOneOf(format, models) || IsOneOf(format, parts);
    if (type == kAssembly) return IsOneOf(format, models) || IsOneOf(format, assemblies);
    return type == kDrawing && IsOneOf(format, drawings);
}

bool IsDxfOrDwgFormat(const std::wstring& format) { return format == L"DXF" || format == L"DWG"; }

std::wstring FullPathOf(const std::wstring& path) {
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    // On success the length excludes the terminator; a buffer that is too small gives the size
    // needed, above MAX_PATH, and a failure gives 0. In those two cases the path comes back as it
    // was given.
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsReadableFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A path a publish can write: named, in a folder that exists.
bool IsValidTarget(const std::wstring& path) {
    if (path.empty()) return false;
    // Made full first, so that a bare name such as out.pdf is judged by the current directory.
    std::wstring folder = FolderOf(FullPathOf(path));
    return !folder.empty() && IsFolder(folder);
}

// Ignores case, unlike IsOneOf; Chosen matches sheets, views and features through it.
bool Contains(const Names& names, const std::wstring& name) {
    for (const auto& candidate : names)
        if (_wcsicmp(candidate.c_str(), name.c_str()) == 0) return true;
    return false;
}

// Those of `names` that `wanted` lists, in the order of `names`.
Names Chosen(const Names& names, const Names& wanted) {
    // Results keep the spelling of `names`, and unmatched entries of `wanted` drop out silently:
    // {A, B, C} with wanted {c, x, a} gives {A, C}.
    Names chosen;
    for (const auto& name : names)
        if (Contains(wanted, name)) chosen.push_back(name);
    return chosen;
}

Names Lines(const std::wstring& text) {
    Names lines;
    size_t start = 0;
    // After a final newline `start` equals size(), where substr is still valid and gives an empty
    // line that is skipped.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return lines;
}

// StandardViewsOf pairs entry i with name i, so moving a name would change which view a caller
// gets.
const wchar_t* const kStandardViews[] = {L"front", L"back",      L"top",      L"bottom",   L"left",
                                         L"right", L"isometric", L"dimetric", L"trimetric"};

// The standard views that entries 0 to 8 ask for (entry i holds i + 1 when wanted).
Names StandardViewsOf(const VARIANT& entries) {
    Names views;
    std::vector<long> numbers = NumbersOf(entries);
    // Any nonzero entry counts as wanted, and entries past the ninth are ignored: {1, 0, 3} gives
    // front and top.
    for (size_t i = 0; i < numbers.size() && i < 9; ++i)
        if (numbers[i] != 0) views.push_back(kStandardViews[i]);
    return views;
}

std::wstring JoinNumbers(const std::vector<long>& numbers) {
    std::wstring joined;
    for (long number : numbers) joined += (joined.empty() ? L"" : L", ") + std::to_wstring(number);
    return joined;
}

// Types other than part and assembly get kSaveNotify, so a drawing raises the same event for a new
// name as for its own.
DISPID SaveAsEventOf(long type) {
    if (type == kPart) return kPartSaveAsNotify;
    if (type == kAssembly) return kAssemblySaveAsNotify;
    return kSaveNotify;
}

DISPID ExportEventOf(long type) {
    if (type == kPart) return kPartExportDxfDwg;
    if (type == kAssembly) return kAssemblyExportDxfDwg;
    return kDrawingExportDxfDwg;
}

}  // namespace

// Callers run this after their checks and before WriteExport: a refused export raises no event,
// but one whose write fails has already been announced.
void CFernDocument::AnnounceSave(const std::wstring& target) {
    // Announced before the file exists, as the application does.
    Fire(IsOwnPath(target) ? kSaveNotify : SaveAsEventOf(m_model.type), target);
}

ExportFacts CFernDocument::FactsFor(const std::wstring& target) const {
    ExportFacts facts;
    facts.target = target;
    facts.source = m_path;
    facts.name = m_model.name;
    facts.type = m_model.type;
    facts.configurationOrSheet = ConfigurationOrSheet();
    if (FormatOf(target) == L"STL") facts.stl = ReadStlSettings();
    return facts;
}

bool CFernDocument::WriteExport(const ExportFacts& facts) {
    Preferences none;
    const Preferences& preferences = m_application ? m_application->Prefs() : none;
    return SUCCEEDED(WriteTextFile(facts.target, DescribeExport(facts, preferences)));
}

// The preference picks all names, the listed ones or, for any other value, the active one.
// m_application is dereferenced untested, so the caller must have checked it, as SaveAsFormat
// does.
Names CFernDocument::ViewerContent(const Names& names, size_t active) const {
    const Preferences& preferences = m_application->Prefs();
    long content = preferences.Number(preference::kViewerContent);
    if (content == preference::kContentAll) return names;
    if (content == preference::kContentListed)
        return Chosen(names, Lines(preferences.Text(preference::kViewerContentNames)));
    // `active` counts from 0; an index past the end gives an empty list.
    return active < names.size() ? Names{names[active]} : Names{};
}

Names CFernDocument::SheetsOfSave(const std::wstring& format, IDispatch* exportData) const {
    if (format == L"PDF") {
        // Without export data, or before it names any, a PDF holds every sheet.
        IFernPdfExportDataPtr data(exportData);
        // Names that match no sheet give an empty list, not all sheets. The full set is for
        // VT_EMPTY, a failed call or missing data.
        _variant_t named;
        if (data && SUCCEEDED(data->Sheets(&named)) && named.vt != VT_EMPTY)
            return Chosen(m_model.sheets, TextsOf(named));
        return m_model.sheets;
    }
    // With any other preference value DXF and DWG fall through to the last line and hold the
    // current sheet.
    if (IsDxfOrDwgFormat(format) &&
        m_application->Prefs().Number(preference::kDxfSheets) == preference::kContentAll)
        return m_model.sheets;
    if (format == L"VDRW" || format == L"HTML") return ViewerContent(m_model.sheets, m_sheet);
    return Names{CurrentSheet()};
}

bool CFernDocument::SaveAsFormat(const std::wstring& path, long version, long options, IDispatch* exportData,
                                 long& errors, long& warnings) {
    errors = warnings = 0;
    const std::wstring format = FormatOf(path);
    if (!m_application || path.empty()) {
        errors = kSaveErrorGeneric;
        return false;
    }
    if (!FitsDocumentType(format, m_model.type)) {
        errors = kSaveErrorWrongExtension;
        Record(L"cannot save " + path + L": a " + DocumentTypeName(m_model.type) + L" has no " + format);
        return false;
    }
    // Sets an error and a warning together, the warning naming the content that stood in the way.
    if (format == L"PDF" && m_model.type == kDrawing && m_model.oleObjects) {
        errors = kSaveErrorOptionsNotSupported;
        warnings = kSaveWarningMissingOleObjects;
        Record(L"cannot save " + path + L": OLE objects");
        return false;
    }
    // Follows the format checks, so a save under the document's own name must pass them too. It
    // returns before AnnounceSave, which would fire kSaveNotify a second time.
    if (IsOwnPath(path)) {
        // The stand-in's documents never change: saving one under its own name writes nothing.
        Fire(kSaveNotify, m_path);
        Record(L"saved " + m_path);
        return true;
    }
    AnnounceSave(path);
    // Sinks get the save event first and the export event second, both before the record is
    // written.
    if (IsDxfOrDwgFormat(format)) Fire(ExportEventOf(m_model.type), path);
    // A drawing records sheets; a part or assembly records configurations, and only for VPRT, VASM
    // and HTML.
    ExportFacts facts = FactsFor(path);
    if (m_model.type == kDrawing)
        facts.sheets = SheetsOfSave(format, exportData);
    else if (IsOneOf(format, {L"VPRT", L"VASM", L"HTML"}))
        facts.configurations = ViewerContent(m_model.configurations, m_configuration);
    facts.details = {{L"version", std::to_wstring(version)}, {L"options", std::to_wstring(options)}};
    if (!WriteExport(facts)) {
        errors = kSaveErrorGeneric;
        Record(L"cannot save " + path + L": cannot write");
        return false;
    }
    Record(L"saved " + path);
    return true;
}

// The checks go from document and settings to path, theme and views; the first that fails decides
// the code returned, and none of them raises an event.
long CFernDocument::Publish3DPdf(const std::wstring& path, IDispatch* data) {
    IFern3DPdfDataPtr settings(data);
    if (!m_application || m_model.type == kDrawing || !settings) return kPublishError;
    if (!IsValidTarget(path) || FormatOf(path) != L"PDF") return kPublishInvalidPath;
    BSTR theme = nullptr;
    VARIANT_BOOL viewAfterSaving = VARIANT_FALSE;
    _variant_t standard, more;
    if (FAILED(settings->get_ThemePath(&theme)) || FAILED(settings->get_ViewAfterSaving(&viewAfterSaving)) ||
        FAILED(settings->get_StandardViews(&standard)) || FAILED(settings->get_MoreViews(&more)))
        return kPublishError;
    // With `false` the wrapper takes over the BSTR without copying it and frees it on leaving the
    // function.
    const _bstr_t themeOwner(theme, false);
    const std::wstring themePath = TextOf(theme);
    // An empty theme is the built-in one.
    if (!themePath.empty() && !IsReadableFile(themePath)) return kPublishInvalidTheme;
    // Standard views come first, then the model's own 3D views that MoreViews names. Unknown names
    // vanish in Chosen, so a request for nothing else ends as kPublishNothingToPublish.
    Names views = StandardViewsOf(standard);
    for (const auto& view : Chosen(m_model.threeDViews, TextsOf(more))) views.push_back(view);
    if (views.empty()) return kPublishNothingToPublish;

    AnnounceSave(path);
    ExportFacts facts = FactsFor(path);
    facts.details = {{L"3d-pdf-theme", themePath},
                     {L"3d-pdf-views", JoinNames(views)},
                     {L"3d-pdf-view-after-saving", YesNo(viewAfterSaving != VARIANT_FALSE)}};
    if (!WriteExport(facts)) return kPublishError;
    Record(L"saved " + path);
    return kPublishOk;
}

long CFernDocument::PublishAp242(const std::wstring& path) {
    if (!m_application || m_model.type == kDrawing) return kPublishError;
    if (!IsValidTarget(path)) return kPublishInvalidPath;
    AnnounceSave(path);
    ExportFacts facts = FactsFor(path);
    // Sets the record apart from a plain STEP save, whose details are version and options.
    facts.details = {{L"step-protocol", L"242"}};
    if (!WriteExport(facts)) return kPublishError;
    Record(L"saved " + path);
    return kPublishOk;
}

bool CFernDocument::ExportSelectedFlatPatterns(const std::wstring& path, long options, bool oneFileForAll,
                                               const VARIANT& alignment) {
    // A wrong type, format or folder and an empty selection all give the same false, with no event
    // and no line in the run log.
    if (!m_application || m_model.type != kPart || !IsDxfOrDwgFormat(FormatOf(path)) || !IsValidTarget(path))
        return false;
    // Selected names that are no flat pattern of the part are ignored, and files are written in
    // the model's order, not the selection's.
    const Names selected = Chosen(m_model.flatPatterns, *m_selection);
    if (selected.empty()) return false;

    AnnounceSave(path);
    // One event for the export, before any file exists: the sinks derive the files of one per
    // pattern from the features.
    Fire(ExportEventOf(m_model.type), path);
    ExportFacts facts = FactsFor(path);
    facts.details = {{L"flat-pattern-options", std::to_wstring(options)},
                     {L"flat-pattern-one-file", YesNo(oneFileForAll)},
                     {L"flat-pattern-alignment", JoinNumbers(NumbersOf(alignment))}};
    if (oneFileForAll) {
        if (!WriteExport(facts)) return false;
        Record(L"saved " + path);
    } else {
        for (const auto& feature : selected) {
            facts.target = FlatPatternFileName(path, feature);
            facts.flatPattern = feature;
            // The first failed write ends the export; records already written for earlier patterns
            // stay on disk.
            if (!WriteExport(facts)) return false;
            Record(L"saved " + facts.target);
        }
    }
    return true;
}

// Prefers the application's print folder, then the document's, then a bare relative name.
// Bracket.fcpart gives Bracket.fcpart.print.txt, so a later print to the same folder uses the same
// path.
std::wstring CFernDocument::PrintRecordPath() const {
    std::wstring folder = m_application ? m_application->PrintFolder() : std::wstring();
    if (folder.empty()) folder = FolderOf(m_path);
    return (folder.empty() ? std::wstring() : folder + L"\\") + FileNameOf(m_path) + L".print.txt";
}

void CFernDocument::PrintOut(long sheetNumber, long copies, const std::wstring& printer) {
    if (!m_application) return;
    // PrintOut returns nothing, so a refusal shows only in the application's error message and the
    // run log.
    auto refuse = [this](const std::wstring& why) {
        m_application->AddErrorMessage(why);
        Record(L"cannot print " + m_path + L": " + why);
    };
    // An empty name means the document's own printer; a named one holds for this print and leaves
    // m_printer alone.
    const std::wstring chosen = printer.empty() ? m_printer : printer;
    if (!m_application->IsKnownPrinter(chosen)) return refuse(L"The printer '" + chosen + L"' is not available.");
    if (copies < 1) return refuse(L"The number of copies " + std::to_wstring(copies) + L" is not valid.");
    Names sheets;
    // Parts and assemblies ignore sheetNumber and leave `sheets` empty, which later drops the
    // printed-sheets entry.
    if (m_model.type == kDrawing) {
        // Sheets count from 1 and 0 asks for all: with two sheets 0 to 2 pass and 3 is refused,
        // which keeps the index below in range.
        if (sheetNumber < 0 || static_cast<size_t>(sheetNumber) > m_model.sheets.size())
            return refuse(L"The document has no sheet " + std::to_wstring(sheetNumber) + L".");
        sheets = sheetNumber == 0 ? m_model.sheets : Names{m_model.sheets[static_cast<size_t>(sheetNumber - 1)]};
    }

    const PageSetupState& page = m_pageSetup->State();
    PrintFacts facts{m_path, m_model.name, m_model.type, ConfigurationOrSheet(), chosen,
                     m_views.empty() ? std::wstring() : m_model.views.front(), {}};
    facts.details = {{L"copies", std::to_wstring(copies)}};
    if (!sheets.empty()) facts.details.emplace_back(L"printed-sheets", JoinNames(sheets));
    // Appended after the optional sheets entry, so page setup stays last. Margins are written top,
    // bottom, left, right.
    facts.details.insert(
        facts.details.end(),
        {{L"use-printer-margins", YesNo(page.usePrinterMargins)},
         {L"margins", DoubleText(page.top) + L", " + DoubleText(page.bottom) + L", " + DoubleText(page.left) +
                          L", " + DoubleText(page.right)},
         {L"header", page.header[0] + L" | " + page.header[1] + L" | " + page.header[2]},
         {L"footer", page.footer[0] + L" | " + page.footer[1] + L" | " + page.footer[2]},
         {L"use-document-settings", YesNo(page.useDocumentSettings)},
         {L"paper-size", std::to_wstring(page.paperSize)},
         {L"orientation", std::to_wstring(page.orientation)},
         {L"scale-to-fit", YesNo(page.scaleToFit)},
         {L"scale", std::to_wstring(page.scale)}});
    const std::wstring recordPath = PrintRecordPath();
    if (FAILED(WriteTextFile(recordPath, DescribePrint(facts))))
        return refuse(L"The print output " + recordPath + L" cannot be written.");
    Record(L"printed " + m_path + L" to " + recordPath);
    // Told last, when the record is already written, so a listener can open recordPath. Without
    // views no notification goes out.
    if (!m_views.empty()) m_views.front()->NotifyPrinted(chosen, recordPath);
}

}  // namespace ferncad
