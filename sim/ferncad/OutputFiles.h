/*
 * What the stand-in writes when it saves, exports or prints: small UTF-8 texts that say what was
 * written and with which options, one "key: value" line each.
 *
 *     exported: C:\Out\Bracket.stl       the file itself
 *     source: C:\Work\Bracket.fcpart     the document's file
 *     name: Bracket
 *     type: part
 *     configuration: Default             parts and assemblies: the active configuration
 *     sheet: Sheet1                      drawings: the current sheet
 *     format: STL                        the file's extension in capitals
 *     flat-pattern: Flat-Pattern1        flat-pattern exports of one pattern per file
 *     stl-tessellation-number: 60        STL files: the user's export settings at the save
 *     stl-angle-tolerance: 0.26179939
 *
 *     printed: C:\Work\Bracket.fcdrawing
 *     name: Bracket
 *     type: drawing
 *     sheet: Sheet1
 *     printer: Fernhold PDF
 *     view: Front
 *
 * A save through the document's extension object (SaveAs, Publish3DPdf, PublishAp242,
 * ExportFlatPattern) adds, after the lines above:
 *     sheets: Sheet1, Sheet2             drawings: the sheets the file holds (PDF: those of the
 *                                        export data, else all; DXF/DWG: all when preference 1908
 *                                        is 2, else the current one; viewer drawings and HTML: by
 *                                        preference 1811, 2 all, 3 those listed in 1812, else the
 *                                        current one; other formats the current one)
 *     configurations: Default, Large     viewer parts and assemblies and HTML: by 1811 as above
 *     version: 0                         SaveAs: the version and option bits asked for
 *     options: 3
 *     3d-pdf-theme: C:\T\Theme.xml       Publish3DPdf: theme, views (standard ones by name, then
 *     3d-pdf-views: front, top, Detail   the model's 3D views asked for), viewing after saving
 *     3d-pdf-view-after-saving: no
 *     step-protocol: 242                 PublishAp242
 *     flat-pattern-options: 5            ExportFlatPattern: the option bits, one file for all
 *     flat-pattern-one-file: no          (yes) or one per feature (no), the twelve alignment
 *     flat-pattern-alignment: 0, 0, ...  numbers
 *     preference-1001: on                the preferences the format reads, in number order:
 *                                        switches on or off, numbers, doubles (shortest form),
 *                                        texts with each line feed written as "\n"
 * The preferences by format: PDF 1001-1005; IGS, IGES 1101-1110; SAT 1201-1203; STEP, STP 1201
 * and 1301; X_T, X_B 1401-1402; WRL 1501-1502; STL 1601-1606; TIF, PSD 1701-1702; VPRT, VASM,
 * VDRW 1801-1812; HTML 1801, 1811, 1812; DXF, DWG 1901-1913. Other formats record none.
 *
 * A print through the extension object (PrintOut) writes its record to "<document file
 * name>.print.txt" in the folder of the knob PrintFolder (Knobs.h), or beside the document
 * without it, replacing an earlier one; after the print lines above it adds:
 *     copies: 2
 *     printed-sheets: Sheet2             drawings: the sheets printed
 *     use-printer-margins: no            the document's page setup at the print
 *     margins: 0.01, 0.01, 0.02, 0.02    top, bottom, left, right in metres
 *     header: left | centre | right
 *     footer: left | centre | right
 *     use-document-settings: yes
 *     paper-size: 9                      a Windows DMPAPER code
 *     orientation: 2                     1 portrait, 2 landscape
 *     scale-to-fit: no
 *     scale: 100
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DocumentFile.h"
#include "Preferences.h"

namespace ferncad {

// The user's STL export settings ("Export Settings" of the stand-in's version).
struct StlSettings {
    std::optional<unsigned long> tessellationNumber;
    std::optional<std::wstring> angleTolerance;
};

StlSettings ReadStlSettings();

// "key: value" lines in their order.
using RecordLines = std::vector<std::pair<std::wstring, std::wstring>>;

// What one export wrote, for its record.
struct ExportFacts {
    std::wstring target;
    std::wstring source;
    std::wstring name;
    long type = 0;
    std::wstring configurationOrSheet;  // the active configuration or the current sheet
    std::wstring flatPattern;
    std::optional<StlSettings> stl;
    std::vector<std::wstring> sheets;          // drawings: what the file holds
    std::vector<std::wstring> configurations;  // viewer files of parts and assemblies
    RecordLines details;                       // the call's own options
};

std::wstring DescribeExport(const ExportFacts& facts, const Preferences& preferences);

// What one print did, for its record.
struct PrintFacts {
    std::wstring source;
    std::wstring name;
    long type = 0;
    std::wstring configurationOrSheet;
    std::wstring printer;
    std::wstring view;
    RecordLines details;
};

std::wstring DescribePrint(const PrintFacts& facts);

// "on", "off", the shortest text of a double and a list joined by ", ".
std::wstring OnOff(bool on);
std::wstring YesNo(bool yes);
std::wstring DoubleText(double value);
std::wstring JoinNames(const std::vector<std::wstring>& names);

std::wstring DescribeExport(const DocumentModel& model, const std::wstring& source,
                            const std::wstring& target, const std::wstring& flatPattern,
                            const std::optional<StlSettings>& stl);

std::wstring DescribePrint(const DocumentModel& model, const std::wstring& source,
                           const std::wstring& printer);

// The file of one flat pattern when a part's export writes one file per pattern:
// C:\Out\Bracket.dxf and Flat-Pattern1 give C:\Out\Flat-Pattern1 - Bracket.dxf.
std::wstring FlatPatternFileName(const std::wstring& target, const std::wstring& feature);

// The extension of `path` without its dot, in capitals; empty when there is none.
std::wstring FormatOf(const std::wstring& path);

}  // namespace ferncad
