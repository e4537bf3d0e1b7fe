// The built-in functions of the subset, by id (Parser.h binds names to them).
#pragma once

#include <vector>

#include "Values.h"

namespace ferncad::vba {

enum Builtin {
    kArray, kIsArray, kLBound, kUBound, kSplit, kJoin, kLeft, kRight, kMid, kLen, kInStr, kInStrRev,
    kReplace, kLCase, kTrim, kVal, kCStr, kCLng, kChr, kChrW, kStrPtr, kCreateObject, kFreeFile,
    kBuiltinCount
};

struct BuiltinInfo {
    const wchar_t* name;
    size_t minArgs;
    size_t maxArgs;
};

const BuiltinInfo& BuiltinInfoOf(int id);

// The functions that need no interpreter state. Raises RuntimeError.
_variant_t CallPureBuiltin(int id, const std::vector<_variant_t>& args);

// Val: the number at the start of a text, blanks ignored; 0 without one.
double ValOf(const std::wstring& text);

}  // namespace ferncad::vba
