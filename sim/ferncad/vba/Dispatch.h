// Late-bound calls on automation objects, as VBA makes them, and the engine's other ways out of
// the process: CreateObject and the declared DLL functions.
#pragma once

#include <windows.h>
#include <comdef.h>

#include <string>
#include <vector>

#include "Values.h"

namespace ferncad::vba {

// Arguments in written order. A failed call raises its RuntimeError: the object's exception
// (its code and description), VBA's number for the dispatch errors it knows, else the HRESULT
// with the object's error info.
_variant_t DispatchCall(IDispatch* object, const std::wstring& name, WORD flags, std::vector<_variant_t> args);
_variant_t DispatchCall(IDispatch* object, DISPID id, WORD flags, std::vector<_variant_t> args);
// Property put (DISPATCH_PROPERTYPUT or DISPATCH_PROPERTYPUTREF) with index arguments.
void DispatchPut(IDispatch* object, const std::wstring& name, WORD flags, std::vector<_variant_t> args, const _variant_t& value);
void DispatchPut(IDispatch* object, DISPID id, WORD flags, std::vector<_variant_t> args, const _variant_t& value);
// The items of a collection, through its _NewEnum.
std::vector<_variant_t> Enumerate(IDispatch* object);
// CreateObject: raises 429 when the class cannot be created.
_variant_t CreateObjectByProgId(const std::wstring& progId);
// Calls a DLL function that takes up to four pointer-sized arguments by value.
LONG_PTR CallNative(void* function, const std::vector<LONG_PTR>& args);

}  // namespace ferncad::vba
