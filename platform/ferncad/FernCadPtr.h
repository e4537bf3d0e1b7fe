// The CAD application's automation interface for C++ callers: the widl header, smart pointers
// for every interface, and the numbers that ferncad.idl's callers rely on.
#pragma once

#include <comdef.h>

#include "ferncad.h"

_COM_SMARTPTR_TYPEDEF(IFernCad, __uuidof(IFernCad));
_COM_SMARTPTR_TYPEDEF(IFernDocument, __uuidof(IFernDocument));
_COM_SMARTPTR_TYPEDEF(IFernModelView, __uuidof(IFernModelView));
_COM_SMARTPTR_TYPEDEF(IFernFrame, __uuidof(IFernFrame));
_COM_SMARTPTR_TYPEDEF(IFernFeature, __uuidof(IFernFeature));
_COM_SMARTPTR_TYPEDEF(IFernDrawingView, __uuidof(IFernDrawingView));
_COM_SMARTPTR_TYPEDEF(IFernTextItem, __uuidof(IFernTextItem));

namespace ferncad {

// The library's version; the controller replaces the major version by the running application's.
constexpr WORD kLibraryMajor = 32;
constexpr WORD kLibraryMinor = 0;

// IFernDocument::DocumentType.
constexpr long kPart = 1;
constexpr long kAssembly = 2;
constexpr long kDrawing = 3;

// IFernCad::RunCommand: true in the instance that the desktop launcher started connected.
constexpr long kCommandConnected = 60029;

// DFernCadEvents.
constexpr DISPID kDocumentOpened = 22;
constexpr DISPID kActiveDocumentChanged = 7;
constexpr DISPID kDocumentLoaded = 12;

// DPartEvents, DAssemblyEvents, DDrawingEvents.
constexpr DISPID kDestroyNotify = 2;
constexpr DISPID kSaveNotify = 7;
constexpr DISPID kPartSaveAsNotify = 76;
constexpr DISPID kAssemblySaveAsNotify = 94;
constexpr DISPID kPartExportDxfDwg = 26;
constexpr DISPID kAssemblyExportDxfDwg = 31;
constexpr DISPID kDrawingExportDxfDwg = 23;

// DViewEvents.
constexpr DISPID kPrintNotify = 10;

}  // namespace ferncad
