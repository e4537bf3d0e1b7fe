#include <gtest/gtest.h>
#include "ScriptPageDlg.h"
#include "MenuScriptIds.h"
#include "SetupResources.h"
#include "UserActions.h"
#include "setup_support.h"
namespace {
TEST(Explore, RichEditNewlines) {}
}
