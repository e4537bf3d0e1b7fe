// The client's own dialogs (the folder browser, the task setup dialog) are built in memory, as
// there is no resource module of the client to load them from. A DialogTemplate collects the
// dialog and its controls in dialog units, with the client's font, and hands out the words that
// DialogBoxIndirectParam takes.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace standin {

class DialogTemplate {
  public:
    // The predefined control classes, by their atoms.
    enum class Class : WORD { Button = 0x0080, Edit = 0x0081, Static = 0x0082, ListBox = 0x0083 };

    // A top-level dialog of cx by cy dialog units, in "MS Shell Dlg" 8.
    DialogTemplate(const std::wstring& caption, DWORD style, DWORD exStyle, short cx, short cy);

    // Every control is a visible child; `style` adds to that.
    void Add(Class control, const std::wstring& text, WORD id, short x, short y, short cx, short cy,
             DWORD style);
    // A control of a registered class (a common control) by its class name.
    void Add(const std::wstring& className, const std::wstring& text, WORD id, short x, short y, short cx,
             short cy, DWORD style);

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

  private:
    void AddItem(const std::vector<WORD>& classWords, const std::wstring& text, WORD id, short x, short y,
                 short cx, short cy, DWORD style);
    void AddText(const std::wstring& text);
    void AlignToDword();

    // WORDs keep the 2-byte alignment of every field; items start on a DWORD, which the vector's
    // storage (from new) is aligned to.
    std::vector<WORD> words_;
    std::size_t countAt_ = 0;  // where the header keeps the number of items
};

}  // namespace standin
