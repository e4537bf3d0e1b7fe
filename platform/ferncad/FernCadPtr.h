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
_COM_SMARTPTR_TYPEDEF(IFernComponent, __uuidof(IFernComponent));
_COM_SMARTPTR_TYPEDEF(IFernPdfExportData, __uuidof(IFernPdfExportData));
_COM_SMARTPTR_TYPEDEF(IFern3DPdfData, __uuidof(IFern3DPdfData));
_COM_SMARTPTR_TYPEDEF(IFernPageSetup, __uuidof(IFernPageSetup));
_COM_SMARTPTR_TYPEDEF(IFernExtension, __uuidof(IFernExtension));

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

// IFernCad::OpenDoc and LoadFile: options and error bits.
constexpr long kOpenSilent = 1;
constexpr long kOpenReadOnly = 2;
constexpr long kOpenIgnoreHiddenComponents = 4;
constexpr long kOpenErrorGeneric = 1;
constexpr long kOpenErrorNotFound = 2;
constexpr long kOpenErrorFutureVersion = 8;

// IFernExtension::SaveAs: error and warning bits.
constexpr long kSaveErrorGeneric = 1;
constexpr long kSaveErrorWrongExtension = 256;
constexpr long kSaveErrorOptionsNotSupported = 4096;
constexpr long kSaveWarningMissingOleObjects = 512;

// IFernExtension::Publish3DPdf and PublishAp242.
constexpr long kPublishOk = 0;
constexpr long kPublishInvalidPath = 1;
constexpr long kPublishInvalidTheme = 2;
constexpr long kPublishError = 3;
constexpr long kPublishNothingToPublish = 4;

// DViewEvents.
constexpr DISPID kPrintNotify = 10;

}  // namespace ferncad
