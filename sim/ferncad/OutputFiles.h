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
 */
#pragma once

#include <optional>
#include <string>

#include "DocumentFile.h"

namespace ferncad {

// The user's STL export settings ("Export Settings" of the stand-in's version).
struct StlSettings {
    std::optional<unsigned long> tessellationNumber;
    std::optional<std::wstring> angleTolerance;
};

StlSettings ReadStlSettings();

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
