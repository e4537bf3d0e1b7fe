// The VARIANT lists of the automation interface: what the stand-in hands out is a SAFEARRAY of
// VARIANT (texts as VT_BSTR, objects as VT_DISPATCH), VT_EMPTY when there is nothing; what it
// takes may also come by reference or as a single value, as a late-bound caller passes it.
#pragma once

#include <string>
#include <vector>

#include "ComPtrs.h"
#include "ObjectRef.h"

namespace ferncad {

HRESULT CopyTexts(const std::vector<std::wstring>& texts, VARIANT* out);

// Each element is the object's IDispatch.
HRESULT CopyDispatches(const std::vector<IDispatch*>& objects, VARIANT* out);

template <class T>
HRESULT CopyObjectList(const std::vector<ObjectRef<T>>& objects, VARIANT* out) {
    std::vector<IDispatch*> dispatches;
    for (const auto& object : objects) dispatches.push_back(static_cast<IDispatch*>(object.Get()));
    return CopyDispatches(dispatches, out);
}

// The texts of an array of anything that converts to text, or of one text; none for Empty.
std::vector<std::wstring> TextsOf(const VARIANT& value);

// The numbers of an array, or of one number; none for Empty. An element that is no number reads 0.
std::vector<long> NumbersOf(const VARIANT& value);

}  // namespace ferncad
