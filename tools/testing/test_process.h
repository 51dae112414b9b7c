// Other programs as tests use them: a shell command's output and exit
// status, a child started with extra environment and waited for with a time
// limit, and a private Xvfb server on a display it chooses itself. For tests
// only; every process started here is ended here, by its own id.
#pragma once

#include <string>

#include <sys/types.h>

// The exit code of a waited-for child, or 128 + the signal that ended it.
int exitCode(int waitStatus);

// The standard output of `sh -c command` (append 2>&1 for standard error too).
std::string commandOutput(const std::string& command, int& code);
bool onPath(const char* program);

std::string readFile(const std::string& path);
// A new directory /tmp/STEM.XXXXXX, or "" when none could be made.
std::string makeTemporaryDirectory(const char* stem);
void removeTree(const std::string& path);

// argv ends with nullptr; extraEnvironment ("NAME=value" strings, ending with
// nullptr) is added to this process's environment. Standard output and error
// go to logPath when it is given. Returns the child's id, or -1.
pid_t startProcess(const char* const* argv, const char* const* extraEnvironment,
                   const char* logPath = nullptr);
// True when the child ended within timeoutMs; code is then its exit code.
bool waitForExit(pid_t child, int timeoutMs, int& code);
// SIGTERM, then SIGKILL after a grace period; the child is reaped.
void stopProcess(pid_t child);

struct XServer {
    pid_t pid;
    std::string display; // ":N"
};
// Xvfb with one screen of the given geometry ("1024x768x24"), on a display
// it picks and reports itself (-displayfd), so parallel tests never collide.
bool startXvfb(XServer& server, const char* screen);
void stopXvfb(XServer& server);
