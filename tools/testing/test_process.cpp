// Child processes for tests, on POSIX fork/exec and waitpid.
#include "test_process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int exitCode(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

std::string commandOutput(const std::string& command, int& code)
{
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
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

bool onPath(const char* program)
{
    int code = 0;
    commandOutput(std::string("command -v '") + program + "' >/dev/null 2>&1", code);
    return code == 0;
}

std::string readFile(const std::string& path)
{
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return text;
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
    commandOutput("rm -rf '" + path + "'", code);
}

pid_t startProcess(const char* const* argv, const char* const* extraEnvironment,
                   const char* logPath)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    for (const char* const* entry = extraEnvironment; entry && *entry; ++entry)
        putenv(const_cast<char*>(*entry));
    if (logPath) {
        const int log = open(logPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
            close(log);
        }
    }
    execvp(argv[0], const_cast<char* const*>(argv));
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

namespace {

long nowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

} // namespace

bool waitForExit(pid_t child, int timeoutMs, int& code)
{
    const long deadline = nowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            code = exitCode(status);
            return true;
        }
        if (done < 0 || nowMs() >= deadline)
            return false;
        usleep(20000);
    }
}

void stopProcess(pid_t child)
{
    if (child <= 0)
        return;
    int code = 0;
    kill(child, SIGTERM);
    if (!waitForExit(child, 3000, code)) {
        kill(child, SIGKILL);
        waitForExit(child, 3000, code);
    }
}

bool startXvfb(XServer& server, const char* screen)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    char descriptor[16];
    std::snprintf(descriptor, sizeof descriptor, "%d", pipeEnds[1]);
    const char* argv[] = {"Xvfb",   "-displayfd", descriptor, "-screen", "0", screen,
                          "-nolisten", "tcp",     "-noreset", nullptr};
    server.pid = startProcess(argv, nullptr, "/dev/null");
    close(pipeEnds[1]);
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    pollfd ready = {pipeEnds[0], POLLIN, 0};
    while (poll(&ready, 1, 10000) > 0) {
        char c;
        if (read(pipeEnds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(pipeEnds[0]);
    if (number.empty()) {
        stopProcess(server.pid);
        server.pid = -1;
        return false;
    }
    server.display = ":" + number;
    return true;
}

void stopXvfb(XServer& server)
{
    stopProcess(server.pid);
    server.pid = -1;
}
