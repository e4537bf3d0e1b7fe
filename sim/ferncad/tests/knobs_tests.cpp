// The printers the stand-in knows by default are those of the print system, as the add-in's
// print pages list them (scripts/printers.sh starts the print system for the tests).
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <winspool.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Knobs.h"

namespace {

std::vector<std::wstring> SpoolerPrinters() {
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), needed,
                       &needed, &count))
        return {};
    std::vector<std::wstring> names;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) names.push_back(info[i].pPrinterName);
    return names;
}

TEST(Knobs, ThePrintersAreThePrintSystemsWithTheDefaultFirst) {
    std::vector<std::wstring> spooler = SpoolerPrinters();
    ASSERT_FALSE(spooler.empty()) << "the spooler lists no printer: start the print system with "
                                     "scripts/printers.sh start";
    std::vector<std::wstring> known = ferncad::PrintSystemPrinters();
    ASSERT_FALSE(known.empty());
    wchar_t name[MAX_PATH];
    DWORD size = MAX_PATH;
    ASSERT_TRUE(GetDefaultPrinterW(name, &size));
    EXPECT_EQ(name, known.front());
    std::sort(known.begin(), known.end());
    std::sort(spooler.begin(), spooler.end());
    EXPECT_EQ(spooler, known);
}

}  // namespace
