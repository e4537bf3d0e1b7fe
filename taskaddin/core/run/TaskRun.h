// The run of a task (hook 43): the selected files are fetched, the CAD application is started
// and runs the task's macro once per file while the document sinks record the outputs, then the
// outputs go into the vault and the task instance gets its final status.
//
// Order of one run: start-up add-ins off -> files listed and fetched -> error log checked out ->
// STL settings written -> application started -> one macro per file, with health checks ->
// application stopped -> outputs added, carded, referenced and checked in -> lists written ->
// error log checked in -> STL settings restored (earlier when the file loop ends) -> start-up
// add-ins restored -> final status.
#pragma once
#include <windows.h>

#include "FHManager.h"

// Every wait of a run, with the add-in's own values as defaults; tests shorten them.
struct TaskRunTiming {
    DWORD suspendPollMs = 5000;  // status reads while the task is suspended
    FHManagerTiming controller;
};

namespace taskrun_testing {
// The timing that add-in objects created from now on use.
void SetTiming(const TaskRunTiming& timing);
}  // namespace taskrun_testing

// The timing for a new add-in object.
const TaskRunTiming& CurrentTaskRunTiming();
