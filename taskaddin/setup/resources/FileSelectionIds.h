// The controls of the file selection dialog (template IDD_FILE_SELECTION).
#pragma once

#define IDC_SELECTION_LIST 209
#define IDC_SELECTION_LABEL 210
#define IDC_SELECTION_ADD_FILES 213
#define IDC_SELECTION_ADD_FOLDER 214
#define IDC_SELECTION_REMOVE 215
#define IDC_SELECTION_HELP 57671
