/*
 * Holds the list of paper sizes and builds the task value name that belongs to an id.
 */
#include "PaperSizeTable.h"

const PaperSize PaperSizeTable[14] = {
    {-1, L"Default"}, {0, L"A"},   {1, L"AVertical"}, {2, L"B"},   {3, L"C"},
    {4, L"D"},        {5, L"E"},   {6, L"A0"},        {7, L"A1"},  {8, L"A2"},
    {9, L"A3"},       {10, L"A4"}, {11, L"A4Vertical"}, {12, L"User Defined"},
};

std::wstring GetPaperSizeKey(PaperSizeId id) {
    static const wchar_t* const kKeys[] = {L"DEF", L"A",  L"",   L"B",  L"C",  L"D", L"E",
                                           L"A0",  L"A1", L"A2", L"A3", L"A4", L"",  L""};
    // Keys sit one place above their id: -1 reads index 0, "DEF", and 10 reads index 11, "A4".
    if (id < -1 || id > 12 || !*kKeys[id + 1]) return {};
    return std::wstring(L"__printer_papsize_") + kKeys[id + 1];
}
