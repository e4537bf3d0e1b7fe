// The fixture of the menu command and script page tests.
#pragma once
#include "setup_support.h"

namespace menuscripttest {

class PageTest : public setuptest::SetupPageTest {};

}  // namespace menuscripttest
