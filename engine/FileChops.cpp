// Cutting a loaded file into chops, with the file's key and each chop's tuning.
#include "Analysis.h"
#include "ChopLayout.h"
#include "FileSource.h"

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

// Where the grid starts: 5 ms before the first sample reaching 1 % of the peak, or the
// very start when that lies in the second half of the file.
int startOfAudio (const float* mono, int n, double rate)
{
    // The samples are finite (bounded at load), so the peak is the larger end of their
    // range; JUCE's vector search finds it without a loop that waits on every comparison.
    const auto range = juce::FloatVectorOperations::findMinAndMax (mono, n);
    const float peak = juce::jmax (0.0f, -range.getStart(), range.getEnd());
    const float threshold = peak * 0.01f;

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
void layOutFileChops (ChopView& view, const float* m, int n, double rate, double stepLen, const pl::Model& model)
{
    if (model.division != pl::transientDivision)
    {
        // A file's grid skips leading silence and wraps within the audio.
        const int start = startOfAudio (m, n, rate);
        chops::layOutGrid (view, start, stepLen, (double) juce::jmax (1, n - start));
        return;
    }

    // A file's transient chops last until the next onset found, at most four steps.
    const std::vector<int> onsets = detectTransients (m, n, rate, (int) model.numSteps);
    const int count = (int) onsets.size();
    int starts[pl::maxSteps];
    for (int g = 0; g < pl::maxSteps; ++g)
        starts[g] = g < count ? onsets[(size_t) g] : chops::fileFallbackStart (g, stepLen, n);
    chops::layOutTransients (view, starts, count, n, (int) (4.0 * stepLen));
}

// The file's key, and each chop tuned over its own length to it (or to the model's key
// with automatic key off).
void tuneFileChops (FileChops& result, const float* m, int n, double rate, const pl::Model& model)
{
    double chroma[12] {};
    computeChroma (chroma, m, n, rate);
    int root = pl::defaultKeyRoot;
    bool minor = pl::defaultKeyMinor;
    result.keyFound = estimateKey (chroma, root, minor);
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
        std::vector<float> mono;
        mixToMono (audio, n, mono);
        const double stepLen =
            stepBeatsForDivision (model.division) * 60.0 / fileTempo (n, rate, nameBpm, hostBpm) * rate;
        layOutFileChops (view, mono.data(), n, rate, stepLen, model);
        tuneFileChops (result, mono.data(), n, rate, model);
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
