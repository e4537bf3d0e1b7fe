// SafeArray<T>: holds a one-dimensional SAFEARRAY whose data stays locked while the holder
// has it; element i is Data()[i]. For host records T is the record as vdx.h lays it out, and
// the array's record type comes from the client's type library.
// SafeArray::OutParam lends a holder to a host call that returns an array through a
// SAFEARRAY** parameter. Failures raise _com_error (see ComError.h). One thread at a time.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include "VdxRecords.h"
#include "vdx.h"

// The client's record type of T; specialised for each host record held in arrays.
template <class T>
struct HostRecord;
template <>
struct HostRecord<CmdDataItem> {
    static constexpr const GUID& id = vdx::kRecordCmdDataItem;
};
template <>
struct HostRecord<MenuCmdRecord> {
    static constexpr const GUID& id = vdx::kRecordMenuCmdRecord;
};
template <>
struct HostRecord<PageRecord> {
    static constexpr const GUID& id = vdx::kRecordPageRecord;
};
template <>
struct HostRecord<VdxSelItem> {
    static constexpr const GUID& id = vdx::kRecordVdxSelItem;
};
template <>
struct HostRecord<VdxAddResult> {
    static constexpr const GUID& id = vdx::kRecordVdxAddResult;
};
template <>
struct HostRecord<VdxResultFile> {
    static constexpr const GUID& id = vdx::kRecordVdxResultFile;
};
template <>
struct HostRecord<VdxListColumn> {
    static constexpr const GUID& id = vdx::kRecordVdxListColumn;
};
template <>
struct HostRecord<VdxListRow> {
    static constexpr const GUID& id = vdx::kRecordVdxListRow;
};
template <>
struct HostRecord<VdxVersionInfo> {
    static constexpr const GUID& id = vdx::kRecordVdxVersionInfo;
};
template <>
struct HostRecord<VdxUpdateError> {
    static constexpr const GUID& id = vdx::kRecordVdxUpdateError;
};

template <class T>
concept IsHostRecord = requires {
    HostRecord<T>::id;
};

// The parts that do not depend on the element type.
namespace safearray {

// A vector of count records of the record type, with the data locked; raises on failure and
// leaves nothing allocated then.
SAFEARRAY* CreateRecordVector(REFGUID typeLib, WORD major, WORD minor, REFGUID record, ULONG count,
                              void** data);
// A vector of count elements of the type, with the data locked; raises like the above.
SAFEARRAY* CreateVector(VARTYPE type, ULONG count, void* extra, void** data);
// Locks the array's data; an array without data is unlocked again and gives null. Raises.
void* Lock(SAFEARRAY* array);
// The same without raising: the lock's result.
HRESULT TryLock(SAFEARRAY* array, void** data) noexcept;
// Upper bound minus lower bound plus one of dimension 1. Raises.
LONG CountElements(SAFEARRAY* array);

}  // namespace safearray

template <class T>
class SafeArray {
public:
    class OutParam;

    // Empty, owning whatever a host call later hands it.
    SafeArray() = default;
    // Borrowed: locked at once, never destroyed by the holder. Null gives an empty holder.
    explicit SafeArray(SAFEARRAY* borrowed) : owns_(false) {
        if (!borrowed) return;
        data_ = static_cast<T*>(safearray::Lock(borrowed));
        array_ = borrowed;
    }
    // A vector of count zeroed host records, from the client's type library (version 5.29).
    explicit SafeArray(ULONG count) requires IsHostRecord<T>
        : SafeArray(count, LIBID_VdxLib, vdx::kTypeLibMajor, vdx::kTypeLibMinor) {}
    // The same from the named type library.
    SafeArray(ULONG count, REFGUID typeLib, WORD major, WORD minor) requires IsHostRecord<T> {
        void* data = nullptr;
        array_ = safearray::CreateRecordVector(typeLib, major, minor, HostRecord<T>::id, count, &data);
        data_ = static_cast<T*>(data);
    }
    // A vector of count elements of the type; extra is what SafeArrayCreateVectorEx wants
    // for it (an IRecordInfo for VT_RECORD, an IID for VT_UNKNOWN and VT_DISPATCH).
    SafeArray(VARTYPE type, ULONG count, void* extra = nullptr) {
        void* data = nullptr;
        array_ = safearray::CreateVector(type, count, extra, &data);
        data_ = static_cast<T*>(data);
    }

    SafeArray(const SafeArray&) = delete;
    SafeArray& operator=(const SafeArray&) = delete;
    ~SafeArray() { ReleaseHeld(); }

    SAFEARRAY* Get() const { return array_; }
    // Null without an array or for an array without data.
    T* Data() const { return data_; }
    T& operator[](LONG index) const { return data_[index]; }

    // The element count of dimension 1, computed once; 0 without an array.
    LONG Count() {
        if (array_ && count_ == 0) count_ = safearray::CountElements(array_);
        return count_;
    }

    // Gives the array away (to a host call that takes it over): unlocked, not destroyed, and
    // forgotten by the holder.
    SAFEARRAY* Detach() {
        SAFEARRAY* const array = array_;
        if (data_) SafeArrayUnlock(array_);
        Reset();
        return array;
    }

private:
    void ReleaseHeld() noexcept {
        if (data_) SafeArrayUnaccessData(array_);
        if (owns_ && array_) SafeArrayDestroy(array_);
    }
    void Reset() noexcept {
        owns_ = true;
        array_ = nullptr;
        data_ = nullptr;
        count_ = 0;
    }
    // What an OutParam's slot holds after the host call. Raises nothing: a returned array
    // that cannot be locked is destroyed and the holder left empty.
    void TakeReturned(SAFEARRAY* returned) noexcept {
        if (returned && returned == array_) Detach();
        void* data = nullptr;
        if (returned && FAILED(safearray::TryLock(returned, &data))) {
            ReleaseHeld();
            Reset();
            SafeArrayDestroy(returned);
            return;
        }
        ReleaseHeld();
        Reset();
        array_ = returned;
        data_ = static_cast<T*>(data);
    }

    bool owns_ = true;
    SAFEARRAY* array_ = nullptr;
    T* data_ = nullptr;
    LONG count_ = 0;
};

template <class T>
class SafeArray<T>::OutParam {
public:
    enum class Pass {
        Out,    // the slot starts null
        InOut,  // the holder's array goes into the slot, given away to the call
    };

    explicit OutParam(SafeArray& holder, Pass pass = Pass::Out) : holder_(holder) {
        // Handed in, the array is the host's: it may destroy it and return another, so the
        // holder forgets it now, whatever comes back.
        if (pass == Pass::InOut) slot_ = holder.Detach();
    }
    OutParam(const OutParam&) = delete;
    OutParam& operator=(const OutParam&) = delete;
    // After the call, also a failed one: the holder takes what the slot holds, owned and locked.
    ~OutParam() { holder_.TakeReturned(slot_); }

    operator SAFEARRAY**() { return &slot_; }

private:
    SafeArray& holder_;
    SAFEARRAY* slot_ = nullptr;
};
