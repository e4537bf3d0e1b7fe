// The dialog templates of the task setup pages, the conversion option dialogs, the launch
// dialogs and the details page. The control
// ids of each template are in the ids header of its .rc file.
#pragma once

#define IDD_SCRIPT_PAGE 103
#define IDD_FILE_SELECTION 104
#define IDD_CONVERSION_SETTINGS 105
#define IDD_FILE_CARD 106
#define IDD_OUTPUT_FILE_DETAILS 107
#define IDD_CONFS_TEMPLATE 108
#define IDD_SHEETS_TEMPLATE 109
#define IDD_CONVOP_PDF 110
#define IDD_CONVOP_VISTRAL 111
#define IDD_CONVOP_VRML 112
#define IDD_CONVOP_ACIS 113
#define IDD_CONVOP_PARASOLID 114
#define IDD_CONVOP_IGES 115
#define IDD_CONVOP_STL 116
#define IDD_CONVOP_TIFPSD 117
#define IDD_ADVANCED_CONVOP 118
#define IDD_TASK_DETAILS 119
#define IDD_CONVOP_STEP 120
#define IDD_PRINTER_PAGE 202
#define IDD_PAPER_SIZE_PAGE 203
#define IDD_MARGINS_PAGE 204
#define IDD_FILES_PAGE 205
#define IDD_SCRIPT_DIALOG 206
#define IDD_PRINT_LAUNCH 207
#define IDD_PRINT_LAUNCH_MARGINS 208
#define IDD_MENU_COMMAND 212
#define IDD_ASM_TEMPLATE 215
#define IDD_PART_TEMPLATE 216
#define IDD_CONVOP_DWG_DXF 479
