// The standalone program's audio thread: a device's callback through JUCE's device
// manager and processor player into the processor built as the standalone builds it,
// with notes arriving through the player's MIDI collector. After the first callback
// (the device manager sizes its scratch buffer, the player's MIDI buffer grows to the
// first notes) nothing there allocates or frees. Each callback takes four uncontended
// locks, all JUCE's: the device manager's callback lock, the player's lock, the MIDI
// collector's and the processor's callback lock.
#include "AudioThreadCounters.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace counters = audio_thread_counters;

namespace
{
// A device the test clocks itself: start hands over the device manager's callback.
struct ClockedDevice : juce::AudioIODevice
{
    juce::AudioIODeviceCallback* callback = nullptr; // [message] set in start and stop

    ClockedDevice() : juce::AudioIODevice ("Clocked", "Clocked") {}
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "L", "R" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback* c) override
    {
        c->audioDeviceAboutToStart (this);
        callback = c;
    }
    void stop() override
    {
        if (auto* c = std::exchange (callback, nullptr))
            c->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

struct ClockedDeviceType : juce::AudioIODeviceType
{
    ClockedDevice* device = nullptr; // the last one made; the device manager owns it

    ClockedDeviceType() : juce::AudioIODeviceType ("Clocked") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Clocked" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        return device = new ClockedDevice();
    }
};
} // namespace

TEST (StandaloneAudioThread, DeviceCallbacksNeitherAllocateNorFree)
{
    PlimoProcessor::Options options;
    options.standalone = true;
    PlimoProcessor processor (std::move (options));

    juce::AudioDeviceManager manager;
    auto type = std::make_unique<ClockedDeviceType>();
    auto& clocked = *type;
    manager.addAudioDeviceType (std::move (type));
    manager.setCurrentAudioDeviceType ("Clocked", true);
    ASSERT_TRUE (manager.initialise (2, 2, nullptr, true).isEmpty());
    juce::AudioProcessorPlayer player;
    player.setProcessor (&processor);
    manager.addAudioCallback (&player);
    ASSERT_TRUE (clocked.device != nullptr && clocked.device->callback != nullptr);
    auto& callback = *clocked.device->callback;

    counters::Counts first, later;
    long locksMin = 1L << 30, locksMax = 0;
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> in (2, 512), out (2, 512);
            in.clear();
            const juce::AudioIODeviceCallbackContext context {};
            counters::reset();
            for (int b = 0; b < 400; ++b)
            {
                // A MIDI input thread would queue these; the collector locks either way.
                if (b % 3 == 0)
                    player.getMidiMessageCollector().addMessageToQueue (
                        juce::MidiMessage::noteOn (1, 60 + b % 16, (juce::uint8) 100)
                            .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
                const auto before = counters::read();
                {
                    const counters::Scope scope;
                    callback.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2,
                                                               out.getArrayOfWritePointers(), 2, 512, context);
                }
                if (b == 0)
                {
                    first = counters::read();
                    counters::reset();
                }
                else
                {
                    locksMin = std::min (locksMin, counters::read().locks - before.locks);
                    locksMax = std::max (locksMax, counters::read().locks - before.locks);
                }
            }
            later = counters::read();
        });
    audio.join();
    manager.removeAudioCallback (&player);
    player.setProcessor (nullptr);

    EXPECT_EQ (later.allocations, 0);
    EXPECT_EQ (later.frees, 0);
    EXPECT_EQ (locksMin, 4);
    EXPECT_EQ (locksMax, 4);
    RecordProperty ("first_callback_allocations", (int) first.allocations);
    RecordProperty ("allocations", (int) later.allocations);
    RecordProperty ("frees", (int) later.frees);
    RecordProperty ("locks_per_callback", (int) locksMax);
}
