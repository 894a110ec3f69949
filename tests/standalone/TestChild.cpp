/*
 * Starts a program as a child in a process group of its own with stdout and stderr sent to a log
 * file, and ends it later. isRunning() reaps the child without blocking, and stop() signals the
 * whole group, first with SIGTERM and then with SIGKILL.
 */
#include "TestChild.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TestChild::TestChild (const std::vector<std::string>& arguments, std::string log) : logPath (std::move (log))
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    const int parent = getpid();
    pid = fork();
    if (pid == 0)
    {
        // A group of its own lets stop() reach whatever the program itself starts.
        setpgid (0, 0);
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) // the test died between fork and prctl
            _exit (127);

        const int out = open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
        {
            dup2 (out, STDOUT_FILENO);
            dup2 (out, STDERR_FILENO);
            close (out);
        }
        // A failed exec ends the child with status 127 without running any of the parent's code.
        execvp (argv[0], argv.data());
        _exit (127);
    }
}

TestChild::~TestChild()
{
    stop();
}

bool TestChild::isRunning()
{
    if (pid <= 0)
        return false;
    int status = 0;
    if (waitpid (pid, &status, WNOHANG) == pid)
    {
        // Once reaped the pid is cleared, so later calls report stopped and stop() returns at
        // once.
        pid = -1;
        return false;
    }
    return true;
}

void TestChild::stop (double timeoutSeconds)
{
    if (! isRunning())
        return;

    // A negative pid sends the signal to the whole group.
    kill (-pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (timeoutSeconds);
    while (isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    if (pid > 0)
    {
        kill (-pid, SIGKILL);
        // Waiting after SIGKILL reaps the child so no zombie stays behind.
        waitpid (pid, nullptr, 0);
        pid = -1;
    }
}

std::string TestChild::log() const
{
    std::ifstream in (logPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
