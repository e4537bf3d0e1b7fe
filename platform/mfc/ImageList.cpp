/*
 * Owns one common-controls image list through Attach, Detach and DeleteImageList, and adds bitmaps
 * to it.
 */
#include "ImageList.h"

#include "Gdi.h"

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Attach(HIMAGELIST list) {
    // A second list is refused, not swapped in; delete or detach the present one first.
    if (m_hImageList || !list) return FALSE;
    m_hImageList = list;
    return TRUE;
}

HIMAGELIST CImageList::Detach() {
    HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    return list;
}

BOOL CImageList::DeleteImageList() {
    if (!m_hImageList) return FALSE;
    // Cleared before the destroy, so the destructor won't destroy it again.
    return ImageList_Destroy(Detach());
}

int CImageList::Add(CBitmap* bitmap, CBitmap* mask) {
    return ImageList_Add(m_hImageList, bitmap ? static_cast<HBITMAP>(*bitmap) : nullptr,
                         mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

// Pixels of maskColor become transparent, which needs a list created with ILC_MASK.
int CImageList::Add(CBitmap* bitmap, COLORREF maskColor) {
    return ImageList_AddMasked(m_hImageList, bitmap ? static_cast<HBITMAP>(*bitmap) : nullptr, maskColor);
}
