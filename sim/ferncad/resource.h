#pragma once

// REGISTRY scripts of FERNCAD.EXE.
#define IDR_CLASSES 101
#define IDR_INSTALL 102
