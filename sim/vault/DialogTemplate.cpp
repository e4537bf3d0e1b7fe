/*
 * Builds a dialog template in memory as one run of 16-bit words. The constructor writes the
 * header, caption and font; each Add then appends one control and raises the count in the header.
 * Controls therefore stand in the order they were added.
 */
#include "DialogTemplate.h"

#include <cstring>

namespace standin {

namespace {

template <class T>
void Append(std::vector<WORD>& words, const T& value) {
    static_assert(sizeof(T) % sizeof(WORD) == 0);
    const std::size_t at = words.size();
    words.resize(at + sizeof(T) / sizeof(WORD));
    std::memcpy(words.data() + at, &value, sizeof(T));
}

}  // namespace

DialogTemplate::DialogTemplate(const std::wstring& caption, DWORD style, DWORD exStyle, short cx, short cy) {
    DLGTEMPLATE dialog{};
    // DS_SETFONT announces the point size and typeface written below; without it they would be
    // read as the first control.
    dialog.style = style | DS_SETFONT;
    dialog.dwExtendedStyle = exStyle;
    dialog.cx = cx;
    dialog.cy = cy;
    Append(words_, dialog);
    // An index, not a pointer, because words_ moves as it grows. The count lies at byte 8, so this
    // is 4.
    countAt_ = offsetof(DLGTEMPLATE, cdit) / sizeof(WORD);
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the standard dialog class
    AddText(caption);
    words_.push_back(8);  // point size
    AddText(L"MS Shell Dlg");
}

void DialogTemplate::Add(Class control, const std::wstring& text, WORD id, short x, short y, short cx,
                         short cy, DWORD style) {
    // 0xFFFF marks a predefined class given by number; the other overload writes a null-terminated
    // name instead.
    AddItem({0xFFFF, static_cast<WORD>(control)}, text, id, x, y, cx, cy, style);
}

void DialogTemplate::Add(const std::wstring& className, const std::wstring& text, WORD id, short x, short y,
                         short cx, short cy, DWORD style) {
    std::vector<WORD> classWords(className.begin(), className.end());
    classWords.push_back(0);
    AddItem(classWords, text, id, x, y, cx, cy, style);
}

void DialogTemplate::AddItem(const std::vector<WORD>& classWords, const std::wstring& text, WORD id, short x,
                             short y, short cx, short cy, DWORD style) {
    AlignToDword();
    DLGITEMTEMPLATE item{};
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = id;
    Append(words_, item);
    words_.insert(words_.end(), classWords.begin(), classWords.end());
    AddText(text);
    words_.push_back(0);  // no creation data
    ++words_[countAt_];
}

void DialogTemplate::AddText(const std::wstring& text) {
    words_.insert(words_.end(), text.begin(), text.end());
    words_.push_back(0);
}

void DialogTemplate::AlignToDword() {
    // Each control must start on a 4-byte boundary, an even word index. The caption "Hey" ends the
    // header at 29 words, so one zero makes it 30.
    if (words_.size() % 2 != 0) words_.push_back(0);
}

}  // namespace standin
