#include "platform/clock.h"

Clock& Clock::instance()
{
    static SystemClock system;
    return s_installed ? *s_installed : system;
}

Clock* Clock::install(Clock* clock)
{
    Clock* previous = s_installed;
    s_installed = clock;
    return previous;
}
