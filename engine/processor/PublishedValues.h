#pragma once

#include "model/EngineConstants.h"

#include <atomic>

// The single values the engine publishes for the editor and the commands. Each is an
// atomic of its own; the tags say which threads write it and which read it.
// PlimoProcessor inherits these, so callers name them as processor members.
struct PublishedValues
{
    // [message] [host] one increment per snapshot publication, [message] reads
    std::atomic<int> snapshotGeneration { 0 };
    // [audio] step playing, -1 in pads mode or without a source; [message] reads
    std::atomic<int> currentStep { -1 };
    std::atomic<int> lastPad { -1 }; // [audio] pad of the last started pad voice, [message] reads
    // [audio] 0..1 in the pattern loop at the last block start, [message] reads
    std::atomic<float> loopPhase { 0.0f };
    std::atomic<float> hostBpm { 120.0f };   // [audio] host tempo, 30..300; [message] [host] read
    std::atomic<bool> hostPlaying { false }; // [audio] host transport running, [message] reads
    // [audio] sets on a completed loop, [host] prepareToPlay clears; [audio] [message] read
    std::atomic<bool> loopCaptured { false };
    // The detected key: its root (0..11, 0 = C) and mode travel as one value, so a reader
    // never pairs one estimate's root with another's mode.
    struct DetectedKey
    {
        int root = pl::defaultKeyRoot;
        bool minor = pl::defaultKeyMinor;
    };
    // [analysis] (a live loop's key), [message] [host] (a file's)
    void storeDetectedKey (int root, bool minor) noexcept
    {
        detectedKeyCode.store ((root % 12 + 12) % 12 + (minor ? 12 : 0));
    }
    DetectedKey detectedKey() const noexcept // [message]
    {
        const int code = detectedKeyCode.load();
        return { code % 12, code >= 12 };
    }
    std::atomic<float> padMeters[pl::maxSteps] {}; // [audio] 1 at a pad start, decaying per block; [message] reads
    std::atomic<int> padAuditionRequest { -1 };    // [message] posts a pad index, [audio] takes it
    // [audio] (the live loop that plays) and [message] [host] (the file's chops) write,
    // [message] reads
    std::atomic<float> displayTuning[pl::maxSteps] {};

private:
    // [analysis] and [message] [host] (file chops) write, [message] reads; root + 12 for minor keys.
    std::atomic<int> detectedKeyCode { pl::defaultKeyRoot + (pl::defaultKeyMinor ? 12 : 0) };
};
