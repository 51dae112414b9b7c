// Shell commands through popen, files through stdio.
#include "test_process.h"

#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>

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
