// Ids of the test dialogs (mfc_tests.rc).
#pragma once

#define IDD_TEST_MAIN 100
#define IDC_NAME 101
#define IDC_COUNT 102
#define IDC_ENABLED 103
// The three mode ids must stay consecutive: MapCommandRange sends the whole span from IDC_MODE_A
// to IDC_MODE_C to OnMode, including an id placed in between.
#define IDC_MODE_A 104
#define IDC_MODE_B 105
#define IDC_MODE_C 106
#define IDC_KIND 107
#define IDC_ITEMS 108
#define IDC_ROWS 109
#define IDC_TREE 110
#define IDC_TABS 111
#define IDC_SPIN 112
#define IDC_NOTES 113
#define IDC_NESTED 114
#define IDC_ASK 115
#define IDC_AFTER_GROUP 116

#define IDD_TEST_PAGE 120
#define IDC_PAGE_TEXT 121
#define IDC_PAGE_BUTTON 122

#define IDD_TEST_NESTED 130
#define IDC_NESTED_TEXT 131

#define IDS_TEST_MESSAGE 140
