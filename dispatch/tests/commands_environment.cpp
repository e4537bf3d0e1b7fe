// The command tests run with the vault client installed for the whole program: the texts come
// from the client's string files and the localised run-time dialogs find their second base.
#include "InstalledClientEnvironment.h"

namespace {

testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new InstalledClientEnvironment);

}  // namespace
