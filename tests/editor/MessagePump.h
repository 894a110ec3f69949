#pragma once

#include <functional>

// Runs the message loop of a test program for a while: what asynchronous code (menus shown
// with showMenuAsync, timers, async updates) posts gets dispatched before the test goes on.
namespace editor_testing
{
void pumpMessages (int milliseconds); // [message]

// Pumps until done() holds, at least minMilliseconds and at most timeoutMilliseconds (a
// busy machine may take seconds to map and paint a window; half a minute it never takes);
// returns done(). [message]
bool pumpUntil (const std::function<bool()>& done, int minMilliseconds, int timeoutMilliseconds = 30000);
} // namespace editor_testing
