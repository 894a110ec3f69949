// Proves the audio thread's rules: processBlock neither allocates, frees nor locks.
// This binary replaces the global allocation functions and pthread_mutex_lock with
// counting versions; they count only on a thread that has switched counting on, and
// only around processBlock.
#include "TestHelpers.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Thread-local, so only the thread inside a CountingScope counts; allocations and locks made
// meanwhile by other threads of the test binary leave the counters alone.
thread_local bool counting = false;
// Atomic so a counting thread's increments and the test's later loads never race; only resetCounts
// sets them back to zero.
std::atomic<int> allocations { 0 };
std::atomic<int> deallocations { 0 };
std::atomic<int> locks { 0 };

// Every plain and nothrow new comes here. The count is taken before allocating, so a failed
// request is counted too. A request of 0 bytes asks for 1, so new of size 0 still yields a
// distinct non-null pointer. std::malloc resolves to the malloc defined further down, so a
// failFrom limit also makes this throw std::bad_alloc.
void* countedAlloc (std::size_t size)
{
    if (counting)
        allocations.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc (std::size_t size, std::align_val_t align)
{
    if (counting)
        allocations.fetch_add (1);
    void* p = nullptr;
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller ones are
    // raised: an alignment of 4 becomes 8 where pointers are 8 bytes. A nonzero result means
    // failure and becomes std::bad_alloc.
    if (posix_memalign (&p, juce::jmax (sizeof (void*), (std::size_t) align), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

void countedFree (void* p) noexcept
{
    // Deleting null does nothing, so it is not counted. One std::free serves memory from both
    // malloc and posix_memalign, which is why every delete form below ends here.
    if (counting && p != nullptr)
        deallocations.fetch_add (1);
    std::free (p);
}

// Switches counting on for its own thread only, and off at the end of the scope, also when the
// counted code throws.
struct CountingScope
{
    CountingScope() { counting = true; }
    ~CountingScope() { counting = false; }
};
} // namespace

void* operator new (std::size_t s)
{
    return countedAlloc (s);
}
void* operator new[] (std::size_t s)
{
    return countedAlloc (s);
}
// The nothrow form must not throw, so the std::bad_alloc from countedAlloc is caught and becomes
// nullptr.
void* operator new (std::size_t s, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAlloc (s);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t s, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAlloc (s);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t s, std::align_val_t a)
{
    return countedAlignedAlloc (s, a);
}
void* operator new[] (std::size_t s, std::align_val_t a)
{
    return countedAlignedAlloc (s, a);
}
void operator delete (void* p) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p) noexcept
{
    countedFree (p);
}
// The size and alignment arguments are ignored because std::free needs neither.
void operator delete (void* p, std::size_t) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    countedFree (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    countedFree (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    countedFree (p);
}

// Allocation failures on demand: while failFrom is set on a thread, every malloc or calloc
// of that many bytes or more on it fails, as it would when memory runs out.
thread_local std::size_t failFrom = 0;
// glibc's own allocator entry points; the malloc and calloc below forward to them instead of to
// themselves, which would recurse.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* malloc (std::size_t size)
{
    // A failFrom of 0 switches failure off. With failFrom at 20 MiB, a 32 MB request gets nullptr
    // while a 512-sample float buffer of 2 KB is served.
    return failFrom != 0 && size >= failFrom ? nullptr : __libc_malloc (size);
}
extern "C" void* calloc (std::size_t count, std::size_t size)
{
    // The threshold applies to the total of count × size bytes.
    return failFrom != 0 && count * size >= failFrom ? nullptr : __libc_calloc (count, size);
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    using Fn = int (*) (pthread_mutex_t*);
    // dlsym with RTLD_NEXT finds the next pthread_mutex_lock after this one in symbol lookup
    // order, the library's own; the static local looks it up once, on the first call.
    static Fn real = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    // Each lock attempt on a counting thread is counted before the real lock runs, whether or not
    // the mutex was free.
    if (counting)
        locks.fetch_add (1);
    return real (m);
}

using namespace testing_support;

namespace
{
// Holds a prepared processor together with the play head it reads from.
struct AudioThreadRun
{
    PlimoProcessor processor;
    FakePlayHead head;
    double ppq = 0.0;
    int blockIndex = 0;

    // Prepares at 48 kHz with blocks of at most 512 samples; later checks of sampleRate and
    // maxBlockSize compare against these two values.
    AudioThreadRun()
    {
        processor.prepareToPlay (48000.0, 512);
        processor.setPlayHead (&head);
    }
    // head is declared after processor and so destroyed first; detaching here keeps the processor
    // from holding a pointer to a destroyed play head while it is torn down.
    ~AudioThreadRun() { processor.setPlayHead (nullptr); }

    // Processes one block of a tonal input at 120 BPM while counting.
    void block (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        // The signal is a sine advancing 0.05 radians per sample, continued across blocks through
        // blockIndex × n (block 2 of 512 samples starts at sample 1024), plus a 0.6 spike wherever
        // the in-block index is a multiple of 97.
        const int n = buffer.getNumSamples();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i,
                                  0.3f * std::sin (0.05f * (float) (blockIndex * n + i)) + (i % 97 == 0 ? 0.6f : 0.0f));
        // Sets 120 BPM, playing, at the current ppq, before the block and outside the counted
        // region.
        head.set (120.0, true, ppq);
        {
            // Only processBlock runs with counting on; filling the buffer and moving the play head
            // are never counted.
            CountingScope scope;
            processor.processBlock (buffer, midi);
        }
        // At 120 BPM a beat lasts 0.5 s, 24000 samples at the 48 kHz set in the constructor, so a
        // 512-sample block advances ppq by 512 / 24000 ≈ 0.0213 beats.
        ppq += n / 24000.0;
        ++blockIndex;
    }
};

void expectNothingCounted()
{
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (deallocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
}

void resetCounts()
{
    allocations = 0;
    deallocations = 0;
    locks = 0;
}
} // namespace

// Shows the replacements are in force, without which every other test would pass with nothing
// counted: new of a vector of 100 ints allocates the vector and its storage, delete frees both,
// and std::mutex::lock is expected to reach pthread_mutex_lock.
TEST (Realtime, CountersSeeAllocationsAndLocks)
{
    resetCounts();
    {
        CountingScope scope;
        auto* v = new std::vector<int> (100);
        delete v;
        std::mutex m;
        m.lock();
        m.unlock();
    }
    EXPECT_GE (allocations.load(), 2);
    EXPECT_GE (deallocations.load(), 2);
    EXPECT_GE (locks.load(), 1);
    // Leaves the shared counters at zero for whichever test runs next.
    resetCounts();
}

TEST (Realtime, StepModeWithLiveCaptureCompleting)
{
    AudioThreadRun run;
    run.processor.applyEdit (
        [] (pl::Model& m)
        {
            m.numSteps = 4;
            m.mode = PlayMode::sequencer;
        },
        false);
    // The bank's steps are changed in the edit model directly rather than through applyEdit, and
    // publishSnapshot follows before the first block.
    for (auto& s : run.processor.edits.model.banks[0])
    {
        s.filter = 0.4f;
        s.stutter = 4;
        s.pan = 0.5f;
    }
    run.processor.publishSnapshot();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    resetCounts();
    // 400 blocks × 512 samples = 204800 samples, about 8.5 beats at 24000 samples per beat.
    for (int b = 0; b < 400; ++b) // about eight loops of one beat
    {
        run.block (buffer, midi);
        // Resetting drops the counts of blocks 0 to 200, so the final check covers blocks 201 to
        // 399, which must play on at the new division without allocating or locking.
        if (b == 200)
        {
            run.processor.applyEdit ([] (pl::Model& m) { m.division = 6; }, false); // outside the counted region
            resetCounts();
        }
    }
    // The run must have captured at least four times, so the capture path really ran while
    // counted.
    EXPECT_TRUE (run.processor.loopCaptured.load());
    EXPECT_GE (run.processor.capture.captureGeneration, 4);
    expectNothingCounted();
}

TEST (Realtime, BypassSwitchedWhilePlaying)
{
    AudioThreadRun run;
    run.processor.applyEdit (
        [] (pl::Model& m)
        {
            m.numSteps = 4;
            m.mode = PlayMode::sequencer;
        },
        false);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // 120 blocks, about 2.6 beats, run before the counters are reset; the ASSERT stops the test if
    // no loop was captured by then.
    for (int b = 0; b < 120; ++b)
        run.block (buffer, midi);
    ASSERT_TRUE (run.processor.loopCaptured.load());

    auto* bypass = run.processor.getBypassParameter();
    resetCounts();
    // b % 7 toggles at 0, 7, 14, 21 …; b % 21 == 1 adds 1, 22, 43 …, so the pairs 0–1, 21–22 and
    // 42–43 reverse the switch one block after making it. Every change happens between blocks,
    // outside the counted region.
    for (int b = 0; b < 200; ++b)
    {
        // Switched both ways after the fade has settled, and now and then back in mid-fade.
        if (b % 7 == 0 || b % 21 == 1)
            bypass->setValueNotifyingHost (bypass->getValue() >= 0.5f ? 0.0f : 1.0f);
        run.block (buffer, midi);
    }
    expectNothingCounted();
}

TEST (Realtime, PadsModeWithMidiSysexAndAudition)
{
    AudioThreadRun run;
    run.processor.applyEdit (
        [] (pl::Model& m)
        {
            m.numSteps = 4;
            m.mode = PlayMode::sequencer;
        },
        false);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 120; ++b)
        run.block (buffer, midi);
    ASSERT_TRUE (run.processor.loopCaptured.load());

    // Pads mode is switched on only after the loop is captured.
    run.processor.applyEdit (
        [] (pl::Model& m)
        {
            m.mode = PlayMode::pads;
            m.padMode = PadMode::loop;
            m.choke = true;
        },
        false);

    // The 600-byte sysex is built once, before counting, and every addEvent happens between
    // blocks, so growth of the MIDI buffer never counts.
    std::vector<juce::uint8> sysex (600, 0x11);
    const auto longSysex = juce::MidiMessage::createSysExMessage (sysex.data(), (int) sysex.size());
    resetCounts();
    for (int b = 0; b < 200; ++b)
    {
        midi.clear();
        // Note-ons cycle through 60 to 63 and note-offs run two notes behind, at offsets b % 512
        // and (b × 7) % 512: for b = 100, note 60 starts at sample 100 and note 62 stops at sample
        // 188.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + b % 4, (juce::uint8) 100), b % 512);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60 + (b + 2) % 4), (b * 7) % 512);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 3);
        if (b % 10 == 0)
            midi.addEvent (longSysex, 100);
        // Every 25th block requests an audition of pad b % 4: blocks 25, 50, 75 and 100 ask for
        // pads 1, 2, 3 and 0.
        if (b % 25 == 0)
            run.processor.padAuditionRequest.store (b % 4);
        run.block (buffer, midi);
        // Each block must leave the MIDI buffer empty, the long sysex included.
        EXPECT_TRUE (midi.isEmpty());
    }
    expectNothingCounted();
}

TEST (Realtime, NoSourceAndOddBlocks)
{
    AudioThreadRun run;
    juce::MidiBuffer midi;
    resetCounts();
    // No loop has been captured here. Each buffer is built outside the counted region; 513 and
    // 2048 exceed the 512-sample maximum given to prepareToPlay.
    for (int size : { 1, 7, 32, 511, 512, 513, 2048 })
    {
        juce::AudioBuffer<float> buffer (2, size);
        run.block (buffer, midi);
    }
    expectNothingCounted();
}

// prepareToPlay allocates everything new before it touches the old: when an allocation
// fails, the engine keeps its earlier preparation whole and goes on playing, instead of
// writing into buffers of the wrong size or freed ones.
TEST (Realtime, AFailedPrepareKeepsTheEarlierPreparationWhole)
{
    struct Case
    {
        const char* what;
        double rate;
        int block;
        std::size_t failFrom; // bytes
    };
    // 20u << 20 is 20 MiB: each case's largest buffer lies above it, while the buffers for 48 kHz
    // and 512-sample blocks lie below.
    const Case cases[] = {
        { "capture buffers at 192 kHz", 192000.0, 512, 20u << 20 },          // 52 MB each
        { "work buffers of 8M-sample blocks", 48000.0, 8 << 20, 20u << 20 }, // 32 MB each
    };
    for (const auto& c : cases)
    {
        AudioThreadRun run;
        auto& p = run.processor;
        // Taken before the failing prepare: the same capacity and the same buffer address
        // afterwards show the old buffers were neither replaced nor freed.
        const int capacity = p.capture.captureCapacity;
        const auto* buffer0 = p.capture.captureBuffers[0].getReadPointer (0);

        // failFrom is thread-local and cleared straight after, so only allocations made inside
        // this prepareToPlay can fail; if prepareToPlay let the failure escape, the test would end
        // here.
        failFrom = c.failFrom;
        p.prepareToPlay (c.rate, c.block);
        failFrom = 0;

        EXPECT_EQ (p.sampleRate.load(), 48000.0) << c.what;
        EXPECT_EQ (p.maxBlockSize.load(), 512) << c.what;
        EXPECT_EQ (p.capture.captureCapacity, capacity) << c.what;
        EXPECT_EQ (p.capture.captureBuffers[0].getReadPointer (0), buffer0) << c.what;
        // The chain's work buffer keeps the 512 samples of the earlier preparation.
        EXPECT_EQ (p.chain.wetLeft.size(), 512u) << c.what;

        // Still playing and capturing at the old preparation.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        bool finite = true;
        resetCounts();
        // A loop completed at beat 4 plays from beat 8 on, or a later boundary on a busy machine.
        for (int b = 0; b < 800; ++b)
        {
            // 800 blocks × 512 samples ≈ 17 beats, enough for capture and for playback past beat
            // 8.
            run.block (buffer, midi);
            // Once any block holds a non-finite sample, finite stays false.
            finite = finite && allFinite (buffer);
        }
        EXPECT_TRUE (finite) << c.what;
        EXPECT_TRUE (p.loopCaptured.load()) << c.what;
        expectNothingCounted();

        // Memory back: the new preparation takes.
        p.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (p.sampleRate.load(), c.rate) << c.what;
        EXPECT_EQ (p.maxBlockSize.load(), c.block) << c.what;
    }
}
