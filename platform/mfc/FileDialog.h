// CFileDialog: the common open or save dialog. The filter is written "Text files|*.txt|All
// files|*.*||": pairs of a description and its patterns, '|' between the parts, ended by "||".
#pragma once
#include <windows.h>
// The headers below need the Windows types first.
#include <commdlg.h>

#include <string>

#include "CString.h"
#include "Window.h"

class CFileDialog {
  public:
    CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                CWnd* parent = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;
    virtual ~CFileDialog() = default;

    // IDOK or IDCANCEL (also when the dialog could not be shown; CommDlgExtendedError tells why).
    virtual INT_PTR DoModal();

    // The chosen file: full path, name with extension, extension without the dot, name without it.
    CString GetPathName() const { return m_fileBuffer.c_str(); }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;

    // Callers may set more before DoModal (lpstrInitialDir, lpstrTitle, nFilterIndex, ...).
    OPENFILENAMEW m_ofn;

  private:
    BOOL m_openFileDialog;
    std::wstring m_defaultExtension;
    std::wstring m_filter;
    std::wstring m_fileBuffer;
};
