// The add-ins' common hook; delayimp.h declares __pfnDliNotifyHook2 extern "C".
#include "DelayLoadHook.h"
#include "MakerLibraries.h"

// The delay-load support of the module asks the hook first. This file is linked wherever the
// texts are, which are the first to call into the libraries.
PfnDliHook __pfnDliNotifyHook2 = DelayLoadNotifyHook;

namespace {

// The probe's own reference, so the library stays while the module may call it.
class LibraryReference {
  public:
    explicit LibraryReference(HMODULE module) : module_(module) {}
    ~LibraryReference() {
        if (module_) FreeLibrary(module_);
    }
    LibraryReference(const LibraryReference&) = delete;
    LibraryReference& operator=(const LibraryReference&) = delete;
    bool Loaded() const { return module_ != nullptr; }

  private:
    HMODULE module_;
};

}  // namespace

bool StringLibraryReady() {
    static const LibraryReference lexicore(LoadMakerLibrary("Lexicore.dll"));
    return lexicore.Loaded();
}

bool MessageBoxLibraryReady() {
    static const LibraryReference alertine(LoadMakerLibrary("Alertine.dll"));
    return alertine.Loaded();
}
