// SAFEARRAYs of the client's records (VT_RECORD with the record info of the registered vdx type
// library), and owners for an array and for access to its data.
#pragma once
#include <windows.h>

#include <vector>

namespace standin {

// Destroys the array (and, through its record info, the records' BSTRs) unless detached.
class SafeArrayOwner {
  public:
    SafeArrayOwner() = default;
    explicit SafeArrayOwner(SAFEARRAY* array) : array_(array) {}
    SafeArrayOwner(const SafeArrayOwner&) = delete;
    SafeArrayOwner& operator=(const SafeArrayOwner&) = delete;
    ~SafeArrayOwner() { Reset(); }

    SAFEARRAY* get() const { return array_; }
    SAFEARRAY** put() {
        Reset();
        return &array_;
    }
    SAFEARRAY* Detach() {
        SAFEARRAY* array = array_;
        array_ = nullptr;
        return array;
    }
    void Reset() {
        if (array_) SafeArrayDestroy(array_);
        array_ = nullptr;
    }

  private:
    SAFEARRAY* array_ = nullptr;
};

// Holds the array's data locked for the life of the object.
class SafeArrayData {
  public:
    explicit SafeArrayData(SAFEARRAY* array) : array_(array) { hr_ = SafeArrayAccessData(array_, &data_); }
    SafeArrayData(const SafeArrayData&) = delete;
    SafeArrayData& operator=(const SafeArrayData&) = delete;
    ~SafeArrayData() {
        if (SUCCEEDED(hr_)) SafeArrayUnaccessData(array_);
    }
    HRESULT Result() const { return hr_; }
    template <class T>
    T* As() const {
        return static_cast<T*>(data_);
    }

  private:
    SAFEARRAY* array_;
    void* data_ = nullptr;
    HRESULT hr_;
};

// A new one-dimensional array of `count` empty records of the given record type (its GUID in
// the vdx type library, VdxRecords.h), lower bound 0.
HRESULT CreateRecordVector(const GUID& recordId, ULONG count, SafeArrayOwner* array);

// The number of elements of a one-dimensional array whose elements are `elementSize` bytes;
// E_INVALIDARG for any other array.
HRESULT RecordVectorLength(SAFEARRAY* array, ULONG elementSize, ULONG* count);

// Copies the records of a one-dimensional array of plain records (no BSTRs or interfaces in
// them); a null array is an empty list.
template <class Record>
HRESULT ReadRecordVector(SAFEARRAY* array, std::vector<Record>* records) {
    records->clear();
    if (!array) return S_OK;
    ULONG count = 0;
    HRESULT hr = RecordVectorLength(array, sizeof(Record), &count);
    if (FAILED(hr)) return hr;
    SafeArrayData data(array);
    if (FAILED(data.Result())) return data.Result();
    records->assign(data.As<Record>(), data.As<Record>() + count);
    return S_OK;
}

}  // namespace standin
