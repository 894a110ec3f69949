/*
 * Runs a private jackd on its dummy backend and a probe client that plays a sine and records what
 * comes back. JackTestServer starts the server, sets JACK_DEFAULT_SERVER so later clients find it,
 * and is up only once a throwaway client could open. JackProbe then opens against that server; its
 * realtime callback writes the tone every cycle and copies its inputs into a fixed buffer.
 * record() on the test thread hands frame counts to the callback through two atomics and a mutex.
 */
#include "JackTestServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Converts fractional seconds into the clock's own duration so deadlines such as 0.5 s are not
// truncated.
Clock::time_point after (double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
}

void nap()
{
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
}

// libjack reports every failed connection attempt on stderr; the tests report their own.
void quiet (const char*) {}
} // namespace

// The process id in the name keeps parallel test processes on separate servers.
JackTestServer::JackTestServer (const std::string& folder) : name ("plimo-test-" + std::to_string (getpid()))
{
    setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
    jack_set_error_function (quiet);
    jack_set_info_function (quiet);

    // -S: the server waits for every client each cycle, so a busy machine slows the
    // cycle down instead of dropping a client's output; -t: a generous client timeout.
    // --port-max: the server's shared memory grows with it, from about 40 MB for these
    // few ports to over 100 MB for the default 2048, more than a container's /dev/shm
    // (64 MB unless enlarged) holds. -w: the dummy backend's
    // pause between cycles, which it does not derive from the period (-p) by itself.
    const std::string cycleMicroseconds = std::to_string (blockSize * 1000000 / sampleRate);
    // The pause follows from the period by integer division: 256 * 1000000 / 48000 gives 5333
    // microseconds per cycle.
    server = std::make_unique<TestChild> (std::vector<std::string> { "jackd",
                                                                     "--no-realtime",
                                                                     "-S",
                                                                     "-t",
                                                                     "5000",
                                                                     "--port-max",
                                                                     "128",
                                                                     "-n",
                                                                     name,
                                                                     "-d",
                                                                     "dummy",
                                                                     "-r",
                                                                     std::to_string (sampleRate),
                                                                     "-p",
                                                                     std::to_string (blockSize),
                                                                     "-w",
                                                                     cycleMicroseconds,
                                                                     "-C",
                                                                     "2",
                                                                     "-P",
                                                                     "2" },
                                          folder + "/jackd.log");

    // The loop also ends as soon as jackd exits, so a server that fails to start is reported at
    // once with up left false.
    const auto deadline = after (30.0); // a busy machine may take seconds to start it
    while (server->isRunning() && Clock::now() < deadline)
    {
        jack_status_t status {};
        // JackNoStartServer makes the ping fail while the server is not ready instead of letting
        // libjack start one of its own.
        if (auto* c = jack_client_open ("plimo-test-ping", JackNoStartServer, &status))
        {
            jack_client_close (c);
            up = true;
            return;
        }
        nap();
    }
}

JackTestServer::~JackTestServer()
{
    server->stop();
    // Only entries whose file name holds the server name between underscores are removed, and
    // errors are ignored, so a missing /dev/shm or a busy file does not throw from the destructor.
    const std::string ours = "_" + name + "_";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator ("/dev/shm", error))
        if (entry.path().filename().string().find (ours) != std::string::npos)
            std::filesystem::remove (entry.path(), error);
}

//==============================================================================
JackProbe::JackProbe (float frequencyHz, float level) : frequency (frequencyHz), amplitude (level)
{
    // Four seconds per channel (192000 frames) caps every recording; the buffers are sized here so
    // the callback never allocates.
    for (auto& channel : recorded)
        channel.assign ((size_t) JackTestServer::sampleRate * 4, 0.0f);

    jack_status_t status {};
    client = jack_client_open ("plimo-probe", JackNoStartServer, &status);
    if (client == nullptr)
        return;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto index = std::to_string (ch + 1);
        tone[ch] = jack_port_register (client, ("tone_" + index).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        hear[ch] = jack_port_register (client, ("hear_" + index).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    const bool registered = tone[0] != nullptr && tone[1] != nullptr && hear[0] != nullptr && hear[1] != nullptr;
    // Any failure leaves client null, so isOpen() reports it and the destructor has nothing to
    // close.
    if (! registered || jack_set_process_callback (client, process, this) != 0 || jack_activate (client) != 0)
    {
        jack_client_close (client);
        client = nullptr;
    }
}

JackProbe::~JackProbe()
{
    if (client != nullptr)
        jack_client_close (client);
}

std::string JackProbe::name() const
{
    return client != nullptr ? jack_get_client_name (client) : std::string();
}

bool JackProbe::waitForPorts (const std::vector<std::string>& ports, double timeoutSeconds,
                              const std::function<bool()>& keepWaiting)
{
    const auto deadline = after (timeoutSeconds);
    // keepWaiting is asked each round, so a started program that exits ends the wait early instead
    // of after the full timeout.
    while (Clock::now() < deadline && keepWaiting())
    {
        bool all = true;
        for (const auto& port : ports)
            all = all && jack_port_by_name (client, port.c_str()) != nullptr;
        if (all)
            return true;
        nap();
    }
    return false;
}

bool JackProbe::connect (const std::string& source, const std::string& destination, double timeoutSeconds)
{
    const auto deadline = after (timeoutSeconds);
    for (;;)
    {
        const int result = jack_connect (client, source.c_str(), destination.c_str());
        // An existing connection also counts as success, so connecting the same ports twice is
        // harmless.
        if (result == 0 || result == EEXIST)
            return true;
        if (Clock::now() >= deadline)
            return false;
        nap();
    }
}

bool JackProbe::record (int frames, std::vector<float>& left, std::vector<float>& right, double timeoutSeconds)
{
    // Requests longer than the buffer are clamped to its four seconds.
    frames = std::min (frames, (int) recorded[0].size());
    {
        const std::lock_guard<std::mutex> lock (recording);
        // Resetting done and setting wanted under the lock means the callback sees both together
        // and begins the new recording at the buffer's start.
        done = 0;
        wanted = frames;
    }

    const auto deadline = after (timeoutSeconds);
    while (done.load() < frames && Clock::now() < deadline)
        nap();

    const std::lock_guard<std::mutex> lock (recording);
    // On timeout the frames gathered so far are still handed back, with false as the result.
    const bool complete = done.load() >= frames;
    // With wanted at zero the callback's count turns zero or negative, so nothing is written
    // between recordings.
    wanted = 0;
    left.assign (recorded[0].begin(), recorded[0].begin() + done.load());
    right.assign (recorded[1].begin(), recorded[1].begin() + done.load());
    return complete;
}

int JackProbe::process (jack_nframes_t frames, void* arg)
{
    auto& self = *static_cast<JackProbe*> (arg);
    const int n = (int) frames;

    auto* out1 = static_cast<float*> (jack_port_get_buffer (self.tone[0], frames));
    auto* out2 = static_cast<float*> (jack_port_get_buffer (self.tone[1], frames));
    // At 480 Hz and 48 kHz each sample advances the phase by 2π/100, one period every 100 samples.
    const double step = 2.0 * M_PI * self.frequency / JackTestServer::sampleRate;
    for (int i = 0; i < n; ++i)
    {
        out1[i] = out2[i] = self.amplitude * (float) std::sin (self.phase);
        // Wrapping the phase keeps it small so the sine keeps its precision over long runs.
        self.phase = std::fmod (self.phase + step, 2.0 * M_PI);
    }

    // The test thread holds the lock only while it starts or ends a recording, so a cycle
    // that finds it taken has nothing to record: the recording stays contiguous.
    if (self.recording.try_lock())
    {
        const int start = self.done.load();
        // For a request of 1024 frames in 256-frame cycles, four cycles fill it and later ones get
        // a count of zero.
        const int count = std::min (n, self.wanted.load() - start);
        for (int ch = 0; ch < 2 && count > 0; ++ch)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (self.hear[ch], frames));
            std::copy (in, in + count, self.recorded[ch].begin() + start);
        }
        if (count > 0)
            self.done = start + count;
        self.recording.unlock();
    }
    return 0;
}
