// RefObj: the reference-counted base of the task add-in's own objects (list rows, dialog
// records, COM callback objects). A new object has no reference; whoever stores a pointer
// takes one, and the last Release deletes the object on whichever thread drops it.
// RefPtr<T>: holds one reference on a RefObj-derived object, through the object's own
// AddRef and Release (so a class that also implements COM interfaces answers both with one count).
#pragma once
#include <windows.h>

class RefObj {
public:
    LONG AddRef() { return InterlockedIncrement(&count_); }
    LONG Release() {
        const LONG count = InterlockedDecrement(&count_);
        if (count == 0) delete this;
        return count;
    }

protected:
    RefObj() = default;
    // A copy is a new object: it starts without references, and assignment keeps the count.
    RefObj(const RefObj&) {}
    RefObj& operator=(const RefObj&) { return *this; }
    virtual ~RefObj() = default;

private:
    volatile LONG count_ = 0;
};

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : object_(object) {
        if (object_) object_->AddRef();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
    virtual ~RefPtr() {
        if (object_) object_->Release();
    }

    // The new reference is taken before the old one goes, so assigning the held object, or one
    // that only the old object kept alive, is safe; the release sees this holder already updated.
    RefPtr& operator=(T* object) {
        if (object) object->AddRef();
        T* const old = object_;
        object_ = object;
        if (old) old->Release();
        return *this;
    }
    RefPtr& operator=(const RefPtr& other) { return *this = other.object_; }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    operator T*() const { return object_; }

private:
    T* object_ = nullptr;
};
