// The controls of the details page of a task instance (template IDD_TASK_DETAILS).
#pragma once

#define IDC_DETAILS_LIST 391
