// The built standalone program on a JACK server, driven from outside as a user's setup
// drives it: its saved settings say JACK with the "system" device and no input channel
// chosen; a test client then connects a tone to PLIMO's input ports (the way a patchbay
// chooses an input) and listens to its output ports.
#include "JackTestServer.h"
#include "StandaloneWindow.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <thread>

namespace
{
const std::string plimo = "PLIMO Sampler"; // JUCE names its JACK client after the product
constexpr float toneHz = 480.0f;           // 100 samples a period at 48 kHz
constexpr float toneLevel = 0.25f;
constexpr int halfSecond = JackTestServer::sampleRate / 2;

// How long the program takes to hear an input once it is connected: the device restarts
// on the message thread, which takes a few blocks. The muted run listens only after this
// long, so its silence is unlikely to be an input not yet switched on.
constexpr double inputSettleSeconds = 4.0;
// The bound on the same for the run that must hear it, which a busy machine never reaches.
constexpr double inputHeardWithinSeconds = 30.0;

// How long one step (a connection, a recording) may take before the test gives up: on a
// busy machine the server's cycle waits for every client and slows down, by seconds at
// worst. Starting the program, its window and its device takes longer.
constexpr double stepSeconds = 30.0;
constexpr double startSeconds = 60.0;

// A step-mode instance with no source (no file, live capture off): its input takes the
// wet path and leaves with the reverb, at about unity gain.
juce::String stepModeStateWithoutSource()
{
    PlimoProcessor::Options options;
    options.standalone = true;
    PlimoProcessor processor (std::move (options));
    processor.applyEdit (
        [] (pl::Model& m)
        {
            m.mode = PlayMode::sequencer;
            m.live = false;
        },
        false);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state.toBase64Encoding();
}

// The settings a user's earlier session leaves: JACK's "system" device for input and
// output, both outputs on, no input channel chosen. The mute entry is what the "Mute
// audio input" toggle stores; without one, JUCE's guard is on.
void writeSettings (bool inputUnmuted)
{
    const auto options = plimo_standalone::settingsOptions();
    options.getDefaultFile().deleteFile(); // nothing from an earlier test in this process
    juce::PropertiesFile settings (options);
    juce::XmlElement audio ("DEVICESETUP");
    audio.setAttribute ("deviceType", "JACK");
    audio.setAttribute ("audioOutputDeviceName", "system");
    audio.setAttribute ("audioInputDeviceName", "system");
    audio.setAttribute ("audioDeviceInChans", "0");
    audio.setAttribute ("audioDeviceOutChans", "11");
    settings.setValue ("audioSetup", &audio);
    settings.setValue ("filterState", stepModeStateWithoutSource());
    if (inputUnmuted)
        settings.setValue ("shouldMuteInput", false);
    ASSERT_TRUE (settings.save());
}

float peak (const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::max (p, std::abs (v));
    return p;
}

// The amplitude of the tone's frequency in the signal, and the share of the signal's
// power it carries.
struct ToneMeasure
{
    float amplitude = 0.0f, powerShare = 0.0f;
};

ToneMeasure measureTone (const std::vector<float>& x)
{
    std::complex<double> sum;
    double power = 0.0;
    const double w = 2.0 * M_PI * toneHz / JackTestServer::sampleRate;
    for (size_t i = 0; i < x.size(); ++i)
    {
        sum += (double) x[i] * std::polar (1.0, -w * (double) i);
        power += (double) x[i] * x[i];
    }
    const double n = (double) x.size();
    const double amplitude = 2.0 * std::abs (sum) / n;
    return { (float) amplitude, power > 0.0 ? (float) (amplitude * amplitude / 2.0 / (power / n)) : 0.0f };
}

class StandaloneOnJack : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the standalone needs a display: run under xvfb-run";
        folder = std::getenv ("HOME");
        jack = std::make_unique<JackTestServer> (folder);
        ASSERT_TRUE (jack->isUp()) << jack->log();
    }

    void TearDown() override
    {
        if (program != nullptr && HasFailure())
            std::cout << "--- standalone log\n" << program->log() << "--- jackd log\n" << jack->log() << std::endl;
        // The server goes before the program: a program killed under a running server
        // would hold the server's cycle (it waits for every client) until its timeout.
        probe = nullptr;
        jack = nullptr;
        program = nullptr;
    }

    // Starts the program with the given settings and waits for its four ports.
    void start (bool inputUnmuted)
    {
        writeSettings (inputUnmuted);
        program = std::make_unique<TestChild> (std::vector<std::string> { PLIMO_STANDALONE_PROGRAM },
                                               folder + "/standalone.log");
        probe = std::make_unique<JackProbe> (toneHz, toneLevel);
        ASSERT_TRUE (probe->isOpen());
        ASSERT_TRUE (probe->waitForPorts ({ plimo + ":in_1", plimo + ":in_2", plimo + ":out_1", plimo + ":out_2" },
                                          startSeconds, [this] { return program->isRunning(); }))
            << "PLIMO's JACK ports did not appear";
    }

    void listenToOutputs()
    {
        for (const char* ch : { "1", "2" })
            ASSERT_TRUE (probe->connect (plimo + ":out_" + ch, probe->name() + ":hear_" + ch, stepSeconds));
    }

    void connectToneToInputs()
    {
        for (const char* ch : { "1", "2" })
            ASSERT_TRUE (probe->connect (probe->name() + ":tone_" + ch, plimo + ":in_" + ch, stepSeconds));
    }

    std::string folder;
    std::unique_ptr<JackTestServer> jack;
    std::unique_ptr<TestChild> program;
    std::unique_ptr<JackProbe> probe;
    std::vector<float> left, right;
};
} // namespace

TEST_F (StandaloneOnJack, AChosenInputPassesToTheOutput)
{
    ASSERT_NO_FATAL_FAILURE (start (true));
    ASSERT_NO_FATAL_FAILURE (listenToOutputs());

    // No input chosen yet: "Entrada" is off and step mode has nothing to play.
    ASSERT_TRUE (probe->record (halfSecond, left, right, stepSeconds));
    EXPECT_EQ (peak (left), 0.0f);
    EXPECT_EQ (peak (right), 0.0f);

    ASSERT_NO_FATAL_FAILURE (connectToneToInputs());
    const auto connected = std::chrono::steady_clock::now();
    bool heard = false;
    while (! heard
           && std::chrono::steady_clock::now() - connected < std::chrono::duration<double> (inputHeardWithinSeconds))
    {
        ASSERT_TRUE (probe->record (JackTestServer::blockSize * 4, left, right, stepSeconds));
        heard = peak (left) > 0.05f && peak (right) > 0.05f;
    }
    ASSERT_TRUE (heard) << "the connected input was not heard within " << inputHeardWithinSeconds << " s";

    ASSERT_TRUE (probe->record (halfSecond, left, right, stepSeconds));
    for (const auto* channel : { &left, &right })
    {
        const auto tone = measureTone (*channel);
        EXPECT_NEAR (tone.amplitude / toneLevel, 1.0f, 0.2f);
        EXPECT_GT (tone.powerShare, 0.8f);
    }
    EXPECT_TRUE (program->isRunning());
}

TEST_F (StandaloneOnJack, AMutedInputIsNotHeard)
{
    ASSERT_NO_FATAL_FAILURE (start (false));
    ASSERT_NO_FATAL_FAILURE (listenToOutputs());
    ASSERT_NO_FATAL_FAILURE (connectToneToInputs());
    std::this_thread::sleep_for (std::chrono::duration<double> (inputSettleSeconds));

    ASSERT_TRUE (probe->record (2 * halfSecond, left, right, stepSeconds));
    EXPECT_EQ (peak (left), 0.0f);
    EXPECT_EQ (peak (right), 0.0f);
    EXPECT_TRUE (program->isRunning());
}
