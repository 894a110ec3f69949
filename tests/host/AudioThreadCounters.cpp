// The replaced C library functions behind the audio thread's counters. They forward to
// glibc's own entry points (__libc_malloc and friends, which never come back here), and
// to the real pthread_mutex_lock, looked up long before any thread counts.
#include "AudioThreadCounters.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
// An initial-exec thread-local of the executable: reading it neither allocates nor locks.
thread_local bool counting = false;
std::atomic<long> allocations { 0 };
std::atomic<long> frees { 0 };
std::atomic<long> locks { 0 };
std::atomic<long> moduleLocks { 0 };
// The module's code, [begin, end): a lock called from there is the module's own.
std::atomic<std::uintptr_t> moduleBegin { 0 }, moduleEnd { 0 };

void countLock (const void* caller) noexcept
{
    if (! counting)
        return;
    locks.fetch_add (1, std::memory_order_relaxed);
    const auto at = reinterpret_cast<std::uintptr_t> (caller);
    if (at >= moduleBegin.load (std::memory_order_relaxed) && at < moduleEnd.load (std::memory_order_relaxed))
        moduleLocks.fetch_add (1, std::memory_order_relaxed);
}

struct CodeRange
{
    const char* fileNameEnd;
    std::uintptr_t begin = 0, end = 0;
};

int findCode (dl_phdr_info* info, std::size_t, void* data)
{
    auto& range = *static_cast<CodeRange*> (data);
    const std::size_t nameLength = std::strlen (info->dlpi_name), endLength = std::strlen (range.fileNameEnd);
    if (nameLength < endLength || std::strcmp (info->dlpi_name + nameLength - endLength, range.fileNameEnd) != 0)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0)
            continue;
        const auto begin = info->dlpi_addr + segment.p_vaddr;
        range.begin = range.begin == 0 ? begin : std::min (range.begin, (std::uintptr_t) begin);
        range.end = std::max (range.end, (std::uintptr_t) (begin + segment.p_memsz));
    }
    return 1;
}

void countAllocation() noexcept
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

// The C library's own function, looked up on its first call: the C++ runtime locks
// mutexes before this file's static objects are built.
using MutexFn = int (*) (pthread_mutex_t*);
MutexFn next (const char* name) noexcept
{
    return reinterpret_cast<MutexFn> (dlsym (RTLD_NEXT, name));
}
} // namespace

namespace audio_thread_counters
{
Scope::Scope() noexcept
{
    counting = true;
}

Scope::~Scope()
{
    counting = false;
}

bool attributeLocksTo (const char* fileNameEnd) noexcept
{
    CodeRange range { fileNameEnd };
    dl_iterate_phdr (findCode, &range);
    moduleBegin = range.begin;
    moduleEnd = range.end;
    return range.begin != 0;
}

Counts read() noexcept
{
    return { allocations.load(), frees.load(), locks.load(), moduleLocks.load() };
}

void reset() noexcept
{
    allocations = 0;
    frees = 0;
    locks = 0;
    moduleLocks = 0;
}
} // namespace audio_thread_counters

extern "C"
{
    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        countAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }

    void free (void* p)
    {
        if (counting && p != nullptr)
            frees.fetch_add (1, std::memory_order_relaxed);
        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        countLock (__builtin_return_address (0));
        static const MutexFn real = next ("pthread_mutex_lock");
        return real (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m)
    {
        countLock (__builtin_return_address (0));
        static const MutexFn real = next ("pthread_mutex_trylock");
        return real (m);
    }
}
