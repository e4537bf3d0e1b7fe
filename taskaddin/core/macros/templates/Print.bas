Option Explicit

' Prints one source file through the CAD application: opens it, chooses the printer, the
' margins, header and footer, the paper and the scale, prints and closes it. Problems never
' stop the task: each one becomes a line of the task's error log. The add-in fills the task's
' settings and the file's facts in before the macro runs; every text it fills stands inside a
' string literal here.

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

' Opening options.
Const fhOpenSilent As Long = 1
Const fhOpenReadOnly As Long = 2

Dim fhApp As Object
Dim fhDoc As Object
Dim fhDocExt As Object
Dim lErrors As Long
Dim lWarnings As Long

Sub main()
    Dim document As String
    Dim cfgOrSheet As String
    Dim copyCount As String
    Dim copies As Long
    Dim docType As Long
    Dim fileExtension As String
    Dim useDrawingInfo As Boolean
    Dim printer As String
    Dim pageSetup As Object
    Dim sheetNumber As Long
    Dim sheetName As String
    Dim sheetInfo As Variant

    On Error GoTo Failed
    document = "<Filepath>"
    cfgOrSheet = "<SelCfgOrSheet>"
    copyCount = "[__printer_copycount]"
    If copyCount = "" Then copies = 1 Else copies = NumberOf(copyCount)
    Set fhApp = Application.FernCad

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
        Set fhDoc = fhApp.OpenDoc(document, docType, fhOpenSilent + fhOpenReadOnly, "", lErrors, lWarnings)
    End If
    If fhDoc Is Nothing Then
        Log "Method call CadDocument::Open for document '" & document & "' failed. Error code " & CStr(lErrors) & " returned."
        Exit Sub
    End If
    Set fhDocExt = fhDoc.Extension
    docType = fhDoc.DocumentType
    If cfgOrSheet <> "" And docType <> fhDocDrawing Then fhDoc.ShowConfiguration cfgOrSheet

    ' A drawing that follows its own sheet gets its printer with the sheet below.
    useDrawingInfo = IsOn("[__printer_usedrwnfo]")
    If docType = fhDocDrawing Then
        If Not useDrawingInfo Then printer = GetPrinter(NumberOf("[__printer_defpapsize]"))
    Else
        printer = "[__printer_papsize_DEF]"
        If printer = "" Then printer = "[__printer_prname]"
    End If
    If printer = "" And Not (docType = fhDocDrawing And useDrawingInfo) Then
        LogNoPrinter document, docType, cfgOrSheet
        fhDoc.Close
        Exit Sub
    End If

    Set pageSetup = fhDoc.PageSetup
    SetMarginsAndTexts pageSetup

    sheetNumber = 0
    If cfgOrSheet <> "" And docType = fhDocDrawing Then
        sheetNumber = SheetNumberOf(cfgOrSheet, sheetName)
        If sheetNumber > 0 And useDrawingInfo Then
            sheetInfo = fhDoc.SheetProperties(sheetName)
            printer = SheetPrinter(sheetInfo(0))
        End If
    End If

    fhDoc.Printer = printer
    If fhDoc.Printer <> printer Then
        Log "The printer '" & printer & "' for the Document  '" & document & "' is not a valid printer."
        fhDoc.Close
        Exit Sub
    End If
    pageSetup.UseDocumentSettings = True

    If useDrawingInfo And docType = fhDocDrawing Then
        If IsArray(sheetInfo) Then
            pageSetup.PaperSize = GetPaperSize(SheetPaperIndex(sheetInfo(0)))
            If sheetInfo(2) > sheetInfo(1) Then pageSetup.Orientation = 1 Else pageSetup.Orientation = 2
        End If
    Else
        pageSetup.PaperSize = GetPaperSize(NumberOf("[__printer_defpapsize]"))
        pageSetup.Orientation = NumberOf("[__printer_deforientation]") + 1
        pageSetup.ScaleToFit = IsOn("[__printer_scalefit]")
        pageSetup.Scale = NumberOf("[__printer_scalevalue]")
    End If

    fhApp.ClearErrorMessages
    fhDocExt.PrintOut sheetNumber, copies, printer
    LogPrintErrors document, fhApp.ErrorMessages
    fhDoc.Close
    Exit Sub
Failed:
    Log "Error while printing file '" & document & "': " & vbCrLf & _
        "An unexpected error occurred while executing the generated script. Script syntax error?" & vbCrLf & _
        "Error number: " & CStr(Err.Number) & vbCrLf & _
        "Error description: '" & Err.Description & "'" & vbCrLf
End Sub

Sub LogNoPrinter(ByVal document As String, ByVal docType As Long, ByVal cfgOrSheet As String)
    If cfgOrSheet = "" Then
        Log "Could not print document '" & document & "'. No printer was selected."
    ElseIf docType = fhDocDrawing Then
        Log "Could not print document '" & document & "' and sheet '" & cfgOrSheet & "'. No printer was selected."
    Else
        Log "Could not print document '" & document & "' and configuration '" & cfgOrSheet & "'. No printer was selected."
    End If
End Sub

' Margins in millimetres become metres; header and footer texts only when the task always sets them.
Sub SetMarginsAndTexts(ByVal pageSetup As Object)
    Dim marginType As Long
    Dim headerType As Long
    Dim footerType As Long

    marginType = NumberOf("[__printer_margintype]")
    headerType = NumberOf("[__printer_headertype]")
    footerType = NumberOf("[__printer_footertype]")
    If marginType = 0 Then
        pageSetup.UsePrinterMargins = True
    Else
        pageSetup.UsePrinterMargins = False
        pageSetup.TopMargin = ToDouble("[__printer_margintop]") / 1000
        pageSetup.BottomMargin = ToDouble("[__printer_marginbottom]") / 1000
        pageSetup.LeftMargin = ToDouble("[__printer_marginleft]") / 1000
        pageSetup.RightMargin = ToDouble("[__printer_marginright]") / 1000
    End If
    If headerType = 2 Then
        pageSetup.HeaderLeft = "[__printer_headerleft]"
        pageSetup.HeaderCenter = "[__printer_headercenter]"
        pageSetup.HeaderRight = "[__printer_headerright]"
    End If
    If footerType = 2 Then
        pageSetup.FooterLeft = "[__printer_footerleft]"
        pageSetup.FooterCenter = "[__printer_footercenter]"
        pageSetup.FooterRight = "[__printer_footerright]"
    End If
End Sub

' The 1-based number of the drawing's sheet of that name, case ignored, and its exact name;
' 0 when there is none.
Function SheetNumberOf(ByVal wanted As String, ByRef sheetName As String) As Long
    Dim sheets As Variant
    Dim i As Long

    SheetNumberOf = 0
    sheets = fhDoc.SheetNames
    If Not IsArray(sheets) Then Exit Function
    For i = LBound(sheets) To UBound(sheets)
        If LCase(sheets(i)) = LCase(wanted) Then
            sheetName = sheets(i)
            SheetNumberOf = i - LBound(sheets) + 1
            Exit Function
        End If
    Next
End Function

' The printer of a sheet that the drawing's own paper decides.
Function SheetPrinter(ByVal paperCode As Long) As String
    Dim selectionType As Long
    Dim printer As String

    selectionType = NumberOf("[__printer_prseltype]")
    printer = ""
    If selectionType = 2 Then printer = GetPrinter(SheetPaperIndex(paperCode))
    If printer = "" Then printer = "[__printer_prname]"
    SheetPrinter = printer
End Function

' The paper of a sheet, numbered as the task numbers its papers.
Function SheetPaperIndex(ByVal paperCode As Long) As Long
    Select Case paperCode
    Case 6, 7
        SheetPaperIndex = 10
    Case 8
        SheetPaperIndex = 9
    Case 9
        SheetPaperIndex = 8
    Case 10
        SheetPaperIndex = 7
    Case 11
        SheetPaperIndex = 6
    Case Else
        SheetPaperIndex = paperCode
    End Select
End Function

' The printer for a paper of the task: by paper size when the task says so, else its printer.
Function GetPrinter(ByVal paperIndex As Long) As String
    Dim selectionType As Long

    selectionType = NumberOf("[__printer_prseltype]")
    If selectionType <> 2 Then
        GetPrinter = "[__printer_prname]"
        Exit Function
    End If
    Select Case paperIndex
    Case 0, 1
        GetPrinter = "[__printer_papsize_A]"
    Case 2
        GetPrinter = "[__printer_papsize_B]"
    Case 3
        GetPrinter = "[__printer_papsize_C]"
    Case 4
        GetPrinter = "[__printer_papsize_D]"
    Case 5
        GetPrinter = "[__printer_papsize_E]"
    Case 6
        GetPrinter = "[__printer_papsize_A0]"
    Case 7
        GetPrinter = "[__printer_papsize_A1]"
    Case 8
        GetPrinter = "[__printer_papsize_A2]"
    Case 9
        GetPrinter = "[__printer_papsize_A3]"
    Case 10, 11
        GetPrinter = "[__printer_papsize_A4]"
    Case -1, 12
        GetPrinter = "[__printer_papsize_DEF]"
    Case Else
        GetPrinter = ""
    End Select
End Function

' The Windows paper code of a paper of the task.
Function GetPaperSize(ByVal paperIndex As Long) As Long
    Select Case paperIndex
    Case 0, 1
        GetPaperSize = 262
    Case 2
        GetPaperSize = 263
    Case 3
        GetPaperSize = 24
    Case 4
        GetPaperSize = 25
    Case 5
        GetPaperSize = 26
    Case 6
        GetPaperSize = 260
    Case 7
        GetPaperSize = 261
    Case 8
        GetPaperSize = 66
    Case 9
        GetPaperSize = 8
    Case 10
        GetPaperSize = 9
    Case 11
        GetPaperSize = 77
    Case Else
        GetPaperSize = 9
    End Select
End Function

Sub LogPrintErrors(ByVal document As String, ByVal messages As Variant)
    Dim report As String
    Dim message As Variant

    If Not IsArray(messages) Then Exit Sub
    If UBound(messages) < LBound(messages) Then Exit Sub
    report = "Could not print file '" & document & "'. The following errors occured: " & vbCrLf
    For Each message In messages
        report = report & message & vbCrLf
    Next
    Log report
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
    Dim fileNumber As Integer

    On Error Resume Next
    folder = "[ErrorLogPath]"
    ' A folder on a network share keeps both of its leading backslashes.
    If Left(folder, 1) = "\" And Left(folder, 2) <> "\\" Then folder = Mid(folder, 2)
    If PathIsRelativeW(StrPtr(folder)) <> 0 Then folder = PathAppend("<VaultPath>", folder)
    SHCreateDirectoryExW 0, StrPtr(folder), 0
    fileNumber = FreeFile
    Open PathAppend(folder, "<TaskInstanceGuid>.log") For Append As #fileNumber
    Print #fileNumber, message
    Close #fileNumber
End Sub
