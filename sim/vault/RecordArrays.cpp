/*
 * Creates record arrays from the registered type library's record info and measures existing ones
 * after checking their shape.
 */
#include "RecordArrays.h"

#include "ComPtr.h"
#include "VdxRecords.h"
#include "vdx.h"

namespace standin {

HRESULT CreateRecordVector(const GUID& recordId, ULONG count, SafeArrayOwner* array) {
    ComPtr<IRecordInfo> info;
    HRESULT hr = GetRecordInfoFromGuids(LIBID_VdxLib, vdx::kTypeLibMajor, vdx::kTypeLibMinor,
                                        vdx::kTypeLibLocale, recordId, &info);
    if (FAILED(hr)) return hr;
    SAFEARRAY* made = SafeArrayCreateVectorEx(VT_RECORD, 0, count, static_cast<IRecordInfo*>(info));
    if (!made) return E_OUTOFMEMORY;
    *array->put() = made;
    return S_OK;
}

HRESULT RecordVectorLength(SAFEARRAY* array, ULONG elementSize, ULONG* count) {
    *count = 0;
    // The element size must match exactly, because ReadRecordVector steps through the data as an
    // array of its Record type.
    if (!array || SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != elementSize)
        return E_INVALIDARG;
    LONG lower = 0, upper = 0;
    // Both bounds are inclusive: 2 to 4 gives 3 elements, and an empty vector with bounds 0 and -1
    // gives 0.
    HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
    if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
    if (FAILED(hr)) return hr;
    *count = static_cast<ULONG>(upper - lower + 1);
    return S_OK;
}

}  // namespace standin
