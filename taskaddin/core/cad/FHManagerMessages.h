// The numbers that the CAD application controller's parts share: its messages (looked up with
// TaskText) and the CAD application's preferences that it sets.
#pragma once
#include <windows.h>

inline constexpr UINT kMsgNotInstalled = 8;         // "FERNHOLD %d is not installed."
inline constexpr UINT kMsgEventsFailed = 9;         // "Failed to attach event handlers to FERNHOLD."
inline constexpr UINT kMsgStartFailed = 10;         // "Failed to start FERNHOLD %d."
inline constexpr UINT kMsgCloseFailed = 11;         // "Failed to close FERNHOLD application."
inline constexpr UINT kMsgHideFailed = 93;          // "Failed to set FERNHOLD main window as invisible."
inline constexpr UINT kMsgRevisionFailed = 94;      // "Failed to get FERNHOLD revision number."
inline constexpr UINT kMsgAllConfigurations = 169;  // a label
inline constexpr UINT kMsgAllSheets = 170;          // a label

// The CAD application's user preferences: the two switches and the number set at every start,
// and the numbered setting that the hiding turns off and the close turns back on.
inline constexpr long kPreferenceStartSwitch1 = 290;
inline constexpr long kPreferenceStartSwitch2 = 291;
inline constexpr long kPreferenceStartNumber = 253;
inline constexpr long kPreferenceSetting30 = 30;
