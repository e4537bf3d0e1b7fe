/*
 * Opens the client's details view of a task over the owner window and, once it is closed, prints
 * what the add-in's page had listed. The view's Run hands back a record, which is checked from the
 * outermost failure inwards before its list is printed.
 */
#include "DetailsRun.h"

#include <string>

#include "Output.h"
#include "TaskDetailsView.h"
#include "VaultSim.h"

namespace vaultsim {

namespace {

std::wstring Joined(const std::vector<std::wstring>& texts) {
    std::wstring line;
    for (const std::wstring& text : texts) line += (line.empty() ? L"" : L" | ") + text;
    return line;
}

// The headings and the cells go through the same Joined, so a printed row lines up with the
// headings by its separators.
void PrintListed(const std::wstring& title, const standin::ListedFiles& listed, const LinePrinter& print) {
    print(L"Details: " + title);
    std::vector<std::wstring> headings;
    for (const auto& column : listed.columns) headings.push_back(column.heading);
    print(L"  " + Joined(headings));
    for (const auto& row : listed.rows) {
        std::vector<std::wstring> cells;
        for (const auto& cell : row) cells.push_back(cell.text);
        print(L"  " + Joined(cells));
    }
}

}  // namespace

int ShowDetailsForPerson(const Client& client, IVdxAddIn5* addIn, IVdxTaskInstance* task, HWND owner,
                         const LinePrinter& print) {
    standin::TaskDetailsView view(client.standIn, addIn, task);
    print(L"Details view open: close it to go on");
    const standin::TaskDetailsRecord& record = view.Run(owner);
    if (FAILED(record.opened))
        return Fail(kHookFailed, L"the details view did not open: %ls", HresultText(record.opened).c_str());
    if (FAILED(record.result))
        return Fail(kHookFailed, L"hook %ld failed: %ls", standin::kHookTaskDetails,
                    HresultText(record.result).c_str());
    // A hook that succeeded may still have given no page; a closedWith of 0 tells that, so it is
    // looked at only after both results.
    if (record.closedWith == 0) return Fail(kHookFailed, L"hook %ld gave no page", standin::kHookTaskDetails);
    // A page without a list prints nothing and still counts as success.
    if (record.listed) PrintListed(record.title.value_or(L"(no title)"), *record.listed, print);
    return kSucceeded;
}

}  // namespace vaultsim
