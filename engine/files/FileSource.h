#pragma once

#include "model/Model.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The audio file loaded as the source: its audio, rate, name and name tempo, and the
// chops cut from it. The members belong to the message thread and the host's prepare and
// restore calls (under the edit lock); the audio thread sees the file only through
// published snapshots, each of which shares the buffer and copies the chops that were
// cut from that same buffer.
class FileSource
{
public:
    // Audio read from a file: two channels of n samples with 4 zero samples allocated
    // behind them; a null buffer when the file cannot be used.
    struct Audio
    {
        std::shared_ptr<juce::AudioBuffer<float>> buffer;
        double sampleRate = 0.0;
    };

    // Reads at most 60 s of an absolute path's file. Refuses (null buffer) missing or
    // unreadable files and anything but a regular file (a FIFO, a device, a folder), no
    // channels or more than 64, a rate that is not finite or over 768 kHz, and WAV/AIFF
    // headers no real recording has (see AudioFileHeader.h). Audio that ends before its
    // header says is cut where it ends; fewer than 256 samples are refused. Samples are
    // held within +-4 (+12 dBFS), NaN and infinities become silence.
    // [message] [host] may take as long as the disk does
    static Audio readAudio (const juce::File& file);

    // True when the path names a regular file, directly or through symbolic links;
    // checked without opening it. [message] [host]
    static bool isRegularFile (const juce::File& file);

    // The whole number directly before the first "BPM" of a name (spaces allowed in
    // between) when it lies in 50..220, else 0.
    static double tempoFromName (const juce::String& baseName);

    // Makes audio the loaded file. [message] [host] under the edit lock
    void take (Audio audio, const juce::File& file);

    bool hasFile() const noexcept { return fileBuffer != nullptr; } // [message] [host] under the lock

    std::shared_ptr<juce::AudioBuffer<float>> fileBuffer; // [message] [host] under the lock; null until the first load
    double fileSampleRate = 48000.0;                      // [message] [host] under the lock
    double fileNameBpm = 0.0;                             // [message] [host] under the lock
    juce::String fileBaseName;                            // [message] [host] under the lock
    ChopView fileChops;                                   // [message] [host] under the lock
};
