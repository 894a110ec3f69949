// What an open editor costs its host: the process's CPU time (utime + stime of
// /proc/self/stat) per second of wall time, with the built module's editor in a real window
// (under Xvfb) and the module's processing driven from an audio thread at real-time pace,
// beside the same with the editor closed. Three cases: the transport stopped with nothing to
// play; step mode playing a captured loop (the needle moving, steps changing); pads mode with
// notes retriggered (meters rising and falling). Each at window scales 0.85 and 1.3.
//
// Run: xvfb-run -a plimo_editor_cpu [seconds per measurement, default 6] [another PLIMO.vst3]
//      [only the case of this number, 1 to 3]
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace juce
{
// JUCE's Linux message loop step, as its own plug-in wrappers declare it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double bpm = 120.0;
constexpr double samplesPerBeat = rate * 60.0 / bpm;

// What a desktop host has and bare Xvfb lacks: the window manager's atoms, and an X error
// handler that keeps going (see the host editor test).
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (display == nullptr)
            return;
        for (const char* name :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
               "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL" })
            XInternAtom (display, name, False);
        XSync (display, False);
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    }
    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Display* display = XOpenDisplay (nullptr);
};

// The process's user plus system time in seconds.
double processCpuSeconds()
{
    std::ifstream stat ("/proc/self/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it start past its closing bracket.
    std::istringstream fields (text.substr (text.rfind (')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            utime = std::stoull (field);
        if (i == 15)
            stime = std::stoull (field);
    }
    return (double) (utime + stime) / (double) sysconf (_SC_CLK_TCK);
}

// Runs the message loop for a while, waiting in it while nothing is pending, as a host's
// does; a tenth-of-a-second timer of its own makes sure it comes back in time.
void runMessageLoop (double seconds)
{
    struct Wake : juce::Timer
    {
        void timerCallback() override {}
    } wake;
    wake.startTimer (100);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

struct PlayHead : juce::AudioPlayHead
{
    std::atomic<bool> playing { false };
    std::atomic<juce::int64> sample { 0 };

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing.load());
        info.setTimeInSamples (sample.load());
        info.setPpqPosition ((double) sample.load() / samplesPerBeat);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
        return info;
    }
};

// The host's audio thread: a block of input every 512 samples of wall time, a tone burst on
// every beat (so every captured loop is the same), and in pads mode a note every eighth.
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& p, PlayHead& h) : plugin (p), head (h)
    {
        thread = std::thread ([this] { run(); });
    }
    ~AudioThread()
    {
        stop.store (true);
        thread.join();
    }
    std::atomic<bool> notes { false };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto start = std::chrono::steady_clock::now();
        juce::int64 position = 0;
        int note = 0;
        while (! stop.load())
        {
            std::this_thread::sleep_until (start
                                           + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                               std::chrono::duration<double> ((double) position / rate)));
            head.sample.store (position);
            for (int i = 0; i < blockSize; ++i)
            {
                const auto inBeat = (double) ((position + i) % (juce::int64) samplesPerBeat) / rate;
                const float x =
                    (float) (0.4 * std::exp (-inBeat / 0.08) * std::sin (2.0 * 3.14159265 * 220.0 * inBeat));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            midi.clear();
            const juce::int64 eighth = (juce::int64) (samplesPerBeat / 2.0);
            if (notes.load())
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto at = position + i;
                    if (at % eighth == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + note % 16, (juce::uint8) 100), i);
                    if (at % eighth == eighth / 2)
                        midi.addEvent (juce::MidiMessage::noteOff (1, 60 + note++ % 16), i);
                }
            plugin.processBlock (buffer, midi);
            position += blockSize;
        }
    }

    juce::AudioPluginInstance& plugin;
    PlayHead& head;
    std::atomic<bool> stop { false };
    std::thread thread;
};

// Sets values of the module's model (the PLIMO element of its state inside the host's VST3 state).
void setState (juce::AudioPluginInstance& plugin, std::initializer_list<std::pair<const char*, juce::var>> values)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return;
    juce::MemoryBlock chunk;
    chunk.fromBase64Encoding (component->getAllSubText());
    auto ours = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    auto* model = ours != nullptr ? ours->getChildByName ("PLIMO") : nullptr;
    if (model == nullptr)
        return;
    for (const auto& [key, value] : values)
        model->setAttribute (key, value.toString());
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*ours, changed);

    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (changed.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    plugin.setStateInformation (block.getData(), (int) block.getSize());
}

void writeScale (float scale)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Documents/VANTE-WORKS/PLIMO");
    folder.createDirectory();
    folder.getChildFile ("ventana.txt").replaceWithText (juce::String (scale, 3), false, false, "\n");
}

// CPU time per wall second, in per cent of one core, over `seconds` of message loop.
double measure (double seconds)
{
    const double cpu0 = processCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    runMessageLoop (seconds);
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wall0).count();
    return 100.0 * (processCpuSeconds() - cpu0) / wall;
}

struct Case
{
    const char* name;
    bool playing, pads, frozen;
};
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 6.0;
    const juce::String modulePath = argc > 2 && *argv[2] != 0 ? juce::String (argv[2]) : juce::String (PLIMO_VST3_PATH);
    const int onlyCase = argc > 3 ? std::atoi (argv[3]) : 0;

    char pattern[] = "/tmp/plimo-editor-cpu-XXXXXX";
    if (const char* home = mkdtemp (pattern))
        setenv ("HOME", home, 1);

    juce::ScopedJuceInitialiser_GUI juce;
    const WindowManagerAtoms atoms;
    if (atoms.display == nullptr)
    {
        std::fprintf (stderr, "needs a display (run under xvfb-run)\n");
        return 1;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, modulePath);
    if (found.isEmpty())
    {
        std::fprintf (stderr, "no module at %s\n", modulePath.toRawUTF8());
        return 1;
    }

    const Case cases[] = {
        { "stopped, nothing to play", false, false, true },
        { "step mode playing", true, false, false },
        { "pads mode, notes", true, true, false },
    };
    std::printf ("%-26s %7s %12s %12s\n", "case", "scale", "closed %", "open %");
    for (const auto& c : cases)
    {
        if (onlyCase > 0 && &c != &cases[onlyCase - 1])
            continue;
        juce::String error;
        auto plugin = format.createInstanceFromDescription (*found.getFirst(), rate, blockSize, error);
        if (plugin == nullptr)
        {
            std::fprintf (stderr, "%s\n", error.toRawUTF8());
            return 1;
        }
        PlayHead head;
        head.playing = c.playing;
        plugin->setPlayHead (&head);
        plugin->setPlayConfigDetails (2, 2, rate, blockSize);
        plugin->prepareToPlay (rate, blockSize);
        setState (*plugin, { { "mode", c.pads ? 1 : 0 }, { "live", true }, { "freeze", c.frozen } });

        double closed = 0.0;
        {
            AudioThread audio (*plugin, head);
            audio.notes = c.pads;
            runMessageLoop (3.0); // a loop captured, the analysis done
            closed = measure (seconds);

            for (const float scale : { 0.85f, 1.3f })
            {
                writeScale (scale);
                std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
                if (editor == nullptr)
                    return 1;
                editor->setTopLeftPosition (10, 10);
                editor->addToDesktop (0);
                editor->setVisible (true);
                runMessageLoop (1.5);
                const double open = measure (seconds);
                std::printf ("%-26s %7.2f %12.1f %12.1f\n", c.name, scale, closed, open);
                std::fflush (stdout);
                editor->removeFromDesktop();
                editor.reset();
                runMessageLoop (0.3);
            }
        }
        plugin->releaseResources();
        plugin->setPlayHead (nullptr);
    }
    return 0;
}
