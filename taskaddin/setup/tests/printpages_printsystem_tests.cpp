// The printers and paper sizes the printer page and the paper size page show, against what the
// print system's drivers say through the spooler (scripts/printers.sh starts CUPS for the tests).
#include <windows.h>
// After windows.h, which it needs.
#include <winspool.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PaperSizeDlg.h"
#include "PrinterDlg.h"
#include "PrinterPaperIds.h"
#include "SetupResources.h"
#include "UserActions.h"
#include "setup_support.h"

namespace setuptest {
namespace {

// Asks the spooler directly, so the page's list is compared with an independent source. An
// enumeration that fails gives an empty list, which the fixture's SetUp reports.
std::vector<std::wstring> SpoolerPrinters() {
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    // The first call has no buffer and is made only for the size it returns in needed; its failure
    // is expected.
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!EnumPrintersW(flags, nullptr, 2, buffer.data(), needed, &needed, &count)) return {};
    std::vector<std::wstring> names;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    // pPrinterName points into the buffer, so each name is copied while the buffer is still alive.
    for (DWORD i = 0; i < count; ++i) names.push_back(info[i].pPrinterName);
    return names;
}

// The driver's paper sizes in tenths of a millimetre, short side first.
std::vector<POINT> PaperSizes(const std::wstring& printer) {
    // Without an output buffer the call returns the number of entries, or -1 on failure, which the
    // next line treats like no sizes.
    const int count = DeviceCapabilitiesW(printer.c_str(), nullptr, DC_PAPERSIZE, nullptr, nullptr);
    if (count <= 0) return {};
    std::vector<POINT> sizes(count);
    // For DC_PAPERSIZE the output is an array of POINT, although the parameter is declared as a
    // character pointer; hence the cast.
    DeviceCapabilitiesW(printer.c_str(), nullptr, DC_PAPERSIZE, reinterpret_cast<wchar_t*>(sizes.data()),
                        nullptr);
    // Turns landscape entries upright so that one comparison is enough: 4200 by 2970 becomes 2970
    // by 4200.
    for (POINT& size : sizes)
        if (size.x > size.y) std::swap(size.x, size.y);
    return sizes;
}

std::vector<std::wstring> PaperNames(const std::wstring& printer) {
    const int count = DeviceCapabilitiesW(printer.c_str(), nullptr, DC_PAPERNAMES, nullptr, nullptr);
    if (count <= 0) return {};
    // The driver writes each name into a fixed slot of 64 characters.
    std::vector<wchar_t> names(static_cast<size_t>(count) * 64);
    DeviceCapabilitiesW(printer.c_str(), nullptr, DC_PAPERNAMES, names.data(), nullptr);
    std::vector<std::wstring> result;
    // A name that fills its slot has no terminator, so the length is capped at 64 to keep it from
    // running into the next one.
    for (int i = 0; i < count; ++i) result.emplace_back(&names[i * 64], wcsnlen(&names[i * 64], 64));
    return result;
}

// Fixture for tests that need a running print system. It reads the spooler's printers before each
// test, and a list that is empty fails the test in SetUp, before its body runs.
class PrintSystemTest : public SetupPageTest {
  protected:
    void SetUp() override {
        SetupPageTest::SetUp();
        printers = SpoolerPrinters();
        ASSERT_FALSE(printers.empty())
            << "the spooler lists no printer: start the print system with scripts/printers.sh start";
    }
    std::vector<std::wstring> printers;
};

TEST_F(PrintSystemTest, ThePrinterPageOffersThePrintSystemsPrinters) {
    CPrinterDlg page;
    ASSERT_TRUE(page.Create(IDD_PRINTER_PAGE, Host()));
    std::vector<std::wstring> expected = printers;
    // The combo box has to list the printers in this order, compared without regard to case; the
    // vectors are compared element by element, so order counts as well as content.
    std::sort(expected.begin(), expected.end(), [](const std::wstring& a, const std::wstring& b) {
        return lstrcmpiW(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(expected, mfctest::ComboItems(page.m_hWnd, IDC_PRINTER_NAME));
    // The two queues of scripts/printers.sh, each with the paper sizes of its own driver.
    for (const wchar_t* queue : {L"PDF", L"Plotter"})
        EXPECT_NE(printers.end(), std::find(printers.begin(), printers.end(), queue)) << Narrow(queue);
    // If both queues shared one driver, the paper size test could not show that sizes are looked
    // up per printer.
    EXPECT_NE(PaperNames(L"PDF"), PaperNames(L"Plotter"));
}

// Every paper size the pages offer is one that a printer of the print system can print on.
TEST_F(PrintSystemTest, EveryPaperSizeOfThePagesIsOneOfAPrintersDriver) {
    struct Size {
        const wchar_t* name;
        // Short side first, as PaperSizes returns them. A is 8.5 by 11 inches, and at 254 tenths
        // of a millimetre to the inch that is 2159 by 2794.
        POINT tenthsOfMm;
    };
    const Size sizes[] = {
        {L"A", {2159, 2794}},  {L"B", {2794, 4318}},   {L"C", {4318, 5588}},  {L"D", {5588, 8636}},
        {L"E", {8636, 11176}}, {L"A0", {8410, 11890}}, {L"A1", {5940, 8410}}, {L"A2", {4200, 5940}},
        {L"A3", {2970, 4200}}, {L"A4", {2100, 2970}},
    };
    CPrinterDlg printerPage;
    ASSERT_TRUE(printerPage.Create(IDD_PRINTER_PAGE, Host()));
    CPaperSizeDlg paperPage;
    ASSERT_TRUE(paperPage.Create(IDD_PAPER_SIZE_PAGE, Host()));
    std::vector<std::wstring> rowNames;
    for (const auto& row : mfctest::ListViewRows(printerPage.m_hWnd, IDC_PRINTER_PAPERS))
        rowNames.push_back(row[0]);
    const std::vector<std::wstring> comboNames = mfctest::ComboItems(paperPage.m_hWnd, IDC_PAPERSIZE_SIZE);
    rowNames.pop_back();  // "Default" is whichever the printer has
    // Both pages must offer the same sizes in the same order.
    EXPECT_EQ(comboNames, rowNames);
    // Stops the test on a mismatch, because the loop below indexes sizes with positions from
    // comboNames.
    ASSERT_EQ(std::size(sizes), comboNames.size());

    for (size_t i = 0; i < comboNames.size(); ++i) {
        EXPECT_EQ(sizes[i].name, comboNames[i]);
        // Collects the printers that have this size. Each side may be off by up to 10, which is 1
        // mm, to allow for drivers that round: for A4's short side of 2100, 2090 to 2110 passes.
        // The break leaves the printer's sizes after the first match, so a printer is entered once
        // per paper.
        std::vector<std::wstring> offering;
        for (const std::wstring& printer : printers)
            for (const POINT& size : PaperSizes(printer))
                if (std::abs(size.x - sizes[i].tenthsOfMm.x) <= 10 &&
                    std::abs(size.y - sizes[i].tenthsOfMm.y) <= 10) {
                    offering.push_back(printer);
                    break;
                }
        EXPECT_FALSE(offering.empty()) << "no printer's driver has paper " << Narrow(comboNames[i]);
    }
}

}  // namespace
}  // namespace setuptest
