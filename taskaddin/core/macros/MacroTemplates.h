// The built-in macro templates: VBA modules carried as resources of the type "SCRIPT", 209
// conversion (templates/Convert.bas), 210 printing (templates/Print.bas) and 211 an empty macro
// (templates/Empty.bas). The script page loads one as the task's __script; the macro generator
// fills it for every source file and the CAD application's macro engine runs its main.
//
// What the templates ask of the CAD application. They reach it as Application.FernCad and call
// it late-bound; an argument marked "out" is a Long variable the call writes. Names are the
// CAD automation members by role; the numbers are those the templates define as constants.
//
// Application (Application.FernCad)
//   Visible = Boolean                     shows the application (the conversion template sets True)
//   RevisionNumber() As String            "major.minor"; 18 or more in its first two characters
//                                         makes the conversion keep the main frame invisible
//   Frame() As Object                     the main frame; Frame.KeepInvisible = True keeps it hidden
//                                         whatever a document does
//   OpenDoc(path, docType, options, configuration, errors out, warnings out) As Object
//                                         opens a native document: docType 1 part, 2 assembly,
//                                         3 drawing; options add up 1 silent, 2 read-only, 4 ignore
//                                         hidden components; configuration "" opens the stored one.
//                                         Nothing when it fails; errors bit 8: the file comes from
//                                         a newer CAD version
//   LoadFile(path, errors out) As Object  imports a foreign file (IGES, STEP, ...) as a new
//                                         document; Nothing when it fails
//   GetPreferenceSwitch(n) As Boolean, SetPreferenceSwitch n, Boolean
//   GetPreferenceNumber(n) As Long,    SetPreferenceNumber n, Long
//   GetPreferenceDouble(n) As Double,  SetPreferenceDouble n, Double
//   GetPreferenceText(n) As String,    SetPreferenceText n, String
//                                         user preferences by number: switches, unless marked
//                                         (n) number, (double) or (text); the templates use
//                                           PDF 1001 colour, 1002 embed fonts, 1003 high quality,
//                                             1004 header and footer, 1005 print line weights;
//                                           IGES 1101 solids and surfaces, 1102 representation (n),
//                                             1103 wireframe, 1104 curve representation (n), 1105
//                                             target system (n), 1106 free curves, 1107 sketch
//                                             entities, 1108 high trim-curve accuracy, 1109
//                                             components into one file, 1110 flatten hierarchy;
//                                           1201 solid output geometry (n, ACIS and STEP);
//                                           ACIS 1202 version (n), 1203 units (n);
//                                           STEP 1301 application protocol (n);
//                                           Parasolid 1401 version (n), 1402 flat assembly;
//                                           VRML 1501 units (n), 1502 assembly as one file;
//                                           STL 1601 binary, 1602 units (n), 1603 quality (n), 1604
//                                             do not translate to positive space, 1605 components
//                                             into one file, 1606 check interferences;
//                                           TIFF/PSD 1701 image type (n), 1702 compression (n);
//                                           viewer files 1801 okay to measure, 1802 allow STL
//                                             export, 1803 shaded data, 1804 bill of materials,
//                                             1805 motion studies, 1806 motion studies of all
//                                             configurations, 1807 recalculate motion studies,
//                                             1808 file properties, 1809 properties of each
//                                             component, 1810 layers not to print, 1811 content (n:
//                                             1 the active sheet or configuration, 2 all, 3 those
//                                             of 1812), 1812 content names (text, one per line);
//                                           DXF/DWG 1901 version (n), 1902 font (n), 1903 line
//                                             style (n), 1904 merge end points, 1905 high quality,
//                                             1906 merging distance (double), 1907 splines, 1908
//                                             drawing sheets (n: 1 the active one, 2 all), 1909
//                                             sheets to paper space, 1910 show the map dialog, 1911
//                                             use layer mapping, 1912 map files (text), 1913 map
//                                             file index (n)
//   NewPdfExportData() As Object          PDF export data for SaveAs: SetSheets names (an array of
//                                         sheet names) names the sheets the file holds
//   New3DPdfData() As Object              3D PDF settings for Publish3DPdf: ViewAfterSaving
//                                         (Boolean), ThemePath (String), StandardViews (an array of
//                                         ten Longs: entry i holds i + 1 when view i of front (0),
//                                         back, top, bottom, left, right, isometric, dimetric,
//                                         trimetric (8) is wanted, else 0; entry 9 is always 0),
//                                         MoreViews (an array of 3D view names)
//   ClearErrorMessages                    forgets the collected error messages
//   ErrorMessages() As Variant            the messages since then: an array of texts, or Empty
//
// Document (from OpenDoc or LoadFile)
//   DocumentType() As Long                1 part, 2 assembly, 3 drawing
//   PathName() As String                  the model's file; may be empty for an imported file
//   Extension() As Object                 the document's extension object, below
//   Activate                              makes it the active document
//   Close                                 closes it
//   ConfigurationNames() As Variant       parts and assemblies: an array of names, or Empty
//   ActiveConfigurationName() As String
//   ShowConfiguration(name) As Boolean    makes that configuration the active one
//   SheetNames() As Variant               drawings: an array of names in sheet order, or Empty
//   CurrentSheetName() As String
//   ActivateSheet(name) As Boolean
//   SheetProperties(name) As Variant      Array(paper code, width, height); paper codes 0 A, 1 A
//                                         upright, 2 B, 3 C, 4 D, 5 E, 6 A4, 7 A4 upright, 8 A3,
//                                         9 A2, 10 A1, 11 A0, 12 user size
//   ThreeDViewNames() As Variant          the model's 3D views: an array of names, or Empty
//   Components(topLevelOnly) As Variant   assemblies: an array of components, or Empty; a
//                                         component has IsVirtual() As Boolean and PathName()
//   ClearSelection
//   FlatPatternFeatures() As Variant      an array of features, or Empty; a feature has Name() and
//                                         Select(append As Boolean) As Boolean
//   Printer = String, Printer() As String the printer; reads back another name when it refused one
//   PageSetup() As Object                 print settings: UsePrinterMargins (Boolean), TopMargin,
//                                         BottomMargin, LeftMargin, RightMargin (Double, metres),
//                                         HeaderLeft, HeaderCenter, HeaderRight, FooterLeft,
//                                         FooterCenter, FooterRight (String), UseDocumentSettings
//                                         (Boolean: the document's own page setup), PaperSize (Long,
//                                         a Windows DMPAPER code), Orientation (1 portrait, 2
//                                         landscape), ScaleToFit (Boolean), Scale (Long, percent)
//
// Extension object (Document.Extension)
//   SaveAs(path, version, options, exportData, errors out, warnings out) As Boolean
//                                         writes a copy in the format of the path's extension,
//                                         firing the document's saved event first; version 0 the
//                                         current one; options add up 1 silent, 2 update inactive
//                                         views; exportData Nothing or PDF export data; errors bit
//                                         256 the extension does not fit the document type, 4096
//                                         options not supported; warnings bit 512 OLE objects missing
//   Publish3DPdf(path, data) As Long      0 done, 1 invalid path, 2 theme not readable, 3 other
//                                         error, 4 no view to publish
//   PublishAp242(path) As Long            a STEP AP242 file: 0 done, 1 invalid path, 3 other error
//   ExportFlatPattern(path, options, oneFileForAll, alignment) As Boolean
//                                         exports the selected flat patterns as DXF/DWG with the
//                                         task's sheet-metal option bits, into one file or one
//                                         file each; alignment an array of twelve numbers
//   PrintOut sheetNumber, copies, printer prints the 1-based sheet, or every sheet with 0
//
// The task run learns of the outputs through the document's events, so every file that SaveAs,
// Publish3DPdf or PublishAp242 writes is announced by the saved event (7, or 76 and 94 for a part
// and an assembly saved under another name) before it is written, every file ExportFlatPattern
// writes by the DXF/DWG export event, and PrintOut by the print notification of the view.
//
// The VBA the templates use, for the macro engine: Option Explicit; #If VBA7 Then, #Else, #End If;
// Declare (PtrSafe under VBA7) of SHCreateDirectoryExW and PathIsRelativeW, called with StrPtr;
// module-level Dim and Const; the types Long, Integer, Double, Boolean, String, Variant, Object
// and LongPtr; Sub and Function with ByVal and ByRef parameters, called with and without
// parentheses, a Function also as a statement; If blocks and one-line If ... Then ... Else;
// Select Case with lists of values, constants and Case Else; For ... To, For Each, Do While ...
// Loop, Exit Sub and Exit Function; On Error GoTo a label, On Error Resume Next, Err.Number and
// Err.Description; Set, Nothing, Is Nothing; Not, And, Or (also as bit operators), Like, &, +,
// /, = <> < > >= <=; the line continuation " _"; arrays: Array, Dim a(9), ReDim and ReDim
// Preserve of a Variant, IsArray, LBound, UBound, Split, Join; Left, Right, Mid, Len, InStr,
// InStrRev, Replace, LCase, Trim, Val, CStr, CLng, Chr, ChrW, vbCrLf, vbLf; Application.FernCad;
// CreateObject of Scripting.Dictionary (CompareMode, Add, Exists, Keys, the default item) and
// Scripting.FileSystemObject (OpenTextFile for appending, WriteLine, Close); FreeFile, Open ...
// For Append As #n, Print #n, Close #n.
#pragma once
#include <windows.h>

#include <string>

// The SCRIPT resource `id` (IDR_SCRIPT_CONVERT, IDR_SCRIPT_PRINT or IDR_SCRIPT_EMPTY of
// resource.h) of the add-in's own module as wide text, its 8-bit text read in the thread's ANSI
// code page, followed by one line feed. When the resource cannot be found, sized, loaded or
// locked, says so in an error message box and returns an empty text.
std::wstring LoadScriptResource(WORD id);
// The same from `module`.
std::wstring LoadScriptResource(HMODULE module, WORD id);
