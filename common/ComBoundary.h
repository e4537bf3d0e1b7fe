// The edge between the add-ins and their callers: every exported entry and every COM method of
// the add-in objects runs its work through AtComBoundary, so that no exception ever leaves the
// add-in. What an escaping exception becomes:
//   _com_error       its HRESULT, its error info installed as the thread's error info
//   std::bad_alloc   E_OUTOFMEMORY
//   anything else    E_UNEXPECTED, with error info whose description tells what was thrown
#pragma once
#include <windows.h>

#include <utility>

// The answer for the exception being handled; call it only inside a catch block.
HRESULT AnswerCurrentException() noexcept;

template <class Work>
HRESULT AtComBoundary(Work&& work) noexcept {
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        return AnswerCurrentException();
    }
}

// An object-map creator whose objects are built behind the boundary: a constructor that throws
// answers the class factory's CreateInstance as any COM method would. A coclass puts it over the
// creator it inherits:
//     using _CreatorClass = ComBoundaryCreator<CComCoClass<CMine, &CLSID_Mine>::_CreatorClass>;
template <class Creator>
class ComBoundaryCreator {
  public:
    static HRESULT WINAPI CreateInstance(void* outer, REFIID iid, void** object) {
        const HRESULT hr = AtComBoundary([&] { return Creator::CreateInstance(outer, iid, object); });
        // A failure hands out no object, however far the creator got.
        if (FAILED(hr) && object) *object = nullptr;
        return hr;
    }
};

// A base of the add-ins' dispatch event sinks (atlevents.h): the kit's Invoke answers an exception
// that leaves a handler through it, as AtComBoundary answers one.
struct ComBoundaryEventSink {
    static HRESULT AnswerEventException() noexcept { return AnswerCurrentException(); }
};
