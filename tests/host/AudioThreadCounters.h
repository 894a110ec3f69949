#pragma once

// Heap and mutex calls made on the audio thread, by this program or by anything it has
// loaded (the VST3 module included): this program replaces the C library's allocation
// functions and pthread_mutex_lock for the whole process, and they count only on a thread
// inside a Scope.
namespace audio_thread_counters
{
struct Counts
{
    long allocations = 0; // malloc, calloc, realloc and the aligned allocations
    long frees = 0;       // free of a block
    long locks = 0;       // pthread_mutex_lock and pthread_mutex_trylock
    long moduleLocks = 0; // the locks among them called from the module's own code
};

// [audio] Counts this thread's calls while alive.
struct Scope
{
    Scope() noexcept;
    ~Scope();
    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};

// [message] Names the module whose locks count apart: the loaded library whose file name
// ends with fileNameEnd. False when no such library is loaded.
bool attributeLocksTo (const char* fileNameEnd) noexcept;

Counts read() noexcept; // [any]
void reset() noexcept;  // [any] while no thread counts
} // namespace audio_thread_counters
