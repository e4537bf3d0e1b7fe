' Please look at at ui_MacroFileAuthorized if you modify this macro.
' Start Task Customization
Option Explicit

' Converts one source file through the CAD application: opens it, chooses its sheets or
' configurations, sets the export preferences of the output format, saves every output and
' closes it. Problems never stop the task: each one becomes a line of the task's error log.
' The add-in fills the task's settings and the file's facts in before the macro runs; every
' text it fills stands inside a string literal here.

#If VBA7 Then
Declare PtrSafe Function SHCreateDirectoryExW Lib "shell32.dll" (ByVal hwnd As LongPtr, ByVal pszPath As LongPtr, ByVal psa As LongPtr) As Long
Declare PtrSafe Function PathIsRelativeW Lib "shlwapi.dll" (ByVal pszPath As LongPtr) As Long
#Else
Declare Function SHCreateDirectoryExW Lib "shell32.dll" (ByVal hwnd As Long, ByVal pszPath As Long, ByVal psa As Long) As Long
Declare Function PathIsRelativeW Lib "shlwapi.dll" (ByVal pszPath As Long) As Long
#End If

' Document types.
Const fhDocNone As Long = 0
Const fhDocPart As Long = 1
Const fhDocAssembly As Long = 2
Const fhDocDrawing As Long = 3

' Opening: options, and the error bit of a document saved by a newer CAD version.
Const fhOpenSilent As Long = 1
Const fhOpenReadOnly As Long = 2
Const fhOpenIgnoreHiddenComponents As Long = 4
Const fhOpenErrorFutureVersion As Long = 8

' Saving: version, options, error and warning bits.
Const fhSaveCurrentVersion As Long = 0
Const fhSaveSilent As Long = 1
Const fhSaveUpdateInactiveViews As Long = 2
Const fhSaveErrorWrongExtension As Long = 256
Const fhSaveErrorOptionsNotSupported As Long = 4096
Const fhSaveWarningMissingOleObjects As Long = 512

' Results of the 3D PDF and AP242 publish.
Const fhPublishOk As Long = 0
Const fhPublishInvalidPath As Long = 1
Const fhPublishInvalidTheme As Long = 2
Const fhPublishError As Long = 3
Const fhPublishNothingToPublish As Long = 4

' What a viewer file or a drawing's DXF/DWG file holds.
Const fhContentActive As Long = 1
Const fhContentAll As Long = 2
Const fhContentListed As Long = 3

' Export preferences of the CAD application, by number.
Const fhPrefPdfInColor As Long = 1001
Const fhPrefPdfEmbedFonts As Long = 1002
Const fhPrefPdfHighQuality As Long = 1003
Const fhPrefPdfHeaderFooter As Long = 1004
Const fhPrefPdfPrinterLineWeights As Long = 1005
Const fhPrefIgesSolidsAndSurfaces As Long = 1101
Const fhPrefIgesRepresentation As Long = 1102
Const fhPrefIgesWireframe As Long = 1103
Const fhPrefIgesCurveRepresentation As Long = 1104
Const fhPrefIgesSystem As Long = 1105
Const fhPrefIgesFreeCurves As Long = 1106
Const fhPrefIgesSketchEntities As Long = 1107
Const fhPrefIgesHighTrimCurveAccuracy As Long = 1108
Const fhPrefIgesComponentsIntoOneFile As Long = 1109
Const fhPrefIgesFlattenHierarchy As Long = 1110
Const fhPrefSolidGeometry As Long = 1201
Const fhPrefAcisVersion As Long = 1202
Const fhPrefAcisUnits As Long = 1203
Const fhPrefStepProtocol As Long = 1301
Const fhPrefParasolidVersion As Long = 1401
Const fhPrefParasolidFlatAssembly As Long = 1402
Const fhPrefVrmlUnits As Long = 1501
Const fhPrefVrmlAssemblyAsOneFile As Long = 1502
Const fhPrefStlBinary As Long = 1601
Const fhPrefStlUnits As Long = 1602
Const fhPrefStlQuality As Long = 1603
Const fhPrefStlDontTranslatePositive As Long = 1604
Const fhPrefStlComponentsIntoOneFile As Long = 1605
Const fhPrefStlCheckInterferences As Long = 1606
Const fhPrefTifImageType As Long = 1701
Const fhPrefTifCompression As Long = 1702
Const fhPrefViewerOkayToMeasure As Long = 1801
Const fhPrefViewerAllowStlExport As Long = 1802
Const fhPrefViewerShadedData As Long = 1803
Const fhPrefViewerBom As Long = 1804
Const fhPrefViewerMotionStudies As Long = 1805
Const fhPrefViewerMotionStudiesAllConfs As Long = 1806
Const fhPrefViewerRecalcMotionStudies As Long = 1807
Const fhPrefViewerFileProperties As Long = 1808
Const fhPrefViewerComponentProperties As Long = 1809
Const fhPrefViewerLayersNotToPrint As Long = 1810
Const fhPrefViewerContent As Long = 1811
Const fhPrefViewerContentNames As Long = 1812
Const fhPrefDxfVersion As Long = 1901
Const fhPrefDxfFont As Long = 1902
Const fhPrefDxfLineStyle As Long = 1903
Const fhPrefDxfMergeEndPoints As Long = 1904
Const fhPrefDxfHighQuality As Long = 1905
Const fhPrefDxfMergeDistance As Long = 1906
Const fhPrefDxfSplines As Long = 1907
Const fhPrefDxfSheets As Long = 1908
Const fhPrefDxfPaperSpace As Long = 1909
Const fhPrefDxfShowMapDialog As Long = 1910
Const fhPrefDxfUseMapping As Long = 1911
Const fhPrefDxfMapFiles As Long = 1912
Const fhPrefDxfMapFileIndex As Long = 1913

Dim fhApp As Object
Dim fhDoc As Object
Dim fhDocExt As Object
Dim lErrors As Long
Dim lWarnings As Long
Dim fso As Object

' The DXF/DWG preferences as they were before the first conversion changed them. Converting
' the virtual components of an assembly nests conversions, so only the outermost keeps and
' restores them.
Dim dxfOptionsDepth As Long
Dim mapFileUsed As Boolean
Dim keptDxfVersion As Long
Dim keptDxfFont As Long
Dim keptDxfLineStyle As Long
Dim keptDxfMergeEndPoints As Boolean
Dim keptDxfHighQuality As Boolean
Dim keptDxfMergeDistance As Double
Dim keptDxfSplines As Boolean
Dim keptShowMapDialog As Boolean
Dim keptUseMapping As Boolean
Dim keptMapFiles As String
Dim keptMapFileIndex As Long

Sub main()
    Dim document As String
    On Error GoTo Failed
    Set fso = CreateObject("Scripting.FileSystemObject")
    document = "C:\Vault\Parts\Bracket.fhdprt"
    Set fhApp = Application.FernCad
    fhApp.Visible = True
    Convert document, False
    Exit Sub
Failed:
    Log "Error while converting file '" & document & "': " & vbCrLf & _
        "An unexpected error occurred while executing the generated script. Script syntax error?" & vbCrLf & _
        "Error number: " & CStr(Err.Number) & vbCrLf & _
        "Error description: '" & Err.Description & "'" & vbCrLf
End Sub

Sub Convert(ByVal document As String, ByVal keepOpen As Boolean)
    Dim docType As Long
    Dim modelPath As String
    Dim fileTitle As String
    Dim fileExtension As String
    Dim outputName As String
    Dim outputName2 As String
    Dim hasSecondOutput As Boolean
    Dim outputExtension As String
    Dim is3DPdf As Boolean
    Dim components As Variant
    Dim component As Variant
    Dim parentDoc As Object
    Dim parentDocExt As Object

    docType = DocumentTypeOf(document)
    lErrors = 0
    lWarnings = 0
    If docType = fhDocNone Then
        fileExtension = ExtensionOf(document)
        If Not bIsSupportedExtension(fileExtension) Then
            Log "The file extension '" & fileExtension & "' is not supported."
            Exit Sub
        End If
        Set fhDoc = fhApp.LoadFile(document, lErrors)
    Else
        Set fhDoc = fhApp.OpenDoc(document, docType, fhOpenSilent + fhOpenReadOnly + fhOpenIgnoreHiddenComponents, "", lErrors, lWarnings)
    End If
    If (lErrors And fhOpenErrorFutureVersion) <> 0 Then
        Log "Document '" & document & "' is future version."
        Exit Sub
    End If
    If fhDoc Is Nothing Then
        Log "Method call CadDocument::Open for document '" & document & "' failed. Error code " & CStr(lErrors) & " returned."
        Exit Sub
    End If
    Set fhDocExt = fhDoc.Extension
    docType = fhDoc.DocumentType

    If Val(Left(fhApp.RevisionNumber, 2)) >= 18 Then fhApp.Frame.KeepInvisible = True
    fhDoc.Activate
    modelPath = fhDoc.PathName
    If modelPath = "" Then modelPath = document
    fileTitle = FileTitleOf(modelPath)
    fileExtension = ExtensionOf(modelPath)

    outputName = "\\fileserver\exports\STEP\<Filename>_<Configuration>"
    outputName2 = ""
    hasSecondOutput = (outputName2 <> "")
    outputExtension = GetExtension(docType, "STEP (*.step)", is3DPdf)
    If is3DPdf And docType = fhDocDrawing Then
        Log "The file extension '" & outputExtension & "' is not supported."
        If Not keepOpen Then fhDoc.Close
        Exit Sub
    End If
    If IsDotName(fileTitle) And InStr(outputName & outputName2, "<Filename>") > 0 Then
        Log "The file name '" & fileTitle & "' of document '" & document & "' can't be used in the output path: it would lead out of the output folder."
        If Not keepOpen Then fhDoc.Close
        Exit Sub
    End If
    outputName = Replace(Replace(outputName, "<Filename>", fileTitle), "<Extension>", fileExtension) & outputExtension
    outputName2 = Replace(Replace(outputName2, "<Filename>", fileTitle), "<Extension>", fileExtension) & outputExtension

    SetConversionOptions LCase(outputExtension)
    If docType = fhDocDrawing Then
        ConvertSheets document, outputName, outputName2, hasSecondOutput, outputExtension
    ElseIf is3DPdf Then
        Convert3DPdf document, docType, outputName, outputName2, hasSecondOutput
    Else
        ConvertConfigurations document, docType, outputName, outputName2, hasSecondOutput, outputExtension
    End If

    If docType = fhDocAssembly Then
        components = fhDoc.Components(True)
        If IsArray(components) Then
            Set parentDoc = fhDoc
            Set parentDocExt = fhDocExt
            For Each component In components
                If component.IsVirtual Then
                    Convert component.PathName, True
                    Set fhDoc = parentDoc
                    Set fhDocExt = parentDocExt
                End If
            Next
        End If
    End If

    RestoreConversionOptions LCase(outputExtension)
    If Not keepOpen Then fhDoc.Close
End Sub

' Drawings: the chosen sheets, one file each or all in one file.
Sub ConvertSheets(ByVal document As String, ByVal outputName As String, ByVal outputName2 As String, ByVal hasSecondOutput As Boolean, ByVal outputExtension As String)
    Dim outputSheets As Long
    Dim fileSheets As Long
    Dim pattern As String
    Dim sheets As Variant
    Dim lastIndex As Long
    Dim i As Long
    Dim sheetName As String

    outputSheets = NumberOf("")
    fileSheets = NumberOf("")
    pattern = ""
    sheets = ChosenNames(fhDoc.SheetNames, fhDoc.CurrentSheetName, outputSheets, pattern, False)
    If Not IsArray(sheets) Then
        Log "Document '" & document & "' didn't contain any sheets named '" & pattern & "'."
        Exit Sub
    End If
    lastIndex = UBound(sheets)

    If (fileSheets And 4) <> 0 Then
        For i = 0 To lastIndex
            sheetName = sheets(i)
            fhDoc.ActivateSheet sheetName
            SaveSheet GetFullFileName(outputName, sheetName, i, lastIndex), document, sheetName, outputExtension, fileSheets
            If hasSecondOutput Then SaveSheet GetFullFileName(outputName2, sheetName, i, lastIndex), document, sheetName, outputExtension, fileSheets
        Next
    ElseIf (fileSheets And 2) <> 0 Then
        SaveSheets GetFullFileName(outputName, "All", 0, 0), sheets, outputSheets, outputExtension, fileSheets
        If hasSecondOutput Then SaveSheets GetFullFileName(outputName2, "All", 0, 0), sheets, outputSheets, outputExtension, fileSheets
    End If
End Sub

' Saves the active sheet alone.
Sub SaveSheet(ByVal outName As String, ByVal document As String, ByVal sheetName As String, ByVal outputExtension As String, ByVal fileSheets As Long)
    Dim exportData As Object
    Dim lowerExtension As String

    If outName = "" Then Exit Sub
    lowerExtension = LCase(outputExtension)
    Set exportData = Nothing
    If lowerExtension = ".pdf" Then
        Set exportData = fhApp.NewPdfExportData
        exportData.SetSheets Array(sheetName)
    ElseIf lowerExtension = ".vdrw" Then
        fhApp.SetPreferenceNumber fhPrefViewerContent, fhContentActive
    ElseIf lowerExtension = ".dxf" Or lowerExtension = ".dwg" Then
        fhApp.SetPreferenceNumber fhPrefDxfSheets, fhContentActive
        fhApp.SetPreferenceSwitch fhPrefDxfPaperSpace, ((fileSheets And 8) <> 0)
    End If

    lErrors = 0
    lWarnings = 0
    If fhDocExt.SaveAs(outName, fhSaveCurrentVersion, fhSaveSilent + fhSaveUpdateInactiveViews, exportData, lErrors, lWarnings) Then Exit Sub
    If (lErrors And fhSaveErrorWrongExtension) <> 0 Then
        Log "The file '" & document & "' and sheet '" & sheetName & "' can't be converted to the file extension '" & outputExtension & "'."
    Else
        Log "Method call CadDocument::SaveAs for document '" & outName & "' and sheet '" & sheetName & "' failed. Error code " & CStr(lErrors) & " returned."
        LogOleObjectsNote
    End If
End Sub

' Saves the chosen sheets into one file.
Sub SaveSheets(ByVal outName As String, ByVal sheets As Variant, ByVal outputSheets As Long, ByVal outputExtension As String, ByVal fileSheets As Long)
    Dim exportData As Object
    Dim lowerExtension As String

    If outName = "" Then Exit Sub
    lowerExtension = LCase(outputExtension)
    Set exportData = Nothing
    If lowerExtension = ".pdf" Then
        Set exportData = fhApp.NewPdfExportData
        exportData.SetSheets sheets
    ElseIf lowerExtension = ".vdrw" Or lowerExtension = ".html" Then
        SetViewerContent outputSheets, sheets
    ElseIf lowerExtension = ".dxf" Or lowerExtension = ".dwg" Then
        fhApp.SetPreferenceNumber fhPrefDxfSheets, fhContentAll
        fhApp.SetPreferenceSwitch fhPrefDxfPaperSpace, ((fileSheets And 8) <> 0)
    End If

    lErrors = 0
    lWarnings = 0
    If Not fhDocExt.SaveAs(outName, fhSaveCurrentVersion, fhSaveSilent + fhSaveUpdateInactiveViews, exportData, lErrors, lWarnings) Then
        Log "Method call CadDocument::SaveAs for document '" & outName & "' failed. Error code " & CStr(lErrors) & " returned."
    End If
End Sub

' Parts and assemblies as 3D PDF, with the theme and the views of the task.
Sub Convert3DPdf(ByVal document As String, ByVal docType As Long, ByVal outputName As String, ByVal outputName2 As String, ByVal hasSecondOutput As Boolean)
    Dim themePath As String
    Dim checks As Long
    Dim views As Long
    Dim pdfData As Object
    Dim status As Long
    Dim outName As String

    If Not True Then
        Log "Unsupported FERNHOLD version found on the task host "
        Exit Sub
    End If
    If docType = fhDocPart Then
        themePath = ""
        checks = NumberOf("")
        views = NumberOf("")
    Else
        themePath = ""
        checks = NumberOf("")
        views = NumberOf("")
    End If

    Set pdfData = fhApp.New3DPdfData
    pdfData.ViewAfterSaving = False
    pdfData.ThemePath = themePath
    If (checks And 2) <> 0 Then pdfData.StandardViews = StandardViewList(views)
    If (checks And 4) <> 0 Then pdfData.MoreViews = fhDoc.ThreeDViewNames

    outName = GetFullFileName(outputName, fhDoc.ActiveConfigurationName, 0, 0)
    If outName = "" Then Exit Sub
    status = fhDocExt.Publish3DPdf(outName, pdfData)
    If status = fhPublishOk And hasSecondOutput Then
        outName = GetFullFileName(outputName2, fhDoc.ActiveConfigurationName, 0, 0)
        If outName = "" Then Exit Sub
        status = fhDocExt.Publish3DPdf(outName, pdfData)
    End If
    Select Case status
    Case fhPublishOk
    Case fhPublishInvalidPath
        Log "3D PDF - Invalid path."
    Case fhPublishInvalidTheme
        Log "Couldn" & ChrW(8217) & "t access Theme file"
    Case fhPublishNothingToPublish
        Log "The source file '" & document & "' does not contain any view(s) to publish."
    Case Else
        Log "3D PDF - Unknown error."
    End Select
End Sub

' Ten entries, one per standard view in the order front, back, top, bottom, left, right,
' isometric, dimetric, trimetric: the view's number when it is chosen, else 0.
Function StandardViewList(ByVal views As Long) As Variant
    Dim list(9) As Long
    Dim viewBits As Variant
    Dim i As Long

    viewBits = Array(4, 8, 16, 32, 64, 128, 256, 512, 1024)
    For i = 0 To 8
        If (views And viewBits(i)) <> 0 Then list(i) = i + 1
    Next
    StandardViewList = list
End Function

' Parts and assemblies: the chosen configurations, one file each or all in one file.
Sub ConvertConfigurations(ByVal document As String, ByVal docType As Long, ByVal outputName As String, ByVal outputName2 As String, ByVal hasSecondOutput As Boolean, ByVal outputExtension As String)
    Dim outputConfs As Long
    Dim fileConfs As Long
    Dim pattern As String
    Dim configurations As Variant
    Dim lastIndex As Long
    Dim i As Long
    Dim configuration As String
    Dim lowerExtension As String

    outputConfs = NumberOf("8")
    fileConfs = NumberOf("4")
    pattern = "Def*"
    configurations = ChosenNames(fhDoc.ConfigurationNames, fhDoc.ActiveConfigurationName, outputConfs, pattern, True)
    If Not IsArray(configurations) Then
        Log "Document '" & document & "' didn't contain any configurations named '" & pattern & "'."
        Exit Sub
    End If
    lastIndex = UBound(configurations)

    If (fileConfs And 4) <> 0 Then
        For i = 0 To lastIndex
            configuration = configurations(i)
            fhDoc.ShowConfiguration configuration
            DoSave GetFullFileName(outputName, configuration, i, lastIndex), document, docType, outputExtension, configuration
            If hasSecondOutput Then DoSave GetFullFileName(outputName2, configuration, i, lastIndex), document, docType, outputExtension, configuration
        Next
    ElseIf (fileConfs And 2) <> 0 Then
        lowerExtension = LCase(outputExtension)
        If lowerExtension = ".vprt" Or lowerExtension = ".vasm" Or lowerExtension = ".html" Then
            SetViewerContent outputConfs, configurations
        End If
        DoSave GetFullFileName(outputName, "All", 0, 0), document, docType, outputExtension, "All"
        If hasSecondOutput Then DoSave GetFullFileName(outputName2, "All", 0, 0), document, docType, outputExtension, "All"
    End If
End Sub

' A viewer file holds all, the active or the listed sheets or configurations.
Sub SetViewerContent(ByVal choice As Long, ByVal names As Variant)
    If (choice And 2) <> 0 Then
        fhApp.SetPreferenceNumber fhPrefViewerContent, fhContentAll
    ElseIf (choice And 4) <> 0 Then
        fhApp.SetPreferenceNumber fhPrefViewerContent, fhContentActive
    Else
        fhApp.SetPreferenceNumber fhPrefViewerContent, fhContentListed
        fhApp.SetPreferenceText fhPrefViewerContentNames, Join(names, vbLf)
    End If
End Sub

' The names of allNames that the choice picks: 2 all, 4 the active one, 8 those like the
' pattern. Empty when none is picked.
Function ChosenNames(ByVal allNames As Variant, ByVal activeName As String, ByVal choice As Long, ByVal pattern As String, ByVal ignoreCase As Boolean) As Variant
    Dim chosen As Variant
    Dim item As Variant

    If (choice And 2) <> 0 Then
        If IsArray(allNames) Then
            For Each item In allNames
                AddToList chosen, CStr(item)
            Next
        End If
    ElseIf (choice And 4) <> 0 Then
        If activeName <> "" Then AddToList chosen, activeName
    ElseIf (choice And 8) <> 0 Then
        If IsArray(allNames) Then
            For Each item In allNames
                If ignoreCase Then
                    If LCase(item) Like LCase(pattern) Then AddToList chosen, CStr(item)
                Else
                    If item Like pattern Then AddToList chosen, CStr(item)
                End If
            Next
        End If
    End If
    ChosenNames = chosen
End Function

Sub AddToList(ByRef list As Variant, ByVal text As String)
    If IsArray(list) Then
        ReDim Preserve list(UBound(list) + 1)
    Else
        ReDim list(0)
    End If
    list(UBound(list)) = text
End Sub

' Saves the shown configuration, or all of them for "All". Returns whether it was saved.
Function DoSave(ByVal outName As String, ByVal document As String, ByVal docType As Long, ByVal outputExtension As String, ByVal configuration As String) As Boolean
    Dim lowerExtension As String
    Dim multiBody As Boolean
    Dim sheetMetalOptions As Long
    Dim stepProtocol As Long
    Dim features As Variant
    Dim feature As Variant
    Dim stepName As String
    Dim status As Long

    multiBody = IsOn("")
    sheetMetalOptions = NumberOf("")
    stepProtocol = NumberOf("242")
    lowerExtension = LCase(outputExtension)
    DoSave = False
    If outName = "" Then Exit Function

    If lowerExtension = ".dxf" Or lowerExtension = ".dwg" Then
        If docType <> fhDocPart Then
            Log "Unsupported FERNHOLD file extension "
        ElseIf Not True Then
            Log "Unsupported version ( FERNHOLD 2017 or earlier) is found on the task host"
        Else
            fhDoc.ClearSelection
            features = fhDoc.FlatPatternFeatures
            If IsArray(features) Then
                For Each feature In features
                    feature.Select True
                Next
            End If
            DoSave = fhDocExt.ExportFlatPattern(outName, sheetMetalOptions, Not multiBody, Array(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))
            If Not DoSave Then
                If configuration = "All" Then
                    Log "The file '" & document & "' and configuration '" & configuration & "' can't be converted to the file extension '" & outputExtension & "'."
                Else
                    Log "The file '" & document & "' can't be converted to the file extension '" & outputExtension & "'."
                End If
            End If
        End If
    ElseIf lowerExtension = ".step" And stepProtocol = 242 Then
        stepName = outName
        If InStrRev(stepName, ".") > 0 Then stepName = Left(stepName, InStrRev(stepName, ".") - 1)
        status = fhDocExt.PublishAp242(stepName & ".stp")
        DoSave = (status = fhPublishOk)
        If Not DoSave Then
            Log "The file '" & document & "' can't be converted to the file extension '" & outputExtension & "'."
        End If
    Else
        lErrors = 0
        lWarnings = 0
        DoSave = fhDocExt.SaveAs(outName, fhSaveCurrentVersion, fhSaveSilent, Nothing, lErrors, lWarnings)
        If Not DoSave Then
            If configuration <> "All" Then
                Log "Method call CadDocument::SaveAs for document '" & document & "' failed. Error code " & CStr(lErrors) & " returned."
            ElseIf (lErrors And fhSaveErrorWrongExtension) <> 0 Then
                Log "The file '" & document & "' and configuration '" & configuration & "' can't be converted to the file extension '" & outputExtension & "'."
            Else
                Log "Method call CadDocument::SaveAs for document '" & document & "' and configuration '" & configuration & "' failed. Error code " & CStr(lErrors) & " returned."
                LogOleObjectsNote
            End If
        End If
    End If
End Function

Sub LogOleObjectsNote()
    If (lErrors And fhSaveErrorOptionsNotSupported) <> 0 And (lWarnings And fhSaveWarningMissingOleObjects) <> 0 Then
        Log "This document contains OLE objects. Such objects can't be converted outside of Fernhold. Please open the document and perform the conversion from Fernhold."
    End If
End Sub

' The output file for one configuration or sheet: its name in place of the configuration
' placeholder, or the index before the extension when there are several and no such
' placeholder; vault variables filled in; characters that no file name may hold removed. The
' folder is created. Empty, after a line in the log, when the name would lead out of the
' output folder.
Function GetFullFileName(ByVal outName As String, ByVal configuration As String, ByVal index As Long, ByVal itemCount As Long) As String
    Dim fullName As String
    Dim configurationName As String
    Dim character As Variant
    Dim dot As Long
    Dim slash As Long

    configurationName = Replace(Replace(configuration, "\", ""), "/", "")
    If InStr(outName, "<Configuration>") > 0 And IsDotName(configurationName) Then
        Log "The configuration or sheet name '" & configuration & "' can't be used in the output path '" & outName & "': it would lead out of the output folder."
        GetFullFileName = ""
        Exit Function
    End If
    fullName = Replace(outName, "<Configuration>", configurationName)
    If InStr(outName, "<Configuration>") = 0 And itemCount > 0 Then
        dot = InStrRev(fullName, ".")
        If dot > 0 Then
            fullName = Left(fullName, dot - 1) & "_" & CStr(index) & Mid(fullName, dot)
        Else
            fullName = fullName & "_" & CStr(index)
        End If
    End If
    fullName = ReplaceVarTags(fullName, configuration)
    For Each character In Array("<", ">", "*", "?", Chr(34), "|")
        fullName = Replace(fullName, character, "")
    Next
    If Len(fullName) > 2 Then fullName = Left(fullName, 2) & Replace(Mid(fullName, 3), ":", "")

    slash = InStrRev(Replace(fullName, "/", "\"), "\")
    If slash > 1 Then SHCreateDirectoryExW 0, StrPtr(Left(fullName, slash - 1)), 0
    GetFullFileName = fullName
End Function

' Whether a name would stand as "." or ".." in the output path: Windows reads a folder name of
' dots and blanks as one, also once the characters that no file name may hold are removed.
Function IsDotName(ByVal name As String) As Boolean
    Dim character As Variant

    For Each character In Array("<", ">", "*", "?", Chr(34), "|", ":", " ")
        name = Replace(name, character, "")
    Next
    IsDotName = (Len(name) > 0 And Replace(name, ".", "") = "")
End Function

' Fills the vault variables written as %name% with their values for the configuration, in one
' pass from the left: a value is put in as it is, never searched for names again, so that a
' value holding "%name%" stays as the card has it.
Function ReplaceVarTags(ByVal outName As String, ByVal configuration As String) As String
    Dim varDictionary As Object
    Dim key As String
    Dim variable As Variant
    Dim result As String
    Dim position As Long
    Dim found As Boolean

    Set varDictionary = CreateObject("Scripting.Dictionary")
    varDictionary.CompareMode = 1
    
    key = configuration
    If key = "" Or key = "All sheets" Or key = "All" Then key = "@"
    result = outName
    If varDictionary.Exists(key) Then
        result = ""
        position = 1
        Do While position <= Len(outName)
            found = False
            If Mid(outName, position, 1) = "%" Then
                For Each variable In varDictionary(key).Keys
                    If Not found And Mid(outName, position, Len(variable) + 2) = "%" & variable & "%" Then
                        result = result & varDictionary(key)(variable)
                        position = position + Len(variable) + 2
                        found = True
                    End If
                Next
            End If
            If Not found Then
                result = result & Mid(outName, position, 1)
                position = position + 1
            End If
        Loop
    End If
    Do While InStr(result, "\\") > 0
        result = Replace(result, "\\", "\")
    Loop
    Do While InStr(result, "//") > 0
        result = Replace(result, "//", "/")
    Loop
    ' A path on a network share starts with two of them again.
    If Left(result, 1) = "\" Or Left(result, 1) = "/" Then result = Left(result, 1) & result
    ReplaceVarTags = result
End Function

' The output extension of the format's display name, for instance ".pdf": the pattern between
' the parentheses, or the one for the document type when there are several.
Function GetExtension(ByVal docType As Long, ByVal formatName As String, ByRef is3DPdf As Boolean) As String
    Dim opening As Long
    Dim closing As Long
    Dim list As String
    Dim entries As Variant

    is3DPdf = False
    GetExtension = ""
    opening = InStr(formatName, "(")
    If opening = 0 Then Exit Function
    closing = InStr(opening + 1, formatName, ")")
    If closing = 0 Then closing = Len(formatName) + 1
    list = Mid(formatName, opening + 1, closing - opening - 1)
    is3DPdf = (Left(formatName, opening - 1) = "3D PDF - MBD ")
    If InStr(list, ";") > 0 Then
        entries = Split(list, ";")
        If docType >= 1 And docType <= UBound(entries) + 1 Then
            list = entries(docType - 1)
        Else
            list = "*."
        End If
    End If
    GetExtension = Mid(Trim(list), 2)
End Function

' Sets the export preferences of the output format from the task's options.
Sub SetConversionOptions(ByVal outputExtension As String)
    Dim useMapFile As Boolean

    Select Case outputExtension
    Case ".pdf"
        fhApp.SetPreferenceSwitch fhPrefPdfInColor, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefPdfEmbedFonts, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefPdfHighQuality, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefPdfHeaderFooter, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefPdfPrinterLineWeights, IsOn("")
    Case ".igs"
        fhApp.SetPreferenceSwitch fhPrefIgesSolidsAndSurfaces, IsOn("")
        fhApp.SetPreferenceNumber fhPrefIgesRepresentation, NumberOf("")
        fhApp.SetPreferenceSwitch fhPrefIgesWireframe, IsOn("")
        fhApp.SetPreferenceNumber fhPrefIgesCurveRepresentation, NumberOf("")
        fhApp.SetPreferenceNumber fhPrefIgesSystem, NumberOf("")
        fhApp.SetPreferenceSwitch fhPrefIgesFreeCurves, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefIgesSketchEntities, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefIgesHighTrimCurveAccuracy, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefIgesComponentsIntoOneFile, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefIgesFlattenHierarchy, IsOn("")
    Case ".sat"
        fhApp.SetPreferenceNumber fhPrefSolidGeometry, NumberOf("")
        fhApp.SetPreferenceNumber fhPrefAcisVersion, NumberOf("")
        fhApp.SetPreferenceNumber fhPrefAcisUnits, NumberOf("")
    Case ".step"
        fhApp.SetPreferenceNumber fhPrefSolidGeometry, NumberOf("1")
        fhApp.SetPreferenceNumber fhPrefStepProtocol, NumberOf("242")
    Case ".x_t", ".x_b"
        fhApp.SetPreferenceNumber fhPrefParasolidVersion, NumberOf("")
        fhApp.SetPreferenceSwitch fhPrefParasolidFlatAssembly, IsOn("")
    Case ".wrl"
        fhApp.SetPreferenceNumber fhPrefVrmlUnits, NumberOf("")
        fhApp.SetPreferenceSwitch fhPrefVrmlAssemblyAsOneFile, IsOn("")
    Case ".stl"
        fhApp.SetPreferenceSwitch fhPrefStlBinary, IsOn("")
        fhApp.SetPreferenceNumber fhPrefStlUnits, NumberOf("")
        fhApp.SetPreferenceNumber fhPrefStlQuality, NumberOf("")
        fhApp.SetPreferenceSwitch fhPrefStlDontTranslatePositive, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefStlComponentsIntoOneFile, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefStlCheckInterferences, IsOn("")
    Case ".tif", ".psd"
        fhApp.SetPreferenceNumber fhPrefTifImageType, NumberOf("")
        fhApp.SetPreferenceNumber fhPrefTifCompression, NumberOf("")
    Case ".vprt", ".vasm", ".vdrw"
        fhApp.SetPreferenceSwitch fhPrefViewerOkayToMeasure, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefViewerAllowStlExport, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefViewerShadedData, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefViewerBom, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefViewerMotionStudies, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefViewerMotionStudiesAllConfs, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefViewerRecalcMotionStudies, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefViewerFileProperties, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefViewerComponentProperties, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefViewerLayersNotToPrint, IsOn("")
    Case ".html"
        fhApp.SetPreferenceSwitch fhPrefViewerOkayToMeasure, IsOn("")
    Case ".dwg", ".dxf"
        useMapFile = IsOn("")
        If dxfOptionsDepth = 0 Then KeepDxfOptions useMapFile
        dxfOptionsDepth = dxfOptionsDepth + 1
        fhApp.SetPreferenceNumber fhPrefDxfVersion, NumberOf("")
        fhApp.SetPreferenceNumber fhPrefDxfFont, NumberOf("")
        fhApp.SetPreferenceNumber fhPrefDxfLineStyle, NumberOf("")
        fhApp.SetPreferenceSwitch fhPrefDxfMergeEndPoints, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefDxfHighQuality, IsOn("")
        fhApp.SetPreferenceSwitch fhPrefDxfSplines, IsOn("")
        If IsOn("") Then
            fhApp.SetPreferenceDouble fhPrefDxfMergeDistance, ToDouble("")
        Else
            fhApp.SetPreferenceDouble fhPrefDxfMergeDistance, 0
        End If
        If useMapFile Then
            fhApp.SetPreferenceSwitch fhPrefDxfShowMapDialog, False
            fhApp.SetPreferenceSwitch fhPrefDxfUseMapping, True
            fhApp.SetPreferenceText fhPrefDxfMapFiles, ""
            fhApp.SetPreferenceNumber fhPrefDxfMapFileIndex, 0
        End If
    End Select
End Sub

Sub KeepDxfOptions(ByVal useMapFile As Boolean)
    keptDxfVersion = fhApp.GetPreferenceNumber(fhPrefDxfVersion)
    keptDxfFont = fhApp.GetPreferenceNumber(fhPrefDxfFont)
    keptDxfLineStyle = fhApp.GetPreferenceNumber(fhPrefDxfLineStyle)
    keptDxfMergeEndPoints = fhApp.GetPreferenceSwitch(fhPrefDxfMergeEndPoints)
    keptDxfHighQuality = fhApp.GetPreferenceSwitch(fhPrefDxfHighQuality)
    keptDxfMergeDistance = fhApp.GetPreferenceDouble(fhPrefDxfMergeDistance)
    keptDxfSplines = fhApp.GetPreferenceSwitch(fhPrefDxfSplines)
    mapFileUsed = useMapFile
    If useMapFile Then
        keptShowMapDialog = fhApp.GetPreferenceSwitch(fhPrefDxfShowMapDialog)
        keptUseMapping = fhApp.GetPreferenceSwitch(fhPrefDxfUseMapping)
        keptMapFiles = fhApp.GetPreferenceText(fhPrefDxfMapFiles)
        keptMapFileIndex = fhApp.GetPreferenceNumber(fhPrefDxfMapFileIndex)
    End If
End Sub

' Puts back the DXF/DWG preferences that SetConversionOptions changed; the other formats' stay.
Sub RestoreConversionOptions(ByVal outputExtension As String)
    If outputExtension <> ".dwg" And outputExtension <> ".dxf" Then Exit Sub
    If dxfOptionsDepth = 0 Then Exit Sub
    dxfOptionsDepth = dxfOptionsDepth - 1
    If dxfOptionsDepth > 0 Then Exit Sub
    fhApp.SetPreferenceNumber fhPrefDxfVersion, keptDxfVersion
    fhApp.SetPreferenceNumber fhPrefDxfFont, keptDxfFont
    fhApp.SetPreferenceNumber fhPrefDxfLineStyle, keptDxfLineStyle
    fhApp.SetPreferenceSwitch fhPrefDxfMergeEndPoints, keptDxfMergeEndPoints
    fhApp.SetPreferenceSwitch fhPrefDxfHighQuality, keptDxfHighQuality
    fhApp.SetPreferenceDouble fhPrefDxfMergeDistance, keptDxfMergeDistance
    fhApp.SetPreferenceSwitch fhPrefDxfSplines, keptDxfSplines
    If mapFileUsed Then
        fhApp.SetPreferenceSwitch fhPrefDxfShowMapDialog, keptShowMapDialog
        fhApp.SetPreferenceSwitch fhPrefDxfUseMapping, keptUseMapping
        fhApp.SetPreferenceText fhPrefDxfMapFiles, keptMapFiles
        fhApp.SetPreferenceNumber fhPrefDxfMapFileIndex, keptMapFileIndex
    End If
End Sub

' Native documents by extension; 0 for any other file.
Function DocumentTypeOf(ByVal document As String) As Long
    Dim lower As String

    lower = LCase(document)
    If Right(lower, 7) = ".fhdprt" Or Right(lower, 4) = ".prt" Then
        DocumentTypeOf = fhDocPart
    ElseIf Right(lower, 7) = ".fhdasm" Or Right(lower, 4) = ".asm" Then
        DocumentTypeOf = fhDocAssembly
    ElseIf Right(lower, 7) = ".fhddrw" Or Right(lower, 4) = ".drw" Then
        DocumentTypeOf = fhDocDrawing
    Else
        DocumentTypeOf = fhDocNone
    End If
End Function

' Foreign files the CAD application can load.
Function bIsSupportedExtension(ByVal fileExtension As String) As Boolean
    Select Case LCase(fileExtension)
    Case "prt", "asm", "drw", "dxf", "dwg", "psd", "ai", "lfp", "fhdlfp", "prtdot", "asmdot", "drwdot", _
         "x_t", "x_b", "xmt_txt", "xmt_bin", "igs", "iges", "step", "stp", "sat", "vda", "wrl", "stl", _
         "kvg", "xpr", "xas", "ipt", "iam", "par", "psm", "ckd", "emn", "brd", "bdf", "idb", "3dm"
        bIsSupportedExtension = True
    Case Else
        bIsSupportedExtension = False
    End Select
End Function

' The extension of a path without its dot; empty when its file name has none.
Function ExtensionOf(ByVal path As String) As String
    Dim dot As Long

    dot = InStrRev(path, ".")
    If dot > InStrRev(Replace(path, "/", "\"), "\") Then ExtensionOf = Mid(path, dot + 1) Else ExtensionOf = ""
End Function

' The file name of a path without its folder and extension.
Function FileTitleOf(ByVal path As String) As String
    Dim title As String
    Dim dot As Long

    title = Mid(path, InStrRev(Replace(path, "/", "\"), "\") + 1)
    dot = InStrRev(title, ".")
    If dot > 0 Then title = Left(title, dot - 1)
    FileTitleOf = title
End Function

' Task values arrive as text: switches as True or False or a number, numbers in decimal with a
' point.
Function IsOn(ByVal value As String) As Boolean
    Select Case LCase(Trim(value))
    Case "true"
        IsOn = True
    Case "false", ""
        IsOn = False
    Case Else
        IsOn = (Val(value) <> 0)
    End Select
End Function

Function NumberOf(ByVal value As String) As Long
    NumberOf = CLng(Val(value))
End Function

Function ToDouble(ByVal value As String) As Double
    ToDouble = Val(Replace(value, ",", "."))
End Function

Function PathAppend(ByVal path As String, ByVal more As String) As String
    If Right(path, 1) <> "\" Then path = path & "\"
    If Left(more, 1) = "\" Then more = Mid(more, 2)
    PathAppend = path & more
End Function

' Appends one line to the task's error log, the file the add-in writes too. Writing the log
' must never end the macro, so its failures are ignored.
Sub Log(ByVal message As String)
    Dim folder As String
    Dim stream As Object

    On Error Resume Next
    folder = "\\fileserver\logs\tasks"
    ' A folder on a network share keeps both of its leading backslashes.
    If Left(folder, 1) = "\" And Left(folder, 2) <> "\\" Then folder = Mid(folder, 2)
    If PathIsRelativeW(StrPtr(folder)) <> 0 Then folder = PathAppend("C:\Vault", folder)
    SHCreateDirectoryExW 0, StrPtr(folder), 0
    Set stream = fso.OpenTextFile(PathAppend(folder, "{6E0F3A52-7C1D-4B8E-9A27-3D5C0B1E8F40}.log"), 8, True, 0)
    stream.WriteLine message
    stream.Close
End Sub


' End Task Customization