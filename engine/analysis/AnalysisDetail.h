#pragma once

#include <cmath>
#include <limits>

// Small helpers shared by the analysis routines.
namespace analysis_detail
{
// Truncates towards zero like int(v), but stays defined for NaN and huge values.
inline int truncToInt (double v) noexcept
{
    if (! (v == v))
        return 0;
    if (v >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return (int) v;
}

inline bool isUsableRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0;
}

// True for the semitones of the major or natural minor scale counted from the tonic.
inline bool isScaleDegree (long long semitone, bool minor) noexcept
{
    static constexpr bool majorDegrees[12] = { true,  false, true,  false, true,  true,
                                               false, true,  false, true,  false, true };
    static constexpr bool minorDegrees[12] = { true,  false, true, true,  false, true,
                                               false, true,  true, false, true,  false };
    const auto pc = (int) (((semitone % 12) + 12) % 12);
    return minor ? minorDegrees[pc] : majorDegrees[pc];
}
} // namespace analysis_detail
