// Installed by the delay-load tests in place of the maker's libraries; the export tells it apart.
#include <windows.h>

extern "C" __declspec(dllexport) int FakeLibraryMarker() { return 4711; }
