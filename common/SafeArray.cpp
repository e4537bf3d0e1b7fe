#include "SafeArray.h"

#include <comdef.h>

#include "ComError.h"

namespace {

// Failures of calls on an existing array: the error info the call left on the thread tells
// more than our text, so it wins when there is one.
[[noreturn]] void RaiseArrayError(HRESULT hr, const wchar_t* text) {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) throw _com_error(hr, info);
    ThrowComError(hr, text);
}

// Locks a vector just created, destroying it when that fails.
void* LockNew(SAFEARRAY* array) {
    void* data = nullptr;
    const HRESULT hr = safearray::TryLock(array, &data);
    if (FAILED(hr)) {
        SafeArrayDestroy(array);
        RaiseArrayError(hr, L"Could not lock safe array.");
    }
    return data;
}

}  // namespace

namespace safearray {

SAFEARRAY* CreateRecordVector(REFGUID typeLib, WORD major, WORD minor, REFGUID record, ULONG count,
                              void** data) {
    ComPtr<IRecordInfo> info;
    const HRESULT hr = GetRecordInfoFromGuids(typeLib, major, minor, vdx::kTypeLibLocale, record, &info);
    if (FAILED(hr)) ThrowComError(hr, L"Couldn't get record info from guids.");
    // The array keeps its own reference on the record info.
    return CreateVector(VT_RECORD, count, info.GetInterfacePtr(), data);
}

SAFEARRAY* CreateVector(VARTYPE type, ULONG count, void* extra, void** data) {
    SAFEARRAY* array = SafeArrayCreateVectorEx(type, 0, count, extra);
    if (!array) ThrowComError(E_OUTOFMEMORY, L"SafeArrayCreateVectorEx failed.");
    *data = LockNew(array);
    return array;
}

void* Lock(SAFEARRAY* array) {
    void* data = nullptr;
    const HRESULT hr = TryLock(array, &data);
    if (FAILED(hr)) RaiseArrayError(hr, L"Could not lock safe array.");
    return data;
}

HRESULT TryLock(SAFEARRAY* array, void** data) noexcept {
    *data = nullptr;
    const HRESULT hr = SafeArrayAccessData(array, data);
    if (FAILED(hr)) {
        *data = nullptr;
        return hr;
    }
    // Nothing to reach through the lock, so keep none.
    if (!*data) SafeArrayUnaccessData(array);
    return hr;
}

LONG CountElements(SAFEARRAY* array) {
    LONG lower = 0;
    LONG upper = 0;
    HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
    if (FAILED(hr)) RaiseArrayError(hr, L"Could not get lower bound of array");
    hr = SafeArrayGetUBound(array, 1, &upper);
    if (FAILED(hr)) RaiseArrayError(hr, L"Could not get upper bound of array");
    return upper - lower + 1;
}

}  // namespace safearray
