/*
 * Converts between C++ lists and VARIANT lists. On the way out, texts or objects are wrapped as
 * variants and CopyElements puts them into a zero-based array. On the way in, ElementsOf turns an
 * array or a single value into a list of variants, which are then converted one by one. An element
 * that does not convert keeps its place as an empty text or 0, so positions still match the array.
 */
#include "Variants.h"

namespace ferncad {

namespace {

HRESULT CopyElements(const std::vector<_variant_t>& elements, VARIANT* out) {
    if (!out) return E_POINTER;
    // VariantInit does not free what was there, so the caller must not pass a VARIANT that still
    // owns a value.
    VariantInit(out);
    if (elements.empty()) return S_OK;
    _variant_t array;
    array.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(elements.size()));
    if (!array.parray) return E_OUTOFMEMORY;
    // The type is set only once the array exists. From here on the wrapper owns the array and
    // destroys it on an early return, until Detach hands it to the caller.
    array.vt = VT_ARRAY | VT_VARIANT;
    for (LONG i = 0; i < static_cast<LONG>(elements.size()); ++i) {
        // The array takes its own copy of each element, adding a reference for an object, so the
        // source list can be released as usual.
        HRESULT hr = SafeArrayPutElement(array.parray, &i,
                                         const_cast<VARIANT*>(static_cast<const VARIANT*>(&elements[i])));
        if (FAILED(hr)) return hr;
    }
    *out = array.Detach();
    return S_OK;
}

// The elements of a one-dimensional array, or the value itself; by-reference values resolved.
std::vector<_variant_t> ElementsOf(const VARIANT& value) {
    std::vector<_variant_t> elements;
    _variant_t direct;
    // Besides resolving references this makes a copy, arrays included, so the caller's value is
    // left untouched and the copy is freed on return.
    if (FAILED(VariantCopyInd(&direct, const_cast<VARIANT*>(&value))) || direct.vt == VT_EMPTY || direct.vt == VT_NULL) return elements;
    if (!(direct.vt & VT_ARRAY)) {
        elements.push_back(direct);
        return elements;
    }
    SAFEARRAY* array = direct.parray;
    LONG lower = 0, upper = -1;
    // A missing array, or one with more than one dimension, gives no elements.
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return elements;
    const VARTYPE type = static_cast<VARTYPE>(direct.vt & ~VT_ARRAY);
    // The lower bound comes from the array because a caller's array need not start at 0. An empty
    // array has an upper bound below the lower one and skips the loop.
    for (LONG i = lower; i <= upper; ++i) {
        _variant_t element;
        if (type == VT_VARIANT) {
            SafeArrayGetElement(array, &i, &element);
        } else if (type == VT_BSTR || type == VT_I4 || type == VT_I2 || type == VT_R8 || type == VT_BOOL) {
            // Element storage matches the VARIANT member of that type.
            element.vt = type;
            // The element owns what it receives, for a text its own copy. After a failed fetch the
            // type goes back to VT_EMPTY, since there is no value for the destructor to free.
            if (FAILED(SafeArrayGetElement(array, &i, &element.lVal))) element.vt = VT_EMPTY;
        }
        // Added even when it stayed empty, so that later elements keep their positions.
        elements.push_back(element);
    }
    return elements;
}

}  // namespace

HRESULT CopyTexts(const std::vector<std::wstring>& texts, VARIANT* out) {
    std::vector<_variant_t> elements;
    for (const auto& text : texts) elements.emplace_back(text.c_str());
    return CopyElements(elements, out);
}

HRESULT CopyDispatches(const std::vector<IDispatch*>& objects, VARIANT* out) {
    std::vector<_variant_t> elements;
    // The wrapper adds a reference of its own, so the caller's pointers stay the caller's to
    // release.
    for (IDispatch* object : objects) elements.emplace_back(object);
    return CopyElements(elements, out);
}

std::vector<std::wstring> TextsOf(const VARIANT& value) {
    std::vector<std::wstring> texts;
    for (auto& element : ElementsOf(value)) {
        _variant_t text;
        // Taking the length from SysStringLen keeps null characters inside the text.
        if (SUCCEEDED(VariantChangeType(&text, &element, 0, VT_BSTR)) && text.bstrVal)
            texts.emplace_back(text.bstrVal, SysStringLen(text.bstrVal));
        else
            texts.emplace_back();
    }
    return texts;
}

std::vector<long> NumbersOf(const VARIANT& value) {
    std::vector<long> numbers;
    for (auto& element : ElementsOf(value)) {
        _variant_t number;
        // A text such as "12" converts to 12; one that is no number, or a value too large for 32
        // bits, gives 0.
        numbers.push_back(SUCCEEDED(VariantChangeType(&number, &element, 0, VT_I4)) ? number.lVal : 0);
    }
    return numbers;
}

}  // namespace ferncad
