// Other programs as tests run them: a shell command's output and exit code
// under a time limit, a program started as a child of this process with its
// own arguments and environment, waited for with a timeout and ended by its
// process id alone, and the files and folders tests read and make. Test
// support only: nothing here knows about X (tools/testing/x_session.h does).
#pragma once

#include <sys/types.h>
#include <time.h>

#include <string>
#include <vector>

// The exit code of a waited-for child, or 128 + the signal that ended it.
int exitCode(int waitStatus);

// The standard output of `sh -c command` (append 2>&1 for standard error
// too). The whole command, pipelines included, is ended after
// `limitSeconds`; `code` is then 124, as timeout(1) reports it.
std::string commandOutput(const std::string& command, int& code, double limitSeconds = 120);
// Standard output and error of `sh -c command`, as the one stream.
std::string commandOutputAndErrors(const std::string& command, int& code);
// The first executable `program` on PATH, or empty.
std::string pathTo(const char* program);
bool onPath(const char* program);

// The file's bytes from `offset` on; empty when it cannot be read.
std::string readFile(const std::string& path, std::size_t offset = 0);
// A new directory /tmp/STEM.XXXXXX, or "" when none could be made.
std::string makeTemporaryDirectory(const char* stem);
void removeTree(const std::string& path);

struct Program {
    pid_t pid = -1;    // -1 when not started, or once reaped
    int stderrFd = -1; // read end of the program's stderr, or -1 if not captured
};

// Starts `path` (a path, not looked up on PATH) with `arguments`, in this
// process's environment changed by `changes`: "NAME=value" sets a variable,
// a bare "NAME" removes it. Standard output is this process's. The child
// dies with this process, so a failed test leaves nothing running. pid is -1
// when the program could not be started at all.
Program startProgram(const std::string& path, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& changes, bool captureStderr);

// Waits until the program ends or the timeout passes (0: just look); true,
// with the wait status, if it ended. The program is then reaped.
bool waitForExit(Program& program, double timeoutSeconds, int& status);
// Ends a program that is still running (SIGKILL), reaps it and closes its
// stderr pipe. Does nothing to a program that has been reaped.
void endProgram(Program& program);
// What the program wrote on stderr since the last call; once it has ended,
// all the rest.
std::string readStderr(Program& program);

struct Finished {
    bool ended = false; // false: still running at the timeout, then killed
    int status = 0;     // wait status
    double seconds = 0; // from start to end
    std::string stderrText;
};
// Runs `path` with `arguments` (none unless given) in the environment
// changed by `changes`, to its end or the timeout, capturing its stderr.
Finished runToEnd(const std::string& path, const std::vector<std::string>& changes,
                  double timeoutSeconds, const std::vector<std::string>& arguments = {});

// One of the CPUs this process may run on, for `taskset -c`: another for
// each test process (by its process id), so that tests run side by side do
// not hold their programs to one shared core.
int oneCpuOfThisProcess();

// A field in kB of /proc/PID/status (VmRSS, VmHWM), or -1.
long statusKilobytes(pid_t pid, const char* field);
// The processor time (user and system) the process has taken so far, from
// /proc/PID/stat, or -1.
double processorSeconds(pid_t pid);

// How long a test waits for what a program promises to do within `seconds`
// on an idle machine: that long where the 1-minute load average is no more
// than the processors this process may use, and as many times longer as it
// is above them, up to ten times, so that a hang still fails. A program held
// to one core shares it with that many runnable processes, and is slower by
// as much.
double secondsUnderLoad(double seconds);

double secondsSince(const struct timespec& start);
// CLOCK_MONOTONIC in seconds.
double monotonicSeconds();
void sleepFor(double seconds);
