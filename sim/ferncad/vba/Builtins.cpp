#include "Builtins.h"

#include <cwctype>

namespace ferncad::vba {

namespace {

const BuiltinInfo kBuiltins[kBuiltinCount] = {
    {L"Array", 0, 60}, {L"IsArray", 1, 1}, {L"LBound", 1, 2}, {L"UBound", 1, 2}, {L"Split", 1, 2},
    {L"Join", 1, 2}, {L"Left", 2, 2}, {L"Right", 2, 2}, {L"Mid", 2, 3}, {L"Len", 1, 1},
    {L"InStr", 2, 3}, {L"InStrRev", 2, 3}, {L"Replace", 3, 3}, {L"LCase", 1, 1}, {L"Trim", 1, 1},
    {L"Val", 1, 1}, {L"CStr", 1, 1}, {L"CLng", 1, 1}, {L"Chr", 1, 1}, {L"ChrW", 1, 1},
    {L"StrPtr", 1, 1}, {L"CreateObject", 1, 1}, {L"FreeFile", 0, 0},
};

_variant_t ArrayOf(const std::vector<_variant_t>& items) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
    if (!array) Raise(7);
    for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i)
        SafeArrayPutElement(array, &i, const_cast<_variant_t*>(&items[i]));
    _variant_t out;
    V_VT(&out) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&out) = array;
    return out;
}

SAFEARRAY* ArrayIn(const VARIANT& value) {
    const VARIANT& v = Deref(value);
    if (!(V_VT(&v) & VT_ARRAY)) Raise(13);
    return (V_VT(&v) & VT_BYREF) ? *V_ARRAYREF(&v) : V_ARRAY(&v);
}

_variant_t Bound(const std::vector<_variant_t>& args, bool upper) {
    SAFEARRAY* array = ArrayIn(args[0]);
    UINT dimension = args.size() > 1 ? static_cast<UINT>(ToLong(args[1])) : 1;
    LONG bound = 0;
    HRESULT hr = upper ? SafeArrayGetUBound(array, dimension, &bound) : SafeArrayGetLBound(array, dimension, &bound);
    if (FAILED(hr)) Raise(9);
    return _variant_t(bound, VT_I4);
}

long NonNegative(const VARIANT& value) {
    long n = ToLong(value);
    if (n < 0) Raise(5);
    return n;
}

long Position(const VARIANT& value) {
    long n = ToLong(value);
    if (n < 1) Raise(5);
    return n;
}

_variant_t InStr(const std::vector<_variant_t>& args) {
    size_t first = 0;
    long start = 1;
    if (args.size() == 3) {
        start = Position(args[0]);
        first = 1;
    }
    std::wstring text = ToText(args[first]), wanted = ToText(args[first + 1]);
    if (static_cast<size_t>(start) > text.size()) return _variant_t(0L, VT_I4);
    size_t found = text.find(wanted, static_cast<size_t>(start - 1));
    return _variant_t(found == std::wstring::npos ? 0L : static_cast<long>(found + 1), VT_I4);
}

_variant_t InStrRev(const std::vector<_variant_t>& args) {
    std::wstring text = ToText(args[0]), wanted = ToText(args[1]);
    long start = args.size() > 2 ? ToLong(args[2]) : -1;
    if (start == 0 || start < -1) Raise(5);
    if (start == -1) start = static_cast<long>(text.size());
    if (static_cast<size_t>(start) > text.size()) return _variant_t(0L, VT_I4);
    if (wanted.empty()) return _variant_t(start, VT_I4);
    if (wanted.size() > static_cast<size_t>(start)) return _variant_t(0L, VT_I4);
    size_t found = text.rfind(wanted, static_cast<size_t>(start) - wanted.size());
    return _variant_t(found == std::wstring::npos ? 0L : static_cast<long>(found + 1), VT_I4);
}

_variant_t Replace(const std::vector<_variant_t>& args) {
    std::wstring text = ToText(args[0]), find = ToText(args[1]), with = ToText(args[2]);
    if (find.empty()) return FromText(text);
    std::wstring out;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(find, pos)) != std::wstring::npos; pos = hit + find.size())
        out += text.substr(pos, hit - pos) + with;
    return FromText(out + text.substr(pos));
}

_variant_t Split(const std::vector<_variant_t>& args) {
    std::wstring text = ToText(args[0]);
    std::wstring delimiter = args.size() > 1 ? ToText(args[1]) : L" ";
    std::vector<_variant_t> parts;
    if (!text.empty()) {
        if (delimiter.empty()) {
            parts.push_back(FromText(text));
        } else {
            size_t pos = 0;
            for (size_t hit; (hit = text.find(delimiter, pos)) != std::wstring::npos; pos = hit + delimiter.size())
                parts.push_back(FromText(text.substr(pos, hit - pos)));
            parts.push_back(FromText(text.substr(pos)));
        }
    }
    return ArrayOf(parts);
}

_variant_t Join(const std::vector<_variant_t>& args) {
    SAFEARRAY* array = ArrayIn(args[0]);
    std::wstring delimiter = args.size() > 1 ? ToText(args[1]) : L" ";
    LONG low = 0, high = -1;
    if (SafeArrayGetDim(array) != 1) Raise(5);
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    VARTYPE type = VT_EMPTY;
    SafeArrayGetVartype(array, &type);
    std::wstring out;
    for (LONG i = low; i <= high; ++i) {
        _variant_t item;
        if (type == VT_VARIANT) {
            SafeArrayGetElement(array, &i, &item);
        } else if (type == VT_BSTR) {
            BSTR text = nullptr;
            SafeArrayGetElement(array, &i, &text);
            item = _variant_t(_bstr_t(text, false));
        } else {
            Raise(13);
        }
        if (i > low) out += delimiter;
        out += ToText(item);
    }
    return FromText(out);
}

_variant_t Chr(const VARIANT& code, bool wide) {
    long n = ToLong(code);
    if (wide) {
        if (n < -32768 || n > 65535) Raise(5);
        return FromText(std::wstring(1, static_cast<wchar_t>(n & 0xFFFF)));
    }
    if (n < 0 || n > 255) Raise(5);
    char narrow = static_cast<char>(n);
    wchar_t c = 0;
    MultiByteToWideChar(CP_ACP, 0, &narrow, 1, &c, 1);
    return FromText(std::wstring(1, c));
}

std::wstring TrimSpaces(std::wstring text) {
    size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return L"";
    size_t last = text.find_last_not_of(L' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

const BuiltinInfo& BuiltinInfoOf(int id) { return kBuiltins[id]; }

double ValOf(const std::wstring& text) {
    // Blanks, tabs and line feeds are skipped anywhere, as Val does.
    std::wstring compact;
    for (wchar_t c : text)
        if (c != L' ' && c != L'\t' && c != L'\n' && c != L'\r') compact += c;
    size_t i = 0;
    std::wstring number;
    if (i < compact.size() && (compact[i] == L'-' || compact[i] == L'+')) number += compact[i++];
    if (compact.size() > i + 1 && compact[i] == L'&' && (compact[i + 1] == L'H' || compact[i + 1] == L'h')) {
        size_t end = i + 2;
        while (end < compact.size() && std::iswxdigit(compact[end])) ++end;
        if (end == i + 2) return 0;
        return static_cast<double>(std::wcstoll(compact.substr(i + 2, end - i - 2).c_str(), nullptr, 16));
    }
    bool digits = false;
    while (i < compact.size() && std::iswdigit(compact[i])) number += compact[i++], digits = true;
    if (i < compact.size() && compact[i] == L'.') {
        number += compact[i++];
        while (i < compact.size() && std::iswdigit(compact[i])) number += compact[i++], digits = true;
    }
    if (!digits) return 0;
    if (i + 1 < compact.size() && (compact[i] == L'E' || compact[i] == L'e' || compact[i] == L'D' || compact[i] == L'd')) {
        std::wstring exponent = L"e";
        size_t j = i + 1;
        if (compact[j] == L'-' || compact[j] == L'+') exponent += compact[j++];
        size_t start = j;
        while (j < compact.size() && std::iswdigit(compact[j])) exponent += compact[j++];
        if (j > start) number += exponent;
    }
    return std::wcstod(number.c_str(), nullptr);
}

_variant_t CallPureBuiltin(int id, const std::vector<_variant_t>& args) {
    switch (id) {
        case kArray: return ArrayOf(args);
        case kIsArray: return FromBool(IsArray(args[0]));
        case kLBound: return Bound(args, false);
        case kUBound: return Bound(args, true);
        case kSplit: return Split(args);
        case kJoin: return Join(args);
        case kLeft: {
            std::wstring text = ToText(args[0]);
            return FromText(text.substr(0, static_cast<size_t>(NonNegative(args[1]))));
        }
        case kRight: {
            std::wstring text = ToText(args[0]);
            size_t n = static_cast<size_t>(NonNegative(args[1]));
            return FromText(n >= text.size() ? text : text.substr(text.size() - n));
        }
        case kMid: {
            std::wstring text = ToText(args[0]);
            size_t start = static_cast<size_t>(Position(args[1]));
            if (start > text.size()) return FromText(L"");
            size_t n = args.size() > 2 ? static_cast<size_t>(NonNegative(args[2])) : std::wstring::npos;
            return FromText(text.substr(start - 1, n));
        }
        case kLen: return _variant_t(static_cast<long>(ToText(args[0]).size()), VT_I4);
        case kInStr: return InStr(args);
        case kInStrRev: return InStrRev(args);
        case kReplace: return Replace(args);
        case kLCase: {
            std::wstring text = ToText(args[0]);
            if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
            return FromText(text);
        }
        case kTrim: return FromText(TrimSpaces(ToText(args[0])));
        case kVal: return _variant_t(ValOf(ToText(args[0])));
        case kCStr: return FromText(ToText(args[0]));
        case kCLng: return Coerce(args[0], VT_I4);
        case kChr: return Chr(args[0], false);
        case kChrW: return Chr(args[0], true);
        default: Raise(5);
    }
}

}  // namespace ferncad::vba
