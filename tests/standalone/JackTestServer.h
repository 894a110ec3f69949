#pragma once

#include "TestChild.h"

#include <jack/jack.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A JACK server of the test's own: jackd's dummy backend (no sound card), 48 kHz, blocks
// of 256 frames, no realtime scheduling (containers and CI machines grant none), under a
// server name no other program uses. The name is put in JACK_DEFAULT_SERVER, so every
// JACK client of this process and of the programs it starts finds this server.
class JackTestServer
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int blockSize = 256;

    explicit JackTestServer (const std::string& folder);
    // Stops the server and removes what it and its clients leave in /dev/shm (a client
    // killed without closing leaves its semaphore behind).
    ~JackTestServer();

    // True once a client could connect; the server's log otherwise explains.
    bool isUp() const noexcept { return up; }
    std::string log() const { return server->log(); }

private:
    std::string name;
    std::unique_ptr<TestChild> server;
    bool up = false;
};

// A JACK client that plays a sine into whatever its outputs ("tone_1", "tone_2") are
// connected to, and records what reaches its inputs ("hear_1", "hear_2") on request.
class JackProbe
{
public:
    JackProbe (float frequency, float amplitude);
    ~JackProbe();

    bool isOpen() const noexcept { return client != nullptr; }
    std::string name() const;

    // Waits until every named port exists (or, with keepWaiting false, gives up early).
    bool waitForPorts (const std::vector<std::string>& ports, double timeoutSeconds,
                       const std::function<bool()>& keepWaiting);
    // Connects two ports, trying again while their clients are not active yet (JUCE
    // registers its ports some time before it activates its client).
    bool connect (const std::string& source, const std::string& destination, double timeoutSeconds);

    // Records the next frames of both inputs; false when they did not arrive in time.
    bool record (int frames, std::vector<float>& left, std::vector<float>& right, double timeoutSeconds);

    const float frequency, amplitude;

private:
    static int process (jack_nframes_t frames, void* self);

    jack_client_t* client = nullptr;
    jack_port_t* tone[2] {};
    jack_port_t* hear[2] {};
    double phase = 0.0;             // [jack]
    std::vector<float> recorded[2]; // allocated once, filled from the start by each recording
    std::atomic<int> wanted { 0 }, done { 0 };
    std::mutex recording; // a recording's start and end against the callback
};
