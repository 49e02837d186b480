#include "platform/clock.h"

namespace {
Clock* g_clock = nullptr;
}

Clock& Clock::instance()
{
    static SystemClock system;
    return g_clock ? *g_clock : system;
}

Clock* Clock::install(Clock* clock)
{
    Clock* previous = g_clock;
    g_clock = clock;
    return previous;
}
