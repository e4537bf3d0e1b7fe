// The paper sizes of print tasks, and the names of the task values that give the printer of each
// paper size. The names are shown as they stand: they are not localised.
#pragma once
#include <string>

using PaperSizeId = int;

struct PaperSize {
    PaperSizeId id;
    const wchar_t* name;
};

// Ids -1 ("Default") to 12 ("User Defined"), in that order.
extern const PaperSize PaperSizeTable[14];

// "__printer_papsize_<name>" for the sizes that have a printer of their own; empty for
// "AVertical", "A4Vertical", "User Defined" and every id outside the table.
std::wstring GetPaperSizeKey(PaperSizeId id);
