/*
 * The stand-in's document files: small UTF-8 texts that describe a part, an assembly or a
 * drawing, one "key: value" line each (keys in any case; lists separated by commas). Lines that
 * start with '#' and blank lines are skipped; an unknown key makes the file unreadable.
 *
 *     # Bracket.fcpart
 *     type: part                              part, assembly or drawing (required)
 *     name: Bracket                           default: the file name without its extension
 *     configurations: Default, Large          parts, assemblies; the first is the active one
 *     flat-patterns: Flat-Pattern1, Flat-Pattern2   parts
 *     components: Plate.fcpart, Screw.fcpart  assemblies
 *     sheets: Sheet1, Sheet2                  drawings; the first is the current one
 *     views: Front, Top                       model views; the first is the active one
 *     drawing-view: Sheet1, Front             drawings, one line per drawing view: its sheet
 *                                             (one of the sheets) and its name
 *     view-text: Front, Rev B, Rev A          drawings, one line per text item of the drawing
 *                                             view named first (declared above): its text and
 *                                             the text the view displays (default: the text)
 *     version: 33.0                           the CAD version that wrote it (default: none, as
 *                                             old as any); newer than the running one, OpenDoc
 *                                             refuses it
 *     virtual-components: Bracket^Frame.fcpart   assemblies: components that live inside the
 *                                             assembly (still document files beside it)
 *     3d-views: Detail, Exploded              the model's 3D views
 *     ole-objects: yes                        drawings: it embeds OLE objects, which a PDF save
 *                                             cannot convert
 *     sheet-paper: Sheet1, 8, 0.42, 0.297     drawings, one line per sheet: paper code (0 A ...
 *                                             12 user size), width and height in metres
 *                                             (default: 6, 0.297, 0.21, an A4 landscape)
 *
 * A foreign file (.step, .igs, ...) that LoadFile imports is written the same way; it must be
 * a part or an assembly.
 *
 * Without configurations a part or an assembly has "Default", without sheets a drawing has
 * "Sheet1", and without views a document has the one view "Front". A drawing has only the
 * drawing views its file names.
 */
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace ferncad {

struct TextItemModel {
    std::wstring text;
    std::wstring displayed;
};

struct DrawingViewModel {
    std::wstring sheet;
    std::wstring name;
    std::vector<TextItemModel> texts;
};

struct SheetPaper {
    std::wstring sheet;
    long code = 6;
    double width = 0.297;
    double height = 0.21;
};

struct DocumentModel {
    std::wstring name;
    long type = 0;  // 1 part, 2 assembly, 3 drawing
    std::vector<std::wstring> configurations;
    std::vector<std::wstring> sheets;
    std::vector<std::wstring> views;
    std::vector<std::wstring> components;
    std::vector<std::wstring> flatPatterns;
    std::vector<DrawingViewModel> drawingViews;
    std::wstring version;
    std::vector<std::wstring> virtualComponents;
    std::vector<std::wstring> threeDViews;
    bool oleObjects = false;
    std::vector<SheetPaper> sheetPapers;
};

// The paper of `sheet`: its sheet-paper line or the default.
SheetPaper PaperOf(const DocumentModel& model, const std::wstring& sheet);

// Whether the version "major.minor" `version` is newer than `revision` ("32.3").
bool IsNewerVersion(const std::wstring& version, const std::wstring& revision);

// Reads the text of a document file named `fileName`; false with `problem` set when it is not one.
bool ParseDocument(const std::wstring& text, const std::wstring& fileName, DocumentModel& model,
                   std::wstring& problem);

// Reads the document file `path`; HRESULT_FROM_WIN32(ERROR_INVALID_DATA) with `problem` set when
// its text is not a document.
HRESULT ReadDocumentFile(const std::wstring& path, DocumentModel& model, std::wstring& problem);

const wchar_t* DocumentTypeName(long type);

}  // namespace ferncad
