#pragma once

#include <string>
#include <vector>

// A program a test starts and is sure to stop. It runs in a process group of its own,
// its output goes to a log file (shown when a test fails), and it is killed when the
// object goes, or by the kernel when the test process dies first (a crash, a ctest
// timeout): no server or window outlives the test.
class TestChild
{
public:
    TestChild (const std::vector<std::string>& arguments, std::string logPath);
    ~TestChild();

    TestChild (const TestChild&) = delete;
    TestChild& operator= (const TestChild&) = delete;

    bool started() const noexcept { return pid > 0; }
    bool isRunning();
    std::string log() const;

    // Asks the program to end (SIGTERM), waits up to the timeout, then kills it.
    void stop (double timeoutSeconds = 3.0);

private:
    int pid = -1;
    const std::string logPath;
};
