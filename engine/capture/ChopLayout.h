#pragma once

#include "capture/ChopView.h"

#include <climits>

// Where the sixteen chops of a source start and how long they are. The loaded file, the
// live loop and the analysis of a live loop all lay their chops out through these two
// rules; what differs between them by design is named at each call.
namespace chops
{
// Grid: chop k starts k step lengths after origin and lasts one step (at least 64
// samples). With a wrap span, positions past the span wrap round within it (a file
// shorter than sixteen steps); without one (0) they run on past the audio.
// [any] no allocation
void layOutGrid (ChopView& view, int origin, double stepLength, double wrapSpan = 0.0) noexcept;

// Transients: chop g starts at starts[g] and lasts until the next start (for the first
// `followedBy` - 1 chops) or until end (for the others), held to at most maxLength and
// at least 256 samples (the minimum wins). [any] no allocation
void layOutTransients (ChopView& view, const int (&starts)[pl::maxSteps], int followedBy, int end,
                       int maxLength = INT_MAX) noexcept;

// The grid position a transient chop takes when fewer onsets than chops were found.
// A file wraps it round within the audio; a live loop holds it at the last sample.
int fileFallbackStart (int chop, double stepLength, int total) noexcept;
int liveFallbackStart (int chop, double stepLength, int total) noexcept;

// The chops of a captured loop of `length` samples whose steps were stepSamples long:
// on the grid from the loop start, or at the transient starts when given (each chop then
// lasts until the next of the pattern's numSteps starts). [any] no allocation
void layOutLiveLoop (ChopView& view, const int (*transientStarts)[pl::maxSteps], double stepSamples, int numSteps,
                     int length) noexcept;
} // namespace chops
