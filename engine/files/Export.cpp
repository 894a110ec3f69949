// WAV and MIDI export of the current pattern, into the export folder (files/UserFolder.h).
#include "files/UserFolder.h"
#include "processor/PlimoProcessor.h"

#include <cmath>

namespace
{
constexpr double ticksPerQuarter = 960.0;
constexpr size_t streamBufferBytes = 32768;

// The eleven characters that are unsafe or awkward in a file name on some system.
juce::String sanitisedName (const juce::String& presetName)
{
    return presetName.replaceCharacters ("/\\:*?\"<>|# ", "___________");
}

// The host tempo as the audio thread publishes it (30..300); a value outside that
// contract would make an absurd file name or render length.
float exportTempo (float bpm) noexcept
{
    return std::isfinite (bpm) ? juce::jlimit (30.0f, 300.0f, bpm) : 120.0f;
}

juce::String exportFileName (const juce::String& presetName, float bpm, const char* extension)
{
    // Nearest whole tempo, halves to the even neighbour (120.5 -> 120, 121.5 -> 122).
    const auto tempo = (long long) std::nearbyint ((double) bpm);
    return "PLIMO_" + sanitisedName (presetName) + "_" + juce::String (tempo) + "BPM" + extension;
}

// Opens an empty stream on target. A FileOutputStream appends to an existing file, so an
// old export is removed first. blocked is set when something that cannot be removed
// stands under the name: then nothing is written. Null when the stream did not open.
std::unique_ptr<juce::FileOutputStream> openFreshStream (const juce::File& target, bool& blocked)
{
    blocked = false;

    if (target.exists() || target.isSymbolicLink())
    {
        if (target.isDirectory() || ! target.deleteFile() || target.exists() || target.isSymbolicLink())
        {
            blocked = true;
            return nullptr;
        }
    }

    auto stream = std::make_unique<juce::FileOutputStream> (target, streamBufferBytes);
    if (! stream->openedOk())
        return nullptr;

    if (stream->getPosition() != 0)
    {
        // A file appeared under the name between the deletion and the opening: it is not
        // ours to overwrite or delete.
        blocked = true;
        return nullptr;
    }
    return stream;
}

// After a failed or incomplete write nothing may remain under the export's name.
void discard (const juce::File& target)
{
    target.deleteFile();
}

int midiVelocity (float volumeDb) noexcept
{
    if (std::isnan (volumeDb))
        return 100;
    if (volumeDb <= -100.0f)
        return 1; // silence, raised to the lowest velocity
    const double v = std::nearbyint (100.0 * std::pow (10.0, juce::jmin ((double) volumeDb, 100.0) / 20.0));
    return (int) juce::jlimit (1.0, 127.0, v);
}

// Writes one export: write() gets a fresh stream on target and returns the number of
// bytes the finished file must hold, or -1 when writing failed. A failed or short file is
// removed, so no half-written export stands under the name; so is one whose writing threw
// (memory ran out while rendering), which then fails like any other write. An empty File
// when an old file under the name could not be removed; the target otherwise, as callers
// expect.
juce::File writeExportFile (const juce::File& target,
                            const std::function<juce::int64 (std::unique_ptr<juce::FileOutputStream>)>& write)
{
    bool opened = false;
    try
    {
        bool blocked = false;
        auto stream = openFreshStream (target, blocked);
        if (blocked)
            return {}; // an old file that could not be removed is not this export
        if (stream == nullptr)
            return target;

        opened = true;
        const auto expectedSize = write (std::move (stream));
        if (expectedSize < 0 || target.getSize() != expectedSize)
            discard (target);
        return target;
    }
    catch (...)
    {
        if (opened)
            discard (target);
        return opened ? target : juce::File();
    }
}

// Runs an export that may run out of memory before it has a file to write (copying the
// live loop, preparing the render): then it exported nothing. Nothing throws past it.
template <typename Export>
juce::File exportOrNothing (Export&& run) noexcept
{
    try
    {
        return run();
    }
    catch (...)
    {
        return {};
    }
}

// What a WAV export renders, taken as one piece: the model, and the source's chops with
// their audio, the loaded file's buffer (shared) or a copy of the live loop, so that the
// render does not depend on the audio thread.
struct ExportSource
{
    pl::Model model;
    std::shared_ptr<juce::AudioBuffer<float>> sharedFile;
    juce::AudioBuffer<float> liveCopy;
    ChopView chops; // its buffer is sharedFile's or liveCopy
};

// Takes the source of an export from the processor; false when there is none to render
// (no loop captured or its copy missing, no file loaded, or too short).
bool takeExportSource (PlimoProcessor& processor, ExportSource& source)
{
    {
        const EditStore::Lock lock (processor.edits.editLock);
        source.model = processor.edits.model;
        source.sharedFile = processor.file.fileBuffer;
        source.chops = processor.file.fileChops;
    }

    if (source.model.live)
    {
        if (! processor.loopCaptured.load() || ! processor.copyCapturedLoop (source.liveCopy, source.chops))
            return false;
    }
    else
    {
        if (source.sharedFile == nullptr)
            return false;
        source.chops.buffer = source.sharedFile.get();
    }

    return ! (source.chops.length <= 64 || source.chops.buffer == nullptr);
}

// The export renders in slices of 512 samples, and a fixed number of slices at a time
// goes straight to the writer: two loops at 30 BPM and a high rate would not fit in
// memory at once.
constexpr int exportSlice = 512;
constexpr int exportSlicesPerWrite = 32;

// One export's render: the pattern of `total` samples through an offline chain of its own.
struct ExportRender
{
    const ChopView& source;
    const RenderSettings& settings;
    double samplesPerBeat;
    int total;
    int seed;
    RenderChain chain {};
    float espacio = 0.0f, gainDb = 0.0f;
};

// Renders n samples from `written` on into left and right, which hold silence (the dry
// part of the mix). The slices keep their places in the two loops (multiples of 512 from
// the start), so the file does not depend on how many go per write.
void renderExportBlock (ExportRender& render, float* left, float* right, int written, int n) noexcept
{
    for (int offset = 0; offset < n; offset += exportSlice)
    {
        const int c = juce::jmin (exportSlice, n - offset);
        render.chain.renderSequence (render.source, render.settings, (written + offset) / render.samplesPerBeat,
                                     render.samplesPerBeat, c, render.seed);
        render.chain.applyReverb (render.espacio, c);
        render.chain.mixInto (left + offset, right + offset, true, c, 1.0f, render.gainDb);
    }
}

// Writes the render as a 24-bit stereo WAV file into stream, block after block; returns
// the bytes the finished file must hold, or -1 when writing failed.
juce::int64 writeRenderedWav (std::unique_ptr<juce::FileOutputStream> stream, double rate, ExportRender& render,
                              juce::AudioBuffer<float>& block)
{
    juce::WavAudioFormat wav;
    auto* fileStream = stream.get();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (fileStream, rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return -1;    // the stream is still ours and closes here
    stream.release(); // the writer owns it now

    bool ok = true;
    for (int written = 0; ok && written < render.total; written += block.getNumSamples())
    {
        const int n = juce::jmin (block.getNumSamples(), render.total - written);
        block.clear(); // the dry part of the mix: silence
        renderExportBlock (render, block.getWritePointer (0), block.getWritePointer (1), written, n);
        ok = writer->writeFromAudioSampleBuffer (block, 0, n);
    }
    ok = writer->flush() && ok; // writes the final header, back at the end of the data
    fileStream->flush();
    ok = ok && fileStream->getStatus().wasOk();
    const auto expectedSize = fileStream->getPosition();
    writer.reset(); // rewrites the same header and closes the file
    return ok ? expectedSize : -1;
}
} // namespace

//==============================================================================
juce::File PlimoProcessor::getExportFolder()
{
    return getUserExportFolder();
}

//==============================================================================
juce::File PlimoProcessor::exportMidi()
{
    return exportOrNothing (
        [this]
        {
            pl::Model m;
            {
                const EditStore::Lock lock (edits.editLock);
                m = edits.model;
            }

            const float bpm = exportTempo (hostBpm.load());
            const double stepBeats = stepBeatsForDivision (m.division);
            const double swing = (double) params.swing->load();
            const int numSteps = juce::jlimit (pl::minSteps, pl::maxSteps, (int) m.numSteps);
            const auto& bank = m.playingBank();

            auto swingOffset = [swing, stepBeats] (int k) { return (k & 1) != 0 ? swing * stepBeats * 0.5 : 0.0; };

            juce::MidiMessageSequence sequence;
            sequence.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / (double) bpm)), 0.0);

            // Each step's notes in beats: one per repeat, held for most of it (half of it
            // with the gate on).
            for (int i = 0; i < numSteps; ++i)
            {
                const auto& step = bank[(size_t) i];
                if (step.mute)
                    continue;

                const double start = i * stepBeats + swingOffset (i);
                const double end = i + 1 < numSteps ? (i + 1) * stepBeats + swingOffset (i + 1) : numSteps * stepBeats;
                const int count = step.tapeStop ? 1 : juce::jlimit (1, 8, (int) step.stutter);
                const double repeatBeats = (end - start) / count;
                const auto velocity = (juce::uint8) midiVelocity (step.volume);
                const int note = (((int) step.chop + pl::padBaseNote) % 128 + 128) % 128;
                const double heldShare = step.gate ? 0.5 : 0.95;

                for (int j = 0; j < count; ++j)
                {
                    const double on = start + j * repeatBeats;
                    sequence.addEvent (juce::MidiMessage::noteOn (1, note, velocity), on * ticksPerQuarter);
                    sequence.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0),
                                       (on + heldShare * repeatBeats) * ticksPerQuarter);
                }
            }
            sequence.updateMatchedPairs();

            juce::MidiFile midiFile;
            midiFile.setTicksPerQuarterNote ((int) ticksPerQuarter);
            midiFile.addTrack (sequence);

            const auto target = getExportFolder().getChildFile (exportFileName (m.presetName, bpm, ".mid"));
            return writeExportFile (target,
                                    [&midiFile] (std::unique_ptr<juce::FileOutputStream> stream) -> juce::int64
                                    {
                                        bool ok = midiFile.writeTo (*stream, 1);
                                        stream->flush();
                                        ok = ok && stream->getStatus().wasOk();
                                        return ok ? stream->getPosition() : -1;
                                    });
        });
}

//==============================================================================
juce::File PlimoProcessor::exportWav()
{
    return exportOrNothing (
        [this]
        {
            ExportSource source;
            if (! takeExportSource (*this, source))
                return juce::File();

            // Two loops of the pattern at the host tempo.
            const double rate = sampleRate.load();
            const float bpm = exportTempo (hostBpm.load());
            const double samplesPerBeat = rate * 60.0 / (double) bpm;
            const RenderSettings settings = makeRenderSettings (source.model);

            const int total = (int) std::ceil (settings.numSteps * settings.stepBeats * samplesPerBeat * 2.0);
            if (total <= 0)
                return juce::File();

            // Playback's chain from a fresh start: all wet, at the output gain, no ramp.
            ExportRender render { source.chops, settings, samplesPerBeat, total, source.model.seed };
            render.chain.prepare (rate, exportSlice);
            render.gainDb = shaping::finiteOr (params.salida->load(), 0.0f);
            render.chain.settle (1.0f, render.gainDb);
            render.espacio = shaping::finiteOr (params.espacio->load(), 0.0f);
            juce::AudioBuffer<float> block (2, exportSlice * exportSlicesPerWrite);

            const auto target = getExportFolder().getChildFile (exportFileName (source.model.presetName, bpm, ".wav"));
            return writeExportFile (target, [&] (std::unique_ptr<juce::FileOutputStream> stream)
                                    { return writeRenderedWav (std::move (stream), rate, render, block); });
        });
}
