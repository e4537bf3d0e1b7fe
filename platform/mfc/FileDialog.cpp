/*
 * Runs the open or save dialog through one OPENFILENAMEW kept in the object. The constructor
 * points it into the object's own strings, callers may adjust it, and DoModal lends it a large
 * path buffer. The choice stays in m_fileBuffer, from which name, extension and title are cut by
 * string search alone.
 */
#include "FileDialog.h"

#include <algorithm>

namespace {

// "a|b||" into the NUL-separated, double-NUL-ended form the API reads.
std::wstring ApiFilter(LPCWSTR filter) {
    std::wstring text = filter ? filter : L"";
    std::replace(text.begin(), text.end(), L'|', L'\0');
    // This NUL and the terminator behind c_str() make the double NUL, even for a filter without
    // its closing bars.
    text.push_back(L'\0');
    return text;
}

constexpr std::size_t kFileBufferSize = 32768;

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags,
                         LPCWSTR filter, CWnd* parent)
    : m_ofn{},
      m_openFileDialog(openFileDialog),
      m_defaultExtension(defaultExtension ? defaultExtension : L""),
      m_filter(ApiFilter(filter)),
      m_fileBuffer(fileName ? fileName : L"") {
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
    m_ofn.lpstrDefExt = defaultExtension ? m_defaultExtension.c_str() : nullptr;
    m_ofn.lpstrFilter = filter ? m_filter.c_str() : nullptr;
    m_ofn.nFilterIndex = 1;
}

INT_PTR CFileDialog::DoModal() {
    // Growing keeps the suggested name at the front, where the dialog reads its initial text.
    m_fileBuffer.resize(kFileBufferSize, L'\0');
    m_ofn.lpstrFile = m_fileBuffer.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_fileBuffer.size());
    if (!m_ofn.hwndOwner) m_ofn.hwndOwner = ::GetActiveWindow();
    BOOL chosen = m_openFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    // Cuts the padding at the first NUL; a cancel leaves the path empty, dropping the suggested
    // name too.
    m_fileBuffer.resize(chosen ? wcslen(m_fileBuffer.c_str()) : 0);
    m_ofn.lpstrFile = nullptr;
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const {
    CString path = GetPathName();
    // Without a separator both searches give -1 and Mid(0) keeps everything; "C:\a\b.txt" gives 4,
    // so Mid(5) is "b.txt".
    return path.Mid(std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/')) + 1);
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? name : name.Left(dot);
}
