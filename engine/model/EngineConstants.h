#pragma once

#include <cmath>

// Sizes and values that several parts of the engine must agree on.
namespace pl
{
inline constexpr int maxSteps = 16; // steps of a bank, chops of a source, pads
inline constexpr int minSteps = 4;  // the shortest pattern
inline constexpr int numBanks = 4;
inline constexpr int numDivisions = 7;          // Model::division runs 0..6
inline constexpr int transientDivision = 6;     // cuts chops at transients; the steps stay on 1/16
inline constexpr int padBaseNote = 60;          // MIDI note of pad 0
inline constexpr float filterOpenFrom = 0.995f; // filter positions from here up bypass the low-pass
inline constexpr double captureSeconds = 34.0;  // length of each capture buffer
inline constexpr int guardSamples = 4;          // zeros kept behind audio so interpolation may look past its end
inline constexpr int defaultKeyRoot = 9;        // A
inline constexpr bool defaultKeyMinor = true;
inline constexpr int maxUndoEntries = 60;

// The low-pass cut-off law: 120 Hz x 160^x for a filter position x, held to 0..1 (NaN as
// 0), so from 120 Hz closed to 19.2 kHz open. The renderers and the filter knob's text
// both use it, so the knob shows the frequency that plays.
inline double filterCutoffHz (float position) noexcept
{
    float x = position;
    if (! (x >= 0.0f))
        x = 0.0f; // also catches NaN
    if (x > 1.0f)
        x = 1.0f;
    return 120.0 * std::pow (160.0, (double) x);
}
} // namespace pl
