// Cutting a loaded file into chops, with the file's key and each chop's tuning.
#include "files/FileChops.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisDetail.h"
#include "analysis/PitchAnalysis.h"
#include "capture/ChopLayout.h"

#include <cmath>
#include <new>

namespace
{
// The file's tempo: the name's, else the host's fitted to a whole number of beats (whole
// bars from four beats on) over the file.
double fileTempo (int n, double rate, double nameBpm, float hostBpm)
{
    if (nameBpm > 0.0)
        return nameBpm;

    const double seconds = (double) n / rate;
    const double host = juce::jlimit (60.0, 200.0, (double) hostBpm);
    double beats = std::round (host * seconds / 60.0);
    if (beats >= 4.0)
        beats = std::round (beats * 0.25) * 4.0;
    return juce::jmax (beats, 1.0) * 60.0 / seconds;
}

// The file's mono mix with what the analyses read from all of it: the key profile, the
// energies of the onset frames (cutting at transients) and the range of the samples
// (on the grid). Made block by block, each block analysed while it is still in the cache,
// instead of one more pass over the whole mix for each analysis; every result is the one
// the whole-buffer routines give.
struct MonoAnalysis
{
    std::unique_ptr<float[]> mono; // left uninitialised until mixed: clearing it first would cost a pass
    double chroma[12] {};
    std::vector<float> energies; // empty when the audio is too short for onsets
    float lowest = 0.0f, highest = 0.0f;
};

void mixAndAnalyse (MonoAnalysis& out, const juce::AudioBuffer<float>& audio, int n, double rate, bool transients)
{
    constexpr int block = 4 * ChromaFrames::frameSize;
    constexpr int onsetFrame = 256;

    const bool usableRate = analysis_detail::isUsableRate (rate);
    std::unique_ptr<ChromaFrames> chroma;
    if (n >= ChromaFrames::frameSize && usableRate)
        chroma = std::make_unique<ChromaFrames> (rate);
    if (transients && n >= onsetFrame + 1 && usableRate)
        out.energies.resize ((size_t) ((n - 1) / onsetFrame));
    const int numOnsetFrames = (int) out.energies.size();

    out.mono.reset (new float[(size_t) n]);
    float* m = out.mono.get();
    // A buffer without channels mixes to silence.
    std::vector<float> silence;
    if (audio.getNumChannels() < 1)
        silence.resize ((size_t) n);
    const float* left = audio.getNumChannels() < 1 ? silence.data() : audio.getReadPointer (0);
    const float* right = audio.getNumChannels() > 1 ? audio.getReadPointer (1) : left;
    int chromaDone = 0, onsetsDone = 0;
    for (int from = 0; from < n; from += block)
    {
        const int to = from + juce::jmin (block, n - from);
        for (int i = from; i < to; ++i)
            m[i] = (left[i] + right[i]) * 0.5f;

        if (chroma != nullptr)
            for (; (chromaDone + 1) * ChromaFrames::frameSize <= to; ++chromaDone)
                chroma->add (out.chroma, m + (size_t) chromaDone * ChromaFrames::frameSize);

        const int onsetsNow = juce::jmin (numOnsetFrames, to / onsetFrame);
        transientFrameEnergies (m + (size_t) onsetsDone * onsetFrame, onsetsNow - onsetsDone,
                                out.energies.data() + onsetsDone);
        onsetsDone = onsetsNow;

        if (! transients)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (m + from, to - from);
            out.lowest = from == 0 ? range.getStart() : juce::jmin (out.lowest, range.getStart());
            out.highest = from == 0 ? range.getEnd() : juce::jmax (out.highest, range.getEnd());
        }
    }
}

// Where the grid starts: 5 ms before the first sample reaching 1 % of the peak, or the
// very start when that lies in the second half of the file.
int startOfAudio (const MonoAnalysis& a, int n, double rate)
{
    // The samples are finite (bounded at load), so the peak is the larger end of their
    // range.
    const float peak = juce::jmax (0.0f, -a.lowest, a.highest);
    const float threshold = peak * 0.01f;
    const float* mono = a.mono.get();

    int first = n - 1;
    for (int i = 0; i < n - 1; ++i)
        if (std::abs (mono[i]) >= threshold)
        {
            first = i;
            break;
        }

    const int start = juce::jmax (0, first - (int) (0.005 * rate));
    return start > n / 2 ? 0 : start;
}

// The grid or transient chops of the mono audio; the step is stepLen samples long.
void layOutFileChops (ChopView& view, MonoAnalysis& a, int n, double rate, double stepLen, const pl::Model& model)
{
    if (model.division != pl::transientDivision)
    {
        // A file's grid skips leading silence and wraps within the audio.
        const int start = startOfAudio (a, n, rate);
        chops::layOutGrid (view, start, stepLen, (double) juce::jmax (1, n - start));
        return;
    }

    // A file's transient chops last until the next onset found, at most four steps.
    const std::vector<int> onsets = a.energies.empty()
                                        ? detectTransients (a.mono.get(), n, rate, (int) model.numSteps)
                                        : transientsFromEnergies (std::move (a.energies), rate, (int) model.numSteps);
    const int count = (int) onsets.size();
    int starts[pl::maxSteps];
    for (int g = 0; g < pl::maxSteps; ++g)
        starts[g] = g < count ? onsets[(size_t) g] : chops::fileFallbackStart (g, stepLen, n);
    chops::layOutTransients (view, starts, count, n, (int) (4.0 * stepLen));
}

// The file's key, and each chop tuned over its own length to it (or to the model's key
// with automatic key off).
void tuneFileChops (FileChops& result, const MonoAnalysis& a, int n, double rate, const pl::Model& model)
{
    const float* m = a.mono.get();
    int root = pl::defaultKeyRoot;
    bool minor = pl::defaultKeyMinor;
    result.keyFound = estimateKey (a.chroma, root, minor);
    result.keyRoot = root;
    result.keyMinor = minor;
    if (! model.autoKey)
    {
        root = model.keyRoot;
        minor = model.keyMinor;
    }

    auto& view = result.view;
    for (int j = 0; j < pl::maxSteps; ++j)
        view.tuning[j] =
            chopTuningOffset (m, view.starts[j], juce::jmin (view.lengths[j], n - view.starts[j]), rate, root, minor);
}
} // namespace

FileChops cutFileIntoChops (const juce::AudioBuffer<float>& audio, double rate, double nameBpm, float hostBpm,
                            const pl::Model& model)
{
    const int n = audio.getNumSamples();

    FileChops result;
    ChopView& view = result.view;
    view.length = n;
    view.sampleRate = rate;
    view.numChops = juce::jlimit (pl::minSteps, pl::maxSteps, (int) model.numSteps);

    try
    {
        MonoAnalysis analysis;
        mixAndAnalyse (analysis, audio, n, rate, model.division == pl::transientDivision);
        const double stepLen =
            stepBeatsForDivision (model.division) * 60.0 / fileTempo (n, rate, nameBpm, hostBpm) * rate;
        layOutFileChops (view, analysis, n, rate, stepLen, model);
        tuneFileChops (result, analysis, n, rate, model);
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory for the analysis: plain chops from the top, untuned.
        for (int k = 0; k < pl::maxSteps; ++k)
        {
            view.starts[k] = 0;
            view.lengths[k] = juce::jmax (64, juce::jmin (n, 4096));
            view.tuning[k] = 0.0f;
        }
    }

    return result;
}
