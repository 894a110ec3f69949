#pragma once

#include <cerrno>
#include <ctime>
#include <semaphore.h>

// A wake-up signal the audio thread can post without taking a lock or waiting
// (juce::Thread::notify locks a mutex). Backed by a POSIX semaphore.
class Wakeup
{
public:
    Wakeup() noexcept { sem_init (&sem, 0, 0); }
    ~Wakeup() { sem_destroy (&sem); }

    // Wakes a waiter; extra posts while nobody waits are collapsed. [audio] [analysis] [message] lock-free
    void post() noexcept
    {
        int value = 0;
        if (sem_getvalue (&sem, &value) == 0 && value > 0)
            return;
        sem_post (&sem);
    }

    // Waits up to timeoutMs; true when woken by post. The deadline is on the monotonic
    // clock: a step of the wall clock (a time server's correction, a user setting the
    // clock back) neither lengthens nor shortens the wait. [analysis] [audio] (offline only)
    bool wait (int timeoutMs) noexcept
    {
        timespec deadline {};
        clock_gettime (CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += (long) (timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        for (;;)
        {
            if (sem_clockwait (&sem, CLOCK_MONOTONIC, &deadline) == 0)
                return true;
            if (errno != EINTR)
                return false;
        }
    }

private:
    sem_t sem;
    Wakeup (const Wakeup&) = delete;
    Wakeup& operator= (const Wakeup&) = delete;
};
