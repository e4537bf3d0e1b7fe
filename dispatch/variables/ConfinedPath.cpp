#include "ConfinedPath.h"

#include "Texts.h"

namespace {

bool IsSeparator(wchar_t ch) { return ch == L'\\' || ch == L'/'; }

// The length of the path's root: "\\server\share" (device paths "\\?\C:" and "\\.\name" read
// the same way), "C:\" or "C:", "\", or 0 for a relative path.
int RootLength(const CString& path) {
    const int length = path.GetLength();
    if (length >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        int end = 2;
        while (end < length && !IsSeparator(path[end])) ++end;  // the server
        if (end < length) ++end;
        while (end < length && !IsSeparator(path[end])) ++end;  // the share
        return end;
    }
    if (length >= 2 && path[1] == L':') return length >= 3 && IsSeparator(path[2]) ? 3 : 2;
    return length >= 1 && IsSeparator(path[0]) ? 1 : 0;
}

// "." and ".." as the file system reads them, which drops blanks and dots at a name's end.
bool IsDotSegment(const CString& segment) {
    bool dot = false;
    for (int i = 0; i < segment.GetLength(); ++i) {
        if (segment[i] == L'.') {
            dot = true;
        } else if (segment[i] != L' ') {
            return false;
        }
    }
    return dot;
}

bool HasDotSegmentFromValue(const ExpandedText& path) {
    const CString& text = path.Text();
    int start = 0;
    while (start <= text.GetLength()) {
        int end = start;
        while (end < text.GetLength() && !IsSeparator(text[end])) ++end;
        if (path.AnyInserted(start, end) && IsDotSegment(text.Mid(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool IsConfinedPath(const ExpandedText& path) {
    if (HasDotSegmentFromValue(path)) return false;
    if (path.GetLength() > 0 && path.IsInserted(0)) return true;  // the root is the leading value's
    return !path.AnyInserted(0, RootLength(path.Text()));
}

bool ExpandConfinedPath(VarHandler& variables, const CString& pattern, HWND owner, CString* path) {
    path->Empty();
    const ExpandedText expanded = variables.ExpandWithOrigins(pattern, false);
    if (!IsConfinedPath(expanded)) {
        CString message;
        message.Format(DispatchText(owntext::kPathLeavesItsFolder), expanded.Text().GetString());
        ShowMessage(owner, message, kDispatchCaption, MB_OK | MB_ICONWARNING);
        return false;
    }
    *path = expanded.Text();
    return true;
}
