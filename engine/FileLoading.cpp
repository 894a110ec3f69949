// Loading an audio file as the source, and cutting it into chops.
//
// Both functions run on the message thread and, through prepareToPlay and state
// restore, on host threads; editLock serialises them with the other commands. The audio
// thread only ever sees the file through published snapshots, and every snapshot pairs a
// buffer with chops computed on that same buffer.
#include "Analysis.h"
#include "PlimoProcessor.h"

#include <cmath>
#include <new>

namespace
{
constexpr int minFileSamples = 256;
constexpr double maxFileSeconds = 60.0;
// Above this a header's rate is nonsense, and 60 s of it would not fit in memory.
constexpr double maxFileSampleRate = 768000.0;

// The whole number written directly before the first "BPM" of the name (spaces allowed
// in between), when it lies in 50..220; otherwise 0.
double tempoFromName (const juce::String& baseName)
{
    const juce::String upper = baseName.toUpperCase();
    const int bpmAt = upper.indexOf ("BPM");
    if (bpmAt <= 0)
        return 0.0;

    int digitsEnd = bpmAt;
    while (digitsEnd > 0 && upper[digitsEnd - 1] == ' ')
        --digitsEnd;

    int digitsStart = digitsEnd;
    while (digitsStart > 0 && upper[digitsStart - 1] >= '0' && upper[digitsStart - 1] <= '9')
        --digitsStart;

    // Read like atoi, but saturated: a long run of digits is out of range anyway and must
    // not overflow.
    long value = 0;
    for (int i = digitsStart; i < digitsEnd; ++i)
        value = juce::jmin (1000000L, value * 10 + (long) (upper[i] - '0'));

    return (value >= 50 && value <= 220) ? (double) value : 0.0;
}

// Uncompressed formats whose header may claim more audio than the file holds. JUCE's
// readers fill the missing part with silence; such a file is treated as damaged.
bool claimsMoreThanTheFileHolds (const juce::AudioFormatReader& reader)
{
    const auto& name = reader.getFormatName();
    if (name != "WAV file" && name != "AIFF file")
        return false;
    if (reader.input == nullptr || reader.bitsPerSample == 0)
        return false;

    const auto total = reader.input->getTotalLength();
    if (total < 0)
        return false;

    const double bytesPerFrame = (double) reader.numChannels * (double) reader.bitsPerSample / 8.0;
    return (double) reader.lengthInSamples * bytesPerFrame > (double) total;
}

// Reads the start of the file into a stereo buffer of n samples whose storage holds 4
// more zero samples; null when the file cannot be used.
std::shared_ptr<juce::AudioBuffer<float>> readAudio (const juce::File& file, double& rate)
{
    if (file.getFullPathName().isEmpty() || ! juce::File::isAbsolutePath (file.getFullPathName())
        || ! file.existsAsFile())
        return nullptr;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return nullptr;

    rate = reader->sampleRate;
    if (reader->numChannels == 0 || ! std::isfinite (rate) || rate <= 0.0 || rate > maxFileSampleRate)
        return nullptr;
    if (reader->lengthInSamples < minFileSamples || claimsMoreThanTheFileHolds (*reader))
        return nullptr;

    const auto limit = (juce::int64) (maxFileSeconds * rate);
    const int n = (int) juce::jmin (reader->lengthInSamples, limit);
    if (n < minFileSamples)
        return nullptr;

    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, n + 4);
    buffer->clear();
    if (! reader->read (buffer.get(), 0, n, 0, true, true))
        return nullptr;
    if (reader->numChannels == 1)
        buffer->copyFrom (1, 0, *buffer, 0, 0, n);

    // Report n samples but keep the 4 zeros behind them: interpolation may look one
    // sample past the end.
    buffer->setSize (2, n, true, false, true);
    return buffer;
}
} // namespace

bool PlimoProcessor::loadFile (const juce::File& file)
{
    // Reading touches no member, so it happens before the lock: a host preparing on
    // another thread is not held up by the disk.
    double rate = 0.0;
    std::shared_ptr<juce::AudioBuffer<float>> audio;
    try
    {
        audio = readAudio (file, rate);
    }
    catch (const std::bad_alloc&)
    {
        audio = nullptr;
    }
    if (audio == nullptr)
        return false;

    const juce::String baseName = file.getFileNameWithoutExtension();
    const double nameBpm = tempoFromName (baseName);

    std::lock_guard<std::recursive_mutex> lock (editLock);

    // The audio and what comes with it are not part of the model: undo keeps them.
    fileBuffer = std::move (audio);
    fileSampleRate = rate;
    fileBaseName = baseName;
    fileNameBpm = nameBpm;

    const juce::String path = file.getFullPathName();
    const std::function<void (pl::Model&)> edit = [path] (pl::Model& m)
    {
        m.live = false;
        m.filePath = path;
    };

    // One undo entry and one publication, with the chops of the new audio already in
    // place: no snapshot may pair the new buffer with the chops of the previous file.
    pushUndo();
    edit (model);
    model.numSteps = juce::jlimit (4, 16, (int) model.numSteps);
    computeChops();
    publishSnapshot();
    return true;
}

void PlimoProcessor::computeChops()
{
    std::lock_guard<std::recursive_mutex> lock (editLock);

    if (fileBuffer == nullptr)
        return;

    const auto& audio = *fileBuffer;
    const int n = audio.getNumSamples();
    const double rate = fileSampleRate;

    ChopView view;
    view.buffer = fileBuffer.get();
    view.length = n;
    view.sampleRate = rate;
    view.numChops = juce::jlimit (4, 16, (int) model.numSteps);

    try
    {
        std::vector<float> mono;
        mixToMono (audio, n, mono);
        const float* m = mono.data();

        // Tempo: the name's, else the host's fitted to a whole number of beats (whole bars
        // from four beats on) over the file.
        double bpm = fileNameBpm;
        if (! (bpm > 0.0))
        {
            const double seconds = (double) n / rate;
            const double host = juce::jlimit (60.0, 200.0, (double) hostBpm.load());
            double beats = std::round (host * seconds / 60.0);
            if (beats >= 4.0)
                beats = std::round (beats * 0.25) * 4.0;
            bpm = juce::jmax (beats, 1.0) * 60.0 / seconds;
        }

        const double stepLen = stepBeatsForDivision (model.division) * 60.0 / bpm * rate;

        if (model.division != 6)
        {
            float peak = 0.0f;
            for (int i = 0; i < n; ++i)
                peak = juce::jmax (peak, std::abs (m[i]));
            const float threshold = peak * 0.01f;

            int first = n - 1;
            for (int i = 0; i < n - 1; ++i)
                if (std::abs (m[i]) >= threshold)
                {
                    first = i;
                    break;
                }

            int start = juce::jmax (0, first - (int) (0.005 * rate));
            if (start > n / 2)
                start = 0;

            const double span = (double) juce::jmax (1, n - start);
            for (int k = 0; k < 16; ++k)
            {
                view.starts[k] = start + (int) std::fmod (k * stepLen, span);
                view.lengths[k] = juce::jmax (64, (int) stepLen);
            }
        }
        else
        {
            const std::vector<int> onsets = detectTransients (m, n, rate, (int) model.numSteps);
            const int count = (int) onsets.size();
            const int maxLen = (int) (4.0 * stepLen);
            for (int g = 0; g < 16; ++g)
            {
                const int start = g < count ? onsets[(size_t) g] : (int) std::fmod (g * stepLen, (double) n);
                const int next = g + 1 < count ? onsets[(size_t) g + 1] : n;
                view.starts[g] = start;
                view.lengths[g] = juce::jmax (256, juce::jmin (maxLen, next - start));
            }
        }

        // Key of the whole file; published only while automatic key is on.
        double chroma[12] {};
        computeChroma (chroma, m, n, rate);
        int root = 9;
        bool minor = true;
        const bool found = estimateKey (chroma, root, minor);
        if (found && model.autoKey)
        {
            detectedKeyRoot.store (root);
            detectedKeyMinor.store (minor);
        }
        if (! model.autoKey)
        {
            root = model.keyRoot;
            minor = model.keyMinor;
        }

        for (int j = 0; j < 16; ++j)
        {
            const int start = view.starts[j];
            const int len = juce::jmin (view.lengths[j], n - start);
            view.tuning[j] = chopTuningOffset (m, start, len, rate, root, minor);
            if (! model.live)
                displayTuning[j].store (view.tuning[j]);
        }
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory for the analysis: plain chops from the top, untuned, still on
        // this buffer.
        for (int k = 0; k < 16; ++k)
        {
            view.starts[k] = 0;
            view.lengths[k] = juce::jmax (64, juce::jmin (n, 4096));
            view.tuning[k] = 0.0f;
        }
    }

    fileChops = view;
}
