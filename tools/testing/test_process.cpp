// Shell commands through popen and timeout(1), children through fork and
// execve, files through stdio.
#include "tools/testing/test_process.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

struct timespec now()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

// `text` as one word of sh: in single quotes, each ' written as '\''.
std::string shellWord(const std::string& text)
{
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// Runs in the child between fork and exec: tie its life to ours.
void dieWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
}

std::vector<std::string> changedEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
        result.push_back(*entry);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        for (size_t i = 0; i < result.size();) {
            if (result[i].compare(0, name.size() + 1, name + "=") == 0)
                result.erase(result.begin() + long(i));
            else
                ++i;
        }
        if (change.find('=') != std::string::npos)
            result.push_back(change);
    }
    return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

bool reap(pid_t pid, double timeoutSeconds, int& status)
{
    const struct timespec start = now();
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0)
            return done == pid;
        if (secondsSince(start) > timeoutSeconds)
            return false;
        sleepFor(0.005);
    }
}

} // namespace

int exitCode(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

std::string commandOutput(const std::string& command, int& code, double limitSeconds)
{
    // timeout(1) runs the shell in a process group of its own and signals the
    // whole group, so a pipeline or a child of the command ends with it.
    const std::string limited = "timeout -k 5 " + std::to_string(limitSeconds) + " sh -c " +
                                shellWord(command);
    std::string output;
    std::FILE* pipe = popen(limited.c_str(), "r");
    if (!pipe) {
        code = -1;
        return output;
    }
    char buffer[4096];
    std::size_t size;
    while ((size = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, size);
    code = exitCode(pclose(pipe));
    return output;
}

std::string commandOutputAndErrors(const std::string& command, int& code)
{
    return commandOutput(command + " 2>&1", code);
}

std::string pathTo(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string directories = path == nullptr ? "/usr/bin:/bin" : path;
    for (size_t start = 0; start <= directories.size();) {
        size_t stop = directories.find(':', start);
        if (stop == std::string::npos)
            stop = directories.size();
        const std::string directory = directories.substr(start, stop - start);
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = stop + 1;
    }
    return std::string();
}

bool onPath(const char* program)
{
    return !pathTo(program).empty();
}

std::string readFile(const std::string& path, std::size_t offset)
{
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return text;
    if (offset > 0 && std::fseek(file, long(offset), SEEK_SET) != 0) {
        std::fclose(file);
        return text;
    }
    char buffer[4096];
    std::size_t size;
    while ((size = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, size);
    std::fclose(file);
    return text;
}

std::string makeTemporaryDirectory(const char* stem)
{
    std::string pattern = std::string("/tmp/") + stem + ".XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return "";
    return pattern;
}

void removeTree(const std::string& path)
{
    if (path.empty())
        return;
    int code = 0;
    commandOutput("rm -rf " + shellWord(path), code);
}

Program startProgram(const std::string& path, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& changes, bool captureStderr)
{
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = changedEnvironment(changes);
    std::vector<char*> argvPointers = pointersTo(argv);
    std::vector<char*> envpPointers = pointersTo(envp);

    Program program;
    int errors[2] = {-1, -1};
    if (captureStderr && pipe2(errors, O_CLOEXEC) != 0)
        return program;
    // Closed by a successful exec; otherwise the child writes its errno here,
    // so that a program that cannot run is told from one that ends at once.
    int execFailed[2];
    if (pipe2(execFailed, O_CLOEXEC) != 0) {
        if (captureStderr) {
            close(errors[0]);
            close(errors[1]);
        }
        return program;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        dieWithParent(parent);
        if (captureStderr)
            dup2(errors[1], STDERR_FILENO);
        execve(path.c_str(), argvPointers.data(), envpPointers.data());
        const int reason = errno;
        ssize_t ignored = write(execFailed[1], &reason, sizeof reason);
        (void)ignored;
        _exit(127);
    }
    close(execFailed[1]);
    if (captureStderr)
        close(errors[1]);
    int reason = 0;
    ssize_t got;
    do
        got = read(execFailed[0], &reason, sizeof reason);
    while (got < 0 && errno == EINTR);
    close(execFailed[0]);
    if (pid < 0 || got > 0) {
        if (pid > 0) {
            int status;
            waitpid(pid, &status, 0);
        }
        if (captureStderr)
            close(errors[0]);
        return program;
    }
    program.pid = pid;
    program.stderrFd = captureStderr ? errors[0] : -1;
    return program;
}

bool waitForExit(Program& program, double timeoutSeconds, int& status)
{
    if (program.pid <= 0)
        return false;
    if (!reap(program.pid, timeoutSeconds, status))
        return false;
    program.pid = -1;
    return true;
}

void endProgram(Program& program)
{
    if (program.pid > 0) {
        int status;
        kill(program.pid, SIGKILL);
        waitpid(program.pid, &status, 0);
        program.pid = -1;
    }
    if (program.stderrFd >= 0)
        close(program.stderrFd);
    program.stderrFd = -1;
}

std::string readStderr(Program& program)
{
    std::string text;
    if (program.stderrFd < 0)
        return text;
    fcntl(program.stderrFd, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t n;
    while ((n = read(program.stderrFd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    return text;
}

Finished runToEnd(const std::string& path, const std::vector<std::string>& changes,
                  double timeoutSeconds, const std::vector<std::string>& arguments)
{
    Finished finished;
    const struct timespec start = now();
    Program program = startProgram(path, arguments, changes, true);
    finished.ended = waitForExit(program, timeoutSeconds, finished.status);
    finished.seconds = secondsSince(start);
    finished.stderrText = readStderr(program);
    endProgram(program);
    return finished;
}

long statusKilobytes(pid_t pid, const char* field)
{
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            value = std::atol(line + length + 1);
    std::fclose(status);
    return value;
}

double processorSeconds(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command's name, which is in parentheses and may
    // hold spaces: the state (field 3) first, utime and stime 14 and 15.
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return -1;
    const char* at = stat.c_str() + end + 1;
    unsigned long long times[2] = {0, 0};
    for (int field = 3; field <= 15; ++field) {
        while (*at == ' ')
            ++at;
        if (field >= 14)
            times[field - 14] = std::strtoull(at, nullptr, 10);
        while (*at && *at != ' ')
            ++at;
    }
    return double(times[0] + times[1]) / double(sysconf(_SC_CLK_TCK));
}

double secondsSince(const struct timespec& start)
{
    const struct timespec t = now();
    return double(t.tv_sec - start.tv_sec) + double(t.tv_nsec - start.tv_nsec) * 1e-9;
}

double monotonicSeconds()
{
    const struct timespec t = now();
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void sleepFor(double seconds)
{
    struct timespec interval = {time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    nanosleep(&interval, nullptr);
}

double secondsUnderLoad(double seconds)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int processors = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    double load = 0;
    if (std::sscanf(readFile("/proc/loadavg").c_str(), "%lf", &load) != 1)
        return seconds;
    const double times = load / processors;
    return seconds * (times < 1 ? 1 : times > 10 ? 10 : times);
}

int oneCpuOfThisProcess()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 0;
    int skip = int(getpid() % CPU_COUNT(&cpus));
    for (int k = 0; k < CPU_SETSIZE; ++k)
        if (CPU_ISSET(k, &cpus) && skip-- == 0)
            return k;
    return 0;
}
