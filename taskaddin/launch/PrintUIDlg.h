// The print launch dialog: the user's printer, paper, orientation, scale, copies and version of
// references, and the files ticked in the vault client's file-reference tree.
// (to be written)
#pragma once
#include <windows.h>

#include "vdx.h"

// Runs the dialog over the command's items (show false: applies the stored defaults without
// showing it). True when it ended with OK: the item array then holds the ticked files and the
// task instance the user's choices.
bool ShowPrintDialog(IVdxVault5* vault, VdxCmd* cmd, SAFEARRAY** items, bool show);
