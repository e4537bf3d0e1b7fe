// What the tests of the shell, check-in and set-card-variables editors share: a command read back
// from the record it writes, and the items of an image combo box.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "Archive.h"
#include "Cmd.h"
#include "File.h"

namespace runeditors {

// The command as an action record reads it back: the type id, then a new command of that type
// reads itself.
inline std::unique_ptr<Cmd> Reread(Cmd& command, Action* owner) {
    CMemFile file;
    {
        CArchive store(&file, CArchive::store);
        command.Serialize(store);
        store.Close();
    }
    file.SeekToBegin();
    CArchive load(&file, CArchive::load);
    unsigned type = 0;
    load >> type;
    std::unique_ptr<Cmd> reread = Cmd::Create(type, owner);
    if (reread) reread->Serialize(load);
    return reread;
}

struct ImageComboItem {
    std::wstring text;
    LPARAM data = 0;
    int image = -1;
    bool operator==(const ImageComboItem&) const = default;
};

inline std::vector<ImageComboItem> ImageComboItems(HWND dialog, int id) {
    const HWND combo = GetDlgItem(dialog, id);
    std::vector<ImageComboItem> items;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        wchar_t text[2048] = {};
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT | CBEIF_LPARAM | CBEIF_IMAGE;
        item.iItem = index;
        item.pszText = text;
        item.cchTextMax = ARRAYSIZE(text);
        SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        items.push_back({item.pszText ? item.pszText : L"", item.lParam, item.iImage});
    }
    return items;
}

}  // namespace runeditors
