// Firing events to the sinks of a connection point.
#pragma once

#include <vector>

#include "ComPtrs.h"
#include "atlconnect.h"

namespace ferncad {

// Calls `id` with `args` (in the order the event declares them) on every sink advised now.
// Sinks are walked by slot, so one may unadvise, or another advise, from inside its handler. A
// sink that fails or has gone away is skipped: events are notifications.
void FireEvent(const CComDynamicUnkArray& sinks, DISPID id, std::vector<_variant_t> args = {});

}  // namespace ferncad
