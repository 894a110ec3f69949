/*
 * Fills a ChopView's starts and lengths for all maxSteps chops by one of two rules: evenly spaced
 * grid steps, or detected transient starts. layOutLiveLoop picks the transient rule when starts
 * are given and the grid otherwise, while the two fallback functions place a chop that has no
 * onset.
 */
#include "capture/ChopLayout.h"

#include <algorithm>
#include <cmath>

namespace chops
{
void layOutGrid (ChopView& view, int origin, double stepLength, double wrapSpan) noexcept
{
    for (int k = 0; k < pl::maxSteps; ++k)
    {
        // With stepLength 1000 and wrapSpan 5000, chop 7 sits at 7000, which wraps to 2000.
        double position = k * stepLength;
        if (wrapSpan > 0.0)
            position = std::fmod (position, wrapSpan);
        view.starts[k] = origin + (int) position;
        view.lengths[k] = std::max (64, (int) stepLength);
    }
}

void layOutTransients (ChopView& view, const int (&starts)[pl::maxSteps], int followedBy, int end,
                       int maxLength) noexcept
{
    for (int g = 0; g < pl::maxSteps; ++g)
    {
        const int next = g + 1 < followedBy ? starts[g + 1] : end;
        view.starts[g] = starts[g];
        // The 256 floor is applied last, so a gap of 100 samples to the next start still yields
        // 256.
        view.lengths[g] = std::max (256, std::min (maxLength, next - starts[g]));
    }
}

int fileFallbackStart (int chop, double stepLength, int total) noexcept
{
    return (int) std::fmod (chop * stepLength, (double) total);
}

int liveFallbackStart (int chop, double stepLength, int total) noexcept
{
    // With step 1000 and total 3000, chop 5 is held at 2999, where the file rule would wrap it to
    // 2000.
    return std::min ((int) (chop * stepLength), total - 1);
}

void layOutLiveLoop (ChopView& view, const int (*transientStarts)[pl::maxSteps], double stepSamples, int numSteps,
                     int length) noexcept
{
    if (transientStarts != nullptr)
        layOutTransients (view, *transientStarts, numSteps, length);
    else
        layOutGrid (view, 0, stepSamples);
}
} // namespace chops
