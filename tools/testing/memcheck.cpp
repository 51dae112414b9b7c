// Valgrind memcheck runs and their XML reports, for the memory tests.
#include "tools/testing/memcheck.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// The text between <tag> and </tag> from `from` on, or empty; `end` is set
// past the closing tag (npos when there is none).
std::string element(const std::string& text, const std::string& tag, size_t from, size_t& end)
{
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    const size_t start = text.find(open, from);
    if (start == std::string::npos) {
        end = std::string::npos;
        return std::string();
    }
    const size_t stop = text.find(close, start);
    if (stop == std::string::npos) {
        end = std::string::npos;
        return std::string();
    }
    end = stop + close.size();
    return text.substr(start + open.size(), stop - start - open.size());
}

std::string element(const std::string& text, const std::string& tag)
{
    size_t end;
    return element(text, tag, 0, end);
}

std::string unescaped(std::string text)
{
    const char* const entities[][2] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& entity : entities)
        for (size_t at = text.find(entity[0]); at != std::string::npos;
             at = text.find(entity[0], at + 1))
            text.replace(at, std::string(entity[0]).size(), entity[1]);
    return text;
}

MemcheckError parseError(const std::string& text)
{
    MemcheckError error;
    error.kind = element(text, "kind");
    error.what = element(text, "what");
    if (error.what.empty())
        error.what = element(element(text, "xwhat"), "text");
    error.what = unescaped(error.what);
    // Only the first stack: where the fault happened or the block was
    // allocated. A second one (where a block was freed) follows it.
    const std::string stack = element(text, "stack");
    size_t at = 0;
    for (;;) {
        size_t end;
        const std::string frame = element(stack, "frame", at, end);
        if (end == std::string::npos)
            break;
        error.stack.push_back({unescaped(element(frame, "fn")), element(frame, "obj")});
        at = end;
    }
    return error;
}

bool isRuntimeObject(const std::string& object)
{
    const char* const runtimes[] = {"/vgpreload_", "/libc.so", "/libstdc++.so", "/libm.so",
                                    "/ld-linux", "/libgcc_s.so"};
    for (const char* runtime : runtimes)
        if (object.find(runtime) != std::string::npos)
            return true;
    return false;
}

std::string canonical(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    const std::string result = resolved;
    free(resolved);
    return result;
}

// The first executable `name` on PATH, or empty.
std::string inPath(const std::string& name)
{
    const char* path = getenv("PATH");
    std::stringstream directories(path == nullptr ? "/usr/bin:/bin" : path);
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

} // namespace

std::vector<std::string> memcheckCommand(const std::string& xmlPath, const std::string& program)
{
    const std::string valgrind = inPath("valgrind");
    if (valgrind.empty())
        return {};
    return {valgrind,
            "--tool=memcheck",
            "--error-limit=no",
            "--leak-check=full",
            "--show-leak-kinds=definite",
            "--num-callers=60",
            "--xml=yes",
            "--xml-file=" + xmlPath,
            "--log-file=/dev/null",
            program};
}

bool readMemcheckReport(const std::string& xmlPath, std::vector<MemcheckError>& errors,
                        std::string& reason)
{
    std::ifstream file(xmlPath);
    if (!file) {
        reason = "no report at " + xmlPath;
        return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    if (text.find("</valgrindoutput>") == std::string::npos) {
        reason = "the report ends early: valgrind did not finish";
        return false;
    }
    errors.clear();
    size_t at = 0;
    for (;;) {
        size_t end;
        const std::string one = element(text, "error", at, end);
        if (end == std::string::npos)
            break;
        errors.push_back(parseError(one));
        at = end;
    }
    return true;
}

bool isProgramsOwn(const MemcheckError& error, const std::string& program)
{
    const std::string own = canonical(program);
    for (const MemcheckFrame& frame : error.stack)
        if (!isRuntimeObject(frame.object))
            return !frame.object.empty() && canonical(frame.object) == own;
    return false;
}

std::string describeError(const MemcheckError& error)
{
    std::string line = error.kind + ": " + error.what;
    size_t shown = 0;
    for (const MemcheckFrame& frame : error.stack) {
        if (shown++ == 6)
            break;
        const size_t slash = frame.object.rfind('/');
        line += " | " + (frame.function.empty() ? std::string("?") : frame.function) + " (" +
                (slash == std::string::npos ? frame.object : frame.object.substr(slash + 1)) +
                ")";
    }
    return line;
}

std::vector<MemcheckError> programsOwnErrors(const std::vector<MemcheckError>& errors,
                                             const std::string& program, std::string& others)
{
    std::vector<MemcheckError> own;
    others.clear();
    for (const MemcheckError& error : errors) {
        if (isProgramsOwn(error, program))
            own.push_back(error);
        else
            others += "not ours: " + describeError(error) + "\n";
    }
    return own;
}
