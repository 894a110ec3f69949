// How the pad voices sound: each active voice's segment read from the source, enveloped,
// filtered and summed into the wet buffers. Audio thread, no allocation.
#include "render/PadVoicePool.h"

#include <cstring>

// The voices are rendered chunk by chunk, each voice's chunk added into a mix of the
// chunk, which goes into the wet buffers once all voices are in: the same sums, in the
// same order, as adding each voice straight into them. Most chunks of a voice lie wholly
// inside one pass through its segment, away from the fades, inside the source and with
// the voice neither ending nor releasing: such a chunk reads at a steady speed with no
// test per sample. The others go sample by sample through every rule.
namespace
{
constexpr int chunkSize = 64;

// The left and right channels side by side: they are read at the same place and their
// filters share the coefficients, so one set of vector operations serves both, each lane
// exactly as the float arithmetic would be. (Vector types of GCC and Clang, the compilers
// this builds with; each operation stands for the same one on every lane.)
using ChannelPair = float __attribute__ ((vector_size (8)));

// Two voices' pairs side by side (left and right of one voice, then of the other), and
// what goes with them: two read positions, their sample indices.
using VoicePair = float __attribute__ ((vector_size (16)));
using PositionPair = double __attribute__ ((vector_size (16)));
using IndexPair = int __attribute__ ((vector_size (8)));

// The samples at k and k + 1 of a channel.
inline ChannelPair samplePair (const float* channel, int k) noexcept
{
    ChannelPair pair;
    std::memcpy (&pair, channel + k, sizeof (pair));
    return pair;
}

// The next offset in a repeating segment of span samples: one sample on, wrapping at the
// end. It stays exactly position mod span for any span of 2 samples or more (a segment is
// never shorter): off + 1 is exact while it stays below span, being a remainder itself,
// and at the wrap off lies within [span - 1, span), so off - span is exact too.
inline double nextOffset (double off, double span) noexcept
{
    const double next = off + 1.0;
    return next < span ? next : (off - span) + 1.0;
}

// What holds for one voice through one call.
struct VoiceFrame
{
    const float* left = nullptr;
    const float* right = nullptr;
    double readStart = 0.0, velocity = 1.0; // read position = readStart + read offset x velocity
    double readableEnd = 0.0;
    // In output samples: the whole chop as the voice plays it, one segment (a repeat, or
    // the whole of a tape stop), where a one-shot or gate voice ends, and the fade-out,
    // from fadeOutFrom to fadeOutEnd (the end of the segment, or of a tape stop's chop).
    double outLen = 16.0, segLen = 16.0, endLen = 16.0, fadeOutEnd = 16.0, fadeOutFrom = 0.0;
    double fade = 8.0;
    bool loop = false, tapeStop = false, filtered = false;
    float decay = 1.0f; // release factor per sample, 1 while not releasing
    ChannelPair gain {}, pan {};
    shaping::LowPass::Coefficients coefficients {};

    bool readable (double position) const noexcept { return position >= 0.0 && position < readableEnd; }

    // The source at a read position, linearly interpolated, times amp; both channels.
    ChannelPair readAt (double position, float amp) const noexcept
    {
        const auto k = (int) position;
        const auto frac = (float) (position - k);
        const ChannelPair at = { left[k], right[k] };
        const ChannelPair next = { left[k + 1], right[k + 1] };
        return (at + (next - at) * frac) * amp;
    }
};

VoiceFrame frameOf (const PadVoice& v, const ChopView& src, const float* left, const float* right, float fade) noexcept
{
    const auto& pad = v.pad;
    const int chop = juce::jlimit (0, pl::maxSteps - 1, v.chop);
    const double chopLen = src.lengths[chop];
    const int stutter = juce::jlimit (1, 8, (int) pad.stutter);

    VoiceFrame f;
    f.left = left;
    f.right = right;
    f.readableEnd = (double) src.length - 2.0;
    f.outLen = juce::jmax (chopLen / v.rate, 16.0);
    f.segLen = pad.tapeStop ? f.outLen : f.outLen / stutter;
    f.endLen = pad.gate ? f.outLen * 0.5 : f.outLen;
    f.fadeOutEnd = pad.tapeStop ? f.outLen : f.segLen;
    f.fade = fade;
    f.fadeOutFrom = f.fadeOutEnd - f.fade;
    const double chopStart = src.starts[chop];
    f.readStart = pad.reverse ? chopStart + chopLen - 1.0 : chopStart;
    f.velocity = pad.reverse ? -v.rate : v.rate;
    f.loop = v.playMode == PadMode::loop;
    f.tapeStop = pad.tapeStop;
    f.filtered = pad.filter < pl::filterOpenFrom;
    f.decay = v.releaseStep > 0.0f ? 1.0f - v.releaseStep : 1.0f;
    f.gain = ChannelPair { v.gain, v.gain };
    f.pan = ChannelPair { v.panLeft, v.panRight };
    f.coefficients = v.filterLeft.coefficients();
    return f;
}

// Where a voice stands: samples played, the offset in its segment, the release level and
// the filter states, left and right side by side.
struct VoiceState
{
    double position = 0.0, offset = 0.0;
    float level = 1.0f;
    ChannelPair s1 {}, s2 {};

    VoiceState() = default;
    explicit VoiceState (const PadVoice& v) noexcept
        : position (v.position), offset (v.offset),
          level (v.level), s1 { v.filterLeft.s1, v.filterRight.s1 }, s2 { v.filterLeft.s2, v.filterRight.s2 }
    {
    }

    void storeInto (PadVoice& v) const noexcept
    {
        v.position = position;
        v.offset = offset;
        v.level = level;
        v.filterLeft.s1 = s1[0];
        v.filterRight.s1 = s1[1];
        v.filterLeft.s2 = s2[0];
        v.filterRight.s2 = s2[1];
    }

    // The filter (which also runs on silent samples), gain and pan of one sample.
    template <bool filtered>
    ChannelPair shape (const VoiceFrame& f, ChannelPair x) noexcept
    {
        if (filtered)
            x = shaping::LowPass::advance (x, s1, s2, f.coefficients);
        return x * f.gain * f.pan;
    }
};

// A chunk of n samples from s that needs no test per sample.
bool isSteady (const VoiceFrame& f, const VoiceState& s, int n) noexcept
{
    const double last = s.offset + (n - 1);
    return ! f.tapeStop && f.decay == 1.0f && (f.loop || s.position + (n - 1) < f.endLen) && last < f.segLen
           && s.offset >= f.fade && last <= f.fadeOutFrom && f.readable (f.readStart + s.offset * f.velocity)
           && f.readable (f.readStart + last * f.velocity);
}

// A steady chunk: the offset runs on by one per sample without a wrap (each value exact,
// as the remainder it stands for), the envelope is 1.
template <bool filtered>
void renderSteady (const VoiceFrame& f, VoiceState& s, int n, ChannelPair* mix) noexcept
{
    const double first = s.offset;
    for (int j = 0; j < n; ++j)
        mix[j] += s.shape<filtered> (f, f.readAt (f.readStart + (first + j) * f.velocity, s.level));
    s.position += n;
    s.offset = nextOffset (first + (n - 1), f.segLen);
}

// Any chunk, sample by sample; returns the samples rendered before the voice ends (n if
// it does not). One-shot and gate voices end at endLen, a releasing voice once its level
// has died away; a one-shot or gate tape stop runs through its segment once.
template <bool filtered>
int renderEach (const VoiceFrame& f, VoiceState& s, int n, ChannelPair* mix) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        if (! f.loop && s.position >= f.endLen)
            return j;
        // Samples into the segment (a one-shot or gate tape stop: into the voice).
        const double inSegment = (f.tapeStop && ! f.loop) ? s.position : s.offset;
        // A tape stop reads ever more slowly through its segment.
        const double readOffset = f.tapeStop ? inSegment - inSegment * inSegment / (2.0 * f.outLen) : inSegment;

        float env = inSegment < f.fade ? (float) (inSegment / f.fade) : 1.0f;
        if (inSegment > f.fadeOutFrom)
            env = juce::jmin (env, juce::jmax (0.0f, (float) ((f.fadeOutEnd - inSegment) / f.fade)));

        if (f.decay != 1.0f)
        {
            s.level *= f.decay;
            if (s.level < 0.0001f)
                return j;
        }

        // Backwards from the chop's last sample in reverse (velocity < 0).
        const double readPosition = f.readStart + readOffset * f.velocity;
        mix[j] +=
            s.shape<filtered> (f, f.readable (readPosition) ? f.readAt (readPosition, s.level * env) : ChannelPair {});
        s.position += 1.0;
        s.offset = nextOffset (s.offset, f.segLen);
    }
    return n;
}

// Two steady chunks of two voices at once, added into mix in voice order: their reads,
// filters and gains run side by side in one set of vector operations, so the processor
// waits on one filter chain where it would on two.
template <bool filteredA, bool filteredB>
void renderSteadyPair (const VoiceFrame& frameA, VoiceState& stateA, const VoiceFrame& frameB, VoiceState& stateB,
                       int n, ChannelPair* mix) noexcept
{
    const PositionPair first = { stateA.offset, stateB.offset };
    const PositionPair readStart = { frameA.readStart, frameB.readStart };
    const PositionPair velocity = { frameA.velocity, frameB.velocity };
    const VoicePair amp = { stateA.level, stateA.level, stateB.level, stateB.level };
    const VoicePair gain = { frameA.gain[0], frameA.gain[1], frameB.gain[0], frameB.gain[1] };
    const VoicePair pan = { frameA.pan[0], frameA.pan[1], frameB.pan[0], frameB.pan[1] };
    struct
    {
        VoicePair a, b, c;
    } const factors { { frameA.coefficients.a, frameA.coefficients.a, frameB.coefficients.a, frameB.coefficients.a },
                      { frameA.coefficients.b, frameA.coefficients.b, frameB.coefficients.b, frameB.coefficients.b },
                      { frameA.coefficients.c, frameA.coefficients.c, frameB.coefficients.c, frameB.coefficients.c } };
    VoicePair s1 = { stateA.s1[0], stateA.s1[1], stateB.s1[0], stateB.s1[1] };
    VoicePair s2 = { stateA.s2[0], stateA.s2[1], stateB.s2[0], stateB.s2[1] };
    const float* left = frameA.left; // both voices read the same source
    const float* right = frameA.right;

    for (int j = 0; j < n; ++j)
    {
        const PositionPair readPositions = readStart + (first + (double) j) * velocity;
        const IndexPair indices = __builtin_convertvector(readPositions, IndexPair);
        const ChannelPair frac =
            __builtin_convertvector(readPositions - __builtin_convertvector(indices, PositionPair), ChannelPair);
        // Each channel's two neighbouring samples in one load, then sorted into the
        // samples at the read positions and the ones after them.
        const VoicePair fromA =
            __builtin_shufflevector (samplePair (left, indices[0]), samplePair (right, indices[0]), 0, 1, 2, 3);
        const VoicePair fromB =
            __builtin_shufflevector (samplePair (left, indices[1]), samplePair (right, indices[1]), 0, 1, 2, 3);
        const VoicePair at = __builtin_shufflevector (fromA, fromB, 0, 2, 4, 6);
        const VoicePair next = __builtin_shufflevector (fromA, fromB, 1, 3, 5, 7);
        const VoicePair fracs = { frac[0], frac[0], frac[1], frac[1] };
        VoicePair x = (at + (next - at) * fracs) * amp;
        if (filteredA || filteredB)
        {
            const VoicePair low = shaping::LowPass::advance (x, s1, s2, factors);
            x = VoicePair { filteredA ? low[0] : x[0], filteredA ? low[1] : x[1], filteredB ? low[2] : x[2],
                            filteredB ? low[3] : x[3] };
        }
        const VoicePair y = x * gain * pan;
        mix[j] += ChannelPair { y[0], y[1] };
        mix[j] += ChannelPair { y[2], y[3] };
    }

    stateA.position += n;
    stateB.position += n;
    stateA.offset = nextOffset (first[0] + (n - 1), frameA.segLen);
    stateB.offset = nextOffset (first[1] + (n - 1), frameB.segLen);
    if (filteredA)
        stateA.s1 = ChannelPair { s1[0], s1[1] }, stateA.s2 = ChannelPair { s2[0], s2[1] };
    if (filteredB)
        stateB.s1 = ChannelPair { s1[2], s1[3] }, stateB.s2 = ChannelPair { s2[2], s2[3] };
}

void renderSteady (const VoiceFrame& f, VoiceState& s, int n, ChannelPair* mix) noexcept
{
    if (f.filtered)
        renderSteady<true> (f, s, n, mix);
    else
        renderSteady<false> (f, s, n, mix);
}

void renderSteadyPair (const VoiceFrame& frameA, VoiceState& stateA, const VoiceFrame& frameB, VoiceState& stateB,
                       int n, ChannelPair* mix) noexcept
{
    if (frameA.filtered && frameB.filtered)
        renderSteadyPair<true, true> (frameA, stateA, frameB, stateB, n, mix);
    else if (frameA.filtered)
        renderSteadyPair<true, false> (frameA, stateA, frameB, stateB, n, mix);
    else if (frameB.filtered)
        renderSteadyPair<false, true> (frameA, stateA, frameB, stateB, n, mix);
    else
        renderSteadyPair<false, false> (frameA, stateA, frameB, stateB, n, mix);
}

// n samples of a voice that is not steady added into mix; false once the voice has ended.
bool renderEach (const VoiceFrame& f, VoiceState& s, int n, ChannelPair* mix) noexcept
{
    return (f.filtered ? renderEach<true> (f, s, n, mix) : renderEach<false> (f, s, n, mix)) == n;
}
} // namespace

void PadVoicePool::renderVoices (int from, int upTo, float* wetL, float* wetR) noexcept
{
    if (source == nullptr || from >= upTo)
        return;

    VoiceFrame frames[pl::maxSteps];
    for (int k = 0; k < pl::maxSteps; ++k)
    {
        auto& v = voices[k];
        if (! v.active)
            continue;
        frames[k] = frameOf (v, *source, sourceLeft, sourceRight, fadeSamples);
        // The segment length can change under a held voice (a new loop or file, another
        // tempo): the offset is then worked out afresh, once.
        if (! (v.offsetSpan == frames[k].segLen))
        {
            v.offset = std::fmod (v.position, frames[k].segLen);
            v.offsetSpan = frames[k].segLen;
        }
    }

    for (int start = from; start < upTo; start += chunkSize)
    {
        const int n = juce::jmin (chunkSize, upTo - start);
        ChannelPair mix[chunkSize];
        for (int j = 0; j < n; ++j)
            mix[j] = ChannelPair { wetL[start + j], wetR[start + j] };

        // The voices in index order; a steady one waits for the next steady one to go
        // with it, unless a voice that is not steady comes first.
        int waiting = -1;
        VoiceState waitingState;
        auto renderWaiting = [&]
        {
            if (waiting >= 0)
            {
                renderSteady (frames[waiting], waitingState, n, mix);
                waitingState.storeInto (voices[waiting]);
                waiting = -1;
            }
        };
        for (int k = 0; k < pl::maxSteps; ++k)
        {
            auto& v = voices[k];
            if (! v.active)
                continue;
            VoiceState s (v);
            if (! isSteady (frames[k], s, n))
            {
                renderWaiting();
                v.active = renderEach (frames[k], s, n, mix);
            }
            else if (waiting < 0)
            {
                waiting = k;
                waitingState = s;
                continue;
            }
            else
            {
                renderSteadyPair (frames[waiting], waitingState, frames[k], s, n, mix);
                waitingState.storeInto (voices[waiting]);
                waiting = -1;
            }
            s.storeInto (v);
        }
        renderWaiting();

        for (int j = 0; j < n; ++j)
        {
            wetL[start + j] = mix[j][0];
            wetR[start + j] = mix[j][1];
        }
    }
}
