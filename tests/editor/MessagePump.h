#pragma once

// Runs the message loop of a test program for a while: what asynchronous code (menus shown
// with showMenuAsync, timers, async updates) posts gets dispatched before the test goes on.
namespace editor_testing
{
void pumpMessages (int milliseconds); // [message thread]
} // namespace editor_testing
