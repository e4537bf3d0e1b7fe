// Values of the macro engine are VARIANTs, as VBA's Variant is; these are VBA's conversions and
// operators over them, and the runtime errors they raise.
#pragma once

#include <windows.h>
#include <comdef.h>

#include <string>

namespace ferncad::vba {

using UnknownPtr = _com_ptr_t<_com_IIID<IUnknown, &IID_IUnknown>>;
using DispatchPtr = _com_ptr_t<_com_IIID<IDispatch, &IID_IDispatch>>;
using ErrorInfoPtr = _com_ptr_t<_com_IIID<IErrorInfo, &IID_IErrorInfo>>;
using EnumVariantPtr = _com_ptr_t<_com_IIID<IEnumVARIANT, &IID_IEnumVARIANT>>;

// A trappable runtime error: Err.Number and Err.Description; `line` is where it arose (0 until
// the statement that raised it is known).
struct RuntimeError {
    long number = 0;
    std::wstring description;
    int line = 0;
};

// VBA's own message for its runtime error `number`.
std::wstring ErrorDescription(long number);
[[noreturn]] void Raise(long number);

enum class BinaryOp { Add, Subtract, Multiply, Divide, Power, Concat, Equal, NotEqual, Less, Greater,
                      LessEqual, GreaterEqual, Like, Is, And, Or };

bool IsObject(const VARIANT& value);
bool IsArray(const VARIANT& value);
// The VARIANT behind a VT_BYREF|VT_VARIANT.
const VARIANT& Deref(const VARIANT& value);

// Let-coercion to a declared type (VT_VARIANT copies as it is). Raises 13 or 6.
_variant_t Coerce(const VARIANT& value, VARTYPE type);
std::wstring ToText(const VARIANT& value);
long ToLong(const VARIANT& value);
double ToDouble(const VARIANT& value);
bool ToBool(const VARIANT& value);
_variant_t FromText(const std::wstring& text);
_variant_t FromBool(bool value);
// The default value of a variable of that type: 0, "", False, Empty or Nothing.
_variant_t DefaultValue(VARTYPE type);

_variant_t Binary(BinaryOp op, const VARIANT& left, const VARIANT& right);
_variant_t Negate(const VARIANT& value);
_variant_t Not(const VARIANT& value);
// Like with * ? # [list] [!list], comparing code units.
bool Like(const std::wstring& text, const std::wstring& pattern);

}  // namespace ferncad::vba
