#pragma once

#include <functional>

// Asked between units of work (an FFT frame, a pitch frame, a chunk of samples) by the
// longer analysis and copying routines; once it answers true they return at once, and what they return is to
// be thrown away. An empty one never stops.
using StopRequest = std::function<bool()>;
inline bool stopRequested (const StopRequest& stop)
{
    return stop && stop();
}
