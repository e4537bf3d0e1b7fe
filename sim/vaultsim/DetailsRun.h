// The client's details view of a task after its run, for a person (--details): the task
// add-in's details page in the client's details view over the client's window (TaskDetailsView.h
// of the vault stand-in), open until the person closes it. Then what the page listed as it
// opened is printed, one line a row:
//     Details: Converted Files
//       Source File | Configuration | Version | Found in | Output File
//       Bracket.fhdprt | Default | 2/2 | C:\...\Vault\Parts | C:\...\Vault\Converted\Bracket.pdf
#pragma once
#include <windows.h>

#include "AddIn.h"
#include "WatchedTaskInstance.h"
#include "vdx.h"

namespace vaultsim {

// kSucceeded once the person closed the view; kHookFailed when hook 42 failed or gave no page.
int ShowDetailsForPerson(const Client& client, IVdxAddIn5* addIn, IVdxTaskInstance* task, HWND owner,
                         const LinePrinter& print);

}  // namespace vaultsim
