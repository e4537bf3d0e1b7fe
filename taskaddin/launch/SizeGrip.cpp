// (to be written)
#include "SizeGrip.h"

SizeGrip::~SizeGrip() {
    if (theme_) FreeLibrary(theme_);
}

bool SizeGrip::InitTheme(bool) { return false; }
