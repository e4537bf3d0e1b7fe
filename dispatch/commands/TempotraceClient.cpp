#include "TempotraceClient.h"

#include <io.h>

#include <memory>
#include <new>
#include <type_traits>

#include "SettingsLight.h"

namespace {

struct LibraryFreer {
    void operator()(HMODULE library) const { FreeLibrary(library); }
};

}  // namespace

TempotraceClient::TempotraceClient() {
    try {
        CString path = SettingsLight().GetPath(SettingsLight::InstallFolderForLibraries);
        // Without a client there is no folder to look in; the bare name would go through the
        // search order and could find a copy planted anywhere on it.
        if (path.IsEmpty()) return;
        path += L"Tempotrace.dll";
        if (_waccess(path, 0) != 0) return;
        std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer> library(LoadLibraryW(path));
        if (!library) return;
        auto get = reinterpret_cast<TempotraceGetProc>(
            reinterpret_cast<void*>(GetProcAddress(library.get(), "GetTempotrace")));
        recorder_ = get ? get() : nullptr;
        // The recorder lives in the library, so a library that gave one stays loaded for the
        // life of the process: its reference is never given back (the loader counts each load).
        if (recorder_) library.release();
    } catch (const std::bad_alloc&) {
        // No recorder: the command goes on without reports.
    }
}

TempotraceOperation::TempotraceOperation(const TempotracePaths& paths, int flags) {
    if (!client_.IsEnabled()) return;
    client_.Recorder()->BeginOperation(paths, flags, 0);
    announced_ = true;
}

TempotraceOperation::~TempotraceOperation() {
    if (announced_) client_.Recorder()->EndOperation();
}
