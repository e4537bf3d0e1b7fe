#include "MakerLibraries.h"

#include "DelayLoadHook.h"

// The delay-load support of the module asks the add-ins' hook first (declared extern "C" by
// delayimp.h). It is installed here because every delay-loaded call is guarded by one of the
// checks below, so the linker brings this file into each add-in that calls the libraries.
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

bool PatternLibraryReady() {
    static const LibraryReference glimpane(LoadMakerLibrary("Glimpane.dll"));
    return glimpane.Loaded();
}
