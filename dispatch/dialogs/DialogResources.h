// Resource identifiers of the dispatch add-in's dialogs and their controls.
#pragma once

#define IDD_ADMINISTRATE_ACTIONS 201
#define IDD_STATE_CONDITION 226
#define IDD_LOCK_CONDITION 227
#define IDD_ADD_CONDITION 243

// Shared by every dialog.
#define IDC_HELP_BUTTON 57671
#define IDC_SIZE_GRIP 13006
#define IDC_EXPLANATION 352
#define IDC_PATH_LABEL 316
#define IDC_PATH 314

// Administrate actions.
#define IDC_ACTION_LIST 201
#define IDC_EDIT_ACTION 202
#define IDC_LOAD_ACTIONS 203
#define IDC_SAVE_ACTIONS 204
#define IDC_COPY_ACTIONS 205
#define IDC_PASTE_ACTIONS 206
#define IDC_ADD_ACTION 207
#define IDC_INSTALLED_LABEL 208
#define IDC_REMOVE_ACTION 220

// Edit action. Add..., Edit... and Remove share their ids with the administration's buttons.
#define IDD_EDIT_ACTION 202
#define IDC_EDIT_COMMAND 202
#define IDC_ADD_COMMAND 207
#define IDC_ACTIVATION_GROUP 210
#define IDC_MENU_COMMAND 211
#define IDC_DURING_STATE_CHANGE 212
#define IDC_DURING_CHECK_OUT 213
#define IDC_MENU_TEXT 214
#define IDC_STATE_CONDITIONS 215
#define IDC_CHECK_OUT_CONDITIONS 216
#define IDC_COMMAND_LIST 217
#define IDC_COMMANDS_LABEL 218
#define IDC_DURING_ADD 219
#define IDC_REMOVE_COMMAND 220
#define IDC_MOVE_UP 221
#define IDC_MOVE_DOWN 222
#define IDC_VARIABLES 223
#define IDC_ADD_CONDITIONS 224
#define IDC_ACTION_NAME 233
#define IDC_ACTION_NAME_LABEL 329
#define IDC_DESCRIPTION_LABEL 330
#define IDC_DESCRIPTION 331

// Select command.
#define IDD_SELECT_COMMAND 203
#define IDC_COMMAND_TYPE 232
#define IDC_SELECT_COMMAND_PROMPT 376

// State change conditions.
#define IDC_STATE 315
#define IDC_STATE_LABEL 317
#define IDC_STATE_AFTER 411
#define IDC_STATE_BEFORE 412
#define IDC_STATE_TIME_GROUP 413

// Check out change conditions.
#define IDC_LOCK_EVENT 318
#define IDC_LOCK_LABEL 319
#define IDC_LOCK_AFTER 414
#define IDC_LOCK_BEFORE 415
#define IDC_TIME_GROUP 416

// Add conditions.
#define IDC_ADD_PATH 422
#define IDC_ADD_AFTER 423
#define IDC_ADD_BEFORE 424

// The run-time prompts and the wait window.
#define IDD_RUN_EDIT_BOX 222
#define IDD_RUN_COMBO_BOX 223
#define IDD_RUN_WAIT 225
#define IDC_RUN_PROMPT 238
#define IDC_RUN_ANSWER 273
#define IDC_RUN_CHOICES 308
#define IDC_WAIT_MESSAGE 313

// The errors of a set-card-variables run.
#define IDD_DISPLAY_ERRORS 247
#define IDC_ERRORS_TEXT 460
#define IDC_ERRORS_ACTION 462
#define IDC_ERRORS_COMMAND 463
#define IDC_ERRORS_VARIABLE 464
#define IDC_ERRORS_LABEL 465
#define IDC_ERRORS_ACTION_LABEL 466
#define IDC_ERRORS_COMMAND_LABEL 467
#define IDC_ERRORS_VARIABLE_LABEL 468
#define IDC_ERRORS_DETAILS 469
#define IDC_ERRORS_INTRO 470
