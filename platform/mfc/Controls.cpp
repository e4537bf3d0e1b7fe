/*
 * Carries out the control methods that need more than a single cast: each fills a structure or
 * buffer, sends the window message and unpacks the answer. Item texts travel through CString's
 * buffer calls or a local array. Rich edit creation depends on AfxInitRichEdit2 having loaded the
 * library that registers the window class.
 */
#include "Controls.h"

#include "ImageList.h"

void CEdit::SetSel(int start, int end, BOOL noScroll) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    // EM_SETSEL does not scroll by itself, so the caret is brought into view separately.
    if (!noScroll) SendMessage(EM_SCROLLCARET);
}

void CEdit::GetSel(int& start, int& end) const {
    // Positions come back through pointers because the message's return value packs them into 16
    // bits each.
    DWORD first = 0, last = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    start = static_cast<int>(first);
    end = static_cast<int>(last);
}

void CComboBox::GetLBText(int index, CString& text) const {
    int length = GetLBTextLen(index);
    if (length == CB_ERR) {
        text.Empty();
        return;
    }
    // The buffer holds exactly length characters; the zero the control adds lands on the string's
    // own terminator.
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(text.GetBufferSetLength(length)));
    text.ReleaseBuffer();
}

void CListBox::GetText(int index, CString& text) const {
    int length = GetTextLen(index);
    if (length == LB_ERR) {
        text.Empty();
        return;
    }
    // As in CComboBox::GetLBText, the length must be asked first, since LB_GETTEXT takes no buffer
    // size.
    SendMessage(LB_GETTEXT, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(text.GetBufferSetLength(length)));
    text.ReleaseBuffer();
}

LONG CTabCtrl::InsertItem(int index, LPCWSTR text, int image) {
    TCITEMW item = {};
    // A negative image leaves TCIF_IMAGE out, so iImage is ignored.
    item.mask = TCIF_TEXT | (image >= 0 ? TCIF_IMAGE : 0);
    item.pszText = const_cast<LPWSTR>(text);
    item.iImage = image;
    return static_cast<LONG>(
        SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

int CComboBoxEx::InsertItem(int index, LPCWSTR text, int image, int selectedImage, LPARAM data) {
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text);
    item.iImage = image;
    item.iSelectedImage = selectedImage;
    item.lParam = data;
    return InsertItem(&item);
}

CString CComboBoxEx::GetItemText(int index) const {
    wchar_t buffer[1024] = {};
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT;
    item.iItem = index;
    item.pszText = buffer;
    // The size includes the terminator, so at most 1023 characters are copied into the buffer.
    item.cchTextMax = ARRAYSIZE(buffer);
    if (!GetItem(&item)) return CString();
    // The control may point pszText at its own text instead of filling the buffer, so the result
    // is read through the item.
    return CString(item.pszText ? item.pszText : L"");
}

HIMAGELIST CTabCtrl::SetImageList(CImageList* images) {
    return reinterpret_cast<HIMAGELIST>(
        SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images ? images->m_hImageList : nullptr)));
}

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The order matters: without the library the class is unknown, and no window is attempted.
    return AfxInitRichEdit2() && CWnd::Create(RICHEDIT_CLASSW, L"", style, rect, parent, id);
}

void CRichEditCtrl::GetSel(long& start, long& end) const {
    CHARRANGE range{0, 0};
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    start = range.cpMin;
    end = range.cpMax;
}

BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT2W& format) {
    // cbSize tells the control which structure version it gets, so callers need not set it.
    format.cbSize = sizeof(format);
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)));
}

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT2W& format) {
    format.cbSize = sizeof(format);
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
}

// The static is set on the first call only, so a failed load is remembered and not tried again.
BOOL AfxInitRichEdit2() {
    // Kept loaded for the life of the process: its window class must outlive every control.
    static const HMODULE library = ::LoadLibraryW(L"riched20.dll");
    return library != nullptr;
}
