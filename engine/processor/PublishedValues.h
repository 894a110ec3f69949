#pragma once

#include "model/EngineConstants.h"

#include <atomic>

// The single values the engine publishes for the editor and the commands. Each is an
// atomic of its own; the tag says which thread writes it, everyone else only reads.
// PlimoProcessor inherits these, so callers name them as processor members.
struct PublishedValues
{
    std::atomic<int> snapshotGeneration { 0 }; // [message] one increment per snapshot publication
    std::atomic<int> currentStep { -1 };       // [audio] step playing, -1 in pads mode or without a source
    std::atomic<int> lastPad { -1 };           // [audio] pad of the last started pad voice
    std::atomic<float> loopPhase { 0.0f };     // [audio] 0..1 in the pattern loop at the last block start
    std::atomic<float> hostBpm { 120.0f };     // [audio] host tempo, 30..300
    std::atomic<bool> hostPlaying { false };   // [audio] host transport running
    std::atomic<bool> loopCaptured { false };  // [audio] sets on a completed loop; prepareToPlay clears
    // The detected key: its root (0..11, 0 = C) and mode travel as one value, so a reader
    // never pairs one estimate's root with another's mode.
    struct DetectedKey
    {
        int root = pl::defaultKeyRoot;
        bool minor = pl::defaultKeyMinor;
    };
    void storeDetectedKey (int root, bool minor) noexcept
    {
        detectedKeyCode.store ((root % 12 + 12) % 12 + (minor ? 12 : 0));
    }
    DetectedKey detectedKey() const noexcept
    {
        const int code = detectedKeyCode.load();
        return { code % 12, code >= 12 };
    }
    std::atomic<float> padMeters[pl::maxSteps] {};     // [audio] 1 at a pad start, decaying per block
    std::atomic<int> padAuditionRequest { -1 };        // [message] posts a pad index, [audio] takes it
    std::atomic<float> displayTuning[pl::maxSteps] {}; // [analysis] (live source) and [message] (file source)

private:
    // [analysis] and [message] (file chops) write; root + 12 for minor keys.
    std::atomic<int> detectedKeyCode { pl::defaultKeyRoot + (pl::defaultKeyMinor ? 12 : 0) };
};
