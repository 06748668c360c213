// This test program writes with std::cout too: route it into the channel
// before the tests start.
#include "stub/ui/kdebug.h"

#include <iostream>

namespace {
const bool g_coutRouted = (RouteStdCoutToChannel(), true);
} // namespace
