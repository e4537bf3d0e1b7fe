// The vault client's own error codes, as the stand-in answers them. The first two and the folder
// lookup's are the ones the add-ins test for; the others are the stand-in's choice for faults the
// add-ins only pass on.
#pragma once
#include <windows.h>

namespace standin {

constexpr HRESULT kVdxPermissionDenied = static_cast<HRESULT>(0x80040203);   // E_VDX_PERMISSION_DENIED
constexpr HRESULT kVdxNameAlreadyExists = static_cast<HRESULT>(0x8004020F);  // E_VDX_NAME_ALREADY_EXISTS
constexpr HRESULT kVdxNotCheckedOut = static_cast<HRESULT>(0x80040210);  // nobody has the file checked out
constexpr HRESULT kVdxCheckedOutByOther =
    static_cast<HRESULT>(0x80040211);  // another user or computer has it
constexpr HRESULT kVdxUnknownVariable =
    static_cast<HRESULT>(0x80040212);                                   // no card variable of that id or name
constexpr HRESULT kVdxOutsideVault = static_cast<HRESULT>(0x80040213);  // a path outside the vault root
constexpr HRESULT kVdxTransitionNotAllowed =
    static_cast<HRESULT>(0x80040214);  // no workflow transition leads to that state
// E_VDX_FOLDER_NOT_FOUND, the client's code that the folder lookup by name answers. (The
// transition code above borrowed the same value.)
constexpr HRESULT kVdxFolderNotFound = static_cast<HRESULT>(0x80040214);
constexpr HRESULT kVdxUnknownSerialGenerator =
    static_cast<HRESULT>(0x80040215);  // no serial-number generator of that name

// An id of no such object (file, folder, version).
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

}  // namespace standin
