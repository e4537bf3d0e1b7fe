#pragma once

// The REGISTRY script of ORNAVEX.exe.
#define IDR_LAUNCHER 101
