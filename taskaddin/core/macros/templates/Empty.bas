Option Explicit

' A macro of the task's own: main runs once for every source file.

Dim fhApp As Object

Sub main()
    Set fhApp = Application.FernCad
End Sub
