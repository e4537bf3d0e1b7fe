/*
 * Answers the tree control's questions about file rows and feeds it those rows one at a time. A
 * list getter such as GetReferences wraps a row list in a PrintUIPos and returns it as a bare
 * IUnknown; the control hands that back to the matching GetNext method, which goes through
 * NextRowOfPosition to take the row under the cursor and wrap it in a new FileRefItemImp. Ticks
 * are stored in the shared FileInfo, not in the wrapper, so they outlast the object they were set
 * through.
 */
#include "FileRefItemImp.h"

#include <comutil.h>

#include <cstdio>

#include "ComPtr.h"
#include "PrintUIDlg.h"

// {74F2B74C-A51E-4492-A7F1-A7D971B29303}
const IID IID_PrintUIPos = {0x74F2B74C, 0xA51E, 0x4492, {0xA7, 0xF1, 0xA7, 0xD9, 0x71, 0xB2, 0x93, 0x03}};

namespace {

// The caller frees the string. Empty text still gives an allocated zero-length BSTR, so a null
// result means that memory ran out.
HRESULT CopyText(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

PrintUIPos::PrintUIPos(const FileRows& rows) {
    // The cursor points into the position's own list, so the append comes first, and later changes
    // to the caller's list do not disturb the walk.
    rows_.AppendList(rows);
    cursor_ = rows_.Head();
}

STDMETHODIMP PrintUIPos::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // IID_PrintUIPos must give the PrintUIPos pointer itself, not its IUnknown base:
    // NextRowOfPosition reads the result back as a PrintUIPos*, and with two base classes the
    // addresses can differ.
    if (IsEqualIID(iid, IID_IUnknown))
        *object = static_cast<IUnknown*>(this);
    else if (IsEqualIID(iid, IID_PrintUIPos))
        *object = this;
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

RefPtr<FileInfo> PrintUIPos::Next() {
    // A finished walk stays finished: the cursor remains null and further calls answer null.
    if (!cursor_) return {};
    RefPtr<FileInfo> row = cursor_->element;
    cursor_ = cursor_->next;
    return row;
}

HRESULT MakePosition(const FileRows& rows, IUnknown** position) {
    if (!position) return E_POINTER;
    auto* made = new PrintUIPos(rows);
    made->AddRef();
    *position = made;
    return S_OK;
}

HRESULT NextRowOfPosition(PrintUIDlg* dialog, IUnknown* position, IFileRefItem** item) {
    if (!position || !item) return E_INVALIDARG;
    PrintUIPos* own = nullptr;
    // The query is the check as well as the conversion. On failure or at the end *item is left
    // untouched, so callers must go by the result.
    const HRESULT hr = position->QueryInterface(IID_PrintUIPos, reinterpret_cast<void**>(&own));
    if (FAILED(hr)) return hr;
    RefPtr<FileInfo> row = own->Next();
    // Gives back the reference the query added; row holds its own reference to the FileInfo.
    own->Release();
    if (!row) return S_FALSE;
    auto* made = new FileRefItemImp(row, dialog);
    *item = static_cast<IFileRefItem*>(made);
    made->AddRef();
    return S_OK;
}

STDMETHODIMP FileRefItemImp::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // IUnknown goes through the IFileRefItem base each time, because COM compares IUnknown
    // pointers to tell whether two interfaces belong to one object.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IidOf<IFileRefItem>()))
        *object = static_cast<IFileRefItem*>(this);
    else if (IsEqualIID(iid, IidOf<IFileRefItem2>()))
        *object = static_cast<IFileRefItem2*>(this);
    else if (IsEqualIID(iid, IidOf<IFileRefItem3>()))
        *object = static_cast<IFileRefItem3*>(this);
    else if (IsEqualIID(iid, IidOf<IFileRefItemIcon>()))
        *object = static_cast<IFileRefItemIcon*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP FileRefItemImp::GetReferences(long, long, IUnknown** position) {
    return MakePosition(row_->references, position);
}

STDMETHODIMP FileRefItemImp::GetNextReference(long, long, IUnknown* position, IFileRefItem** item) {
    return NextRowOfPosition(dialog_, position, item);
}

// Walks the same list as GetReferences; the difference lies in the next call, which also reports
// whether the row can be expanded.
STDMETHODIMP FileRefItemImp::GetContainedItems(long, long, IUnknown** position) {
    return MakePosition(row_->references, position);
}

STDMETHODIMP FileRefItemImp::GetNextContainedItem(long, long, IUnknown* position, long* expandable,
                                                  IFileRefItem** item) {
    if (!expandable) return E_POINTER;
    *expandable = 1;
    return NextRowOfPosition(dialog_, position, item);
}

STDMETHODIMP FileRefItemImp::GetStatus(long, long* kind, long* state, BSTR* text) {
    if (!kind || !state || !text) return E_POINTER;
    if (row_->statusText.empty()) {
        *kind = 1;
        *state = 0;
        return S_OK;
    }
    // kind and state are set after the copy has succeeded, so a failed allocation leaves both as
    // they came.
    const HRESULT hr = CopyText(row_->statusText, text);
    if (FAILED(hr)) return hr;
    *kind = 36;
    *state = row_->state;
    return S_OK;
}

STDMETHODIMP FileRefItemImp::GetName(long, BSTR* name) { return CopyText(row_->name, name); }

STDMETHODIMP FileRefItemImp::GetFolder(long, BSTR* folder) { return CopyText(row_->folderPath, folder); }

STDMETHODIMP FileRefItemImp::GetColumnValue(long, long, long columnType, long* value, long* present) {
    if (!value || !present) return E_POINTER;
    // A ticked, supported row answers value 1 and present 1 in column 27, but 0 and 0 in column 4;
    // an unsupported row answers 0 and 0 in both.
    const bool ticks = columnType == kTickColumn && !row_->IsUnsupported();
    *value = ticks && row_->selected ? 1 : 0;
    *present = ticks ? 1 : 0;
    return S_OK;
}

STDMETHODIMP FileRefItemImp::SetColumnValue(long, long, long, long columnType, long value) {
    // A file the CAD application cannot open is never printed, whoever ticks it.
    if (columnType == kTickColumn && !row_->IsUnsupported()) row_->selected = value != 0;
    // Runs even when the value was ignored; the total is counted afresh from the rows, so an extra
    // call does no harm.
    if (dialog_) dialog_->UpdateTotal();
    return kValueSet;
}

STDMETHODIMP FileRefItemImp::GetVersion(long kind, long* version) {
    if (!version) return E_POINTER;
    *version = kind == 8 ? row_->attachedVersion : row_->version;
    return S_OK;
}

// The key is this object's address, which tells live row objects apart; a second object made for
// the same file has a different key.
STDMETHODIMP FileRefItemImp::GetKey(BSTR* key) {
    if (!key) return E_POINTER;
    wchar_t text[32];
    swprintf(text, 32, L"%p", static_cast<void*>(this));
    return CopyText(text, key);
}

STDMETHODIMP FileRefItemImp::GetDrawings(long, long, IUnknown** position) {
    return MakePosition(row_->drawings, position);
}

STDMETHODIMP FileRefItemImp::GetNextDrawing(long, long, IUnknown* position, IFileRefItem** item) {
    return NextRowOfPosition(dialog_, position, item);
}

STDMETHODIMP FileRefItemImp::GetProperty(long kind, long, VARIANT* value) {
    if (!value) return E_POINTER;
    _variant_t property;
    switch (kind) {
        case 0:
            property = row_->configuration.c_str();
            break;
        case 2:
            // Tests one bit: flags of 6 give 2, flags of 4 give 1.
            property = _variant_t(row_->listingFlags & 2 ? 2L : 1L, VT_I4);
            break;
        case 4:
            property = _variant_t(1234L, VT_I4);
            break;
        default:
            return E_NOTIMPL;
    }
    // VariantCopy clears the destination first, so the caller must pass an initialised VARIANT.
    return VariantCopy(value, &property);
}

STDMETHODIMP FileRefItemImp::GetIcon(VARIANT* icon) {
    // Flags of 6 contain bit 4 and get the icon number; flags of 2 do not and answer E_NOTIMPL.
    if (!(row_->listingFlags & 4)) return E_NOTIMPL;
    if (!icon) return E_POINTER;
    V_VT(icon) = VT_I4;
    V_I4(icon) = 417;
    return S_OK;
}
