// Valgrind memcheck runs and their XML reports, for the memory tests.
#include "tools/testing/memcheck.h"

#include "tools/testing/test_process.h"

#include <stdlib.h>

namespace {

// The text between <tag> and </tag> from `from` on, or empty; `end` is set
// past the closing tag (npos when there is none).
std::string element(const std::string& text, const std::string& tag, size_t from, size_t& end)
{
    // The brackets are part of the search text, so asking for "error" passes over <errorcounts>. A
    // tag written with attributes does not match.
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
    // For "<fn>main</fn>" start is 0 and stop is 8: the text is the 8 - 0 - 4 = 4 characters from
    // position 4, "main", and end is 13.
    return text.substr(start + open.size(), stop - start - open.size());
}

// For callers that need only the first such element. With `end` dropped, a missing element and an
// empty one both come back as "".
std::string element(const std::string& text, const std::string& tag)
{
    size_t end;
    return element(text, tag, 0, end);
}

// Every <tag> element of the text, in order.
std::vector<std::string> elements(const std::string& text, const std::string& tag)
{
    std::vector<std::string> all;
    size_t at = 0;
    for (;;) {
        size_t end;
        std::string one = element(text, tag, at, end);
        // `end` decides, not the text: an empty element still counts as an entry, and only a
        // missing one stops the loop.
        if (end == std::string::npos)
            return all;
        all.push_back(one);
        at = end;
    }
}

std::string unescaped(std::string text)
{
    // &amp; comes last, so that "&amp;lt;" ends as the literal text "&lt;" and is not decoded a
    // second time into "<".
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
    // Leak records carry their message as <text> inside <xwhat>, where other errors have a plain
    // <what>.
    if (error.what.empty())
        error.what = element(element(text, "xwhat"), "text");
    error.what = unescaped(error.what);
    // Only the first stack: where the fault happened or the block was
    // allocated. A second one (where a block was freed) follows it.
    for (const std::string& frame : elements(element(text, "stack"), "frame"))
        error.stack.push_back({unescaped(element(frame, "fn")), element(frame, "obj")});
    return error;
}

// Matches part of the path, so version suffixes need no listing: "/libc.so" finds
// "/usr/lib/libc.so.6". The leading slash keeps out names that merely end alike. An empty object
// matches nothing and so is not a runtime.
bool isRuntimeObject(const std::string& object)
{
    const char* const runtimes[] = {"/vgpreload_", "/libc.so", "/libstdc++.so", "/libm.so",
                                    "/ld-linux", "/libgcc_s.so"};
    for (const char* runtime : runtimes)
        if (object.find(runtime) != std::string::npos)
            return true;
    return false;
}

// Resolves links and relative parts, so that two spellings of one file compare equal. A path that
// cannot be resolved is compared as it stands. realpath allocates the buffer when given null,
// hence the free.
std::string canonical(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    const std::string result = resolved;
    free(resolved);
    return result;
}

} // namespace

std::vector<std::string> memcheckCommand(const std::string& xmlPath, const std::string& program)
{
    const std::string valgrind = pathTo("valgrind");
    if (valgrind.empty())
        return {};
    // The program comes last because valgrind passes whatever follows it to the program: a caller
    // can append arguments to this list. The deep caller limit matters to isProgramsOwn, which may
    // have to look past many runtime frames.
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
    const std::string text = readFile(xmlPath);
    if (text.empty()) {
        reason = "no report at " + xmlPath;
        return false;
    }
    if (text.find("</valgrindoutput>") == std::string::npos) {
        reason = "the report ends early: valgrind did not finish";
        return false;
    }
    // Cleared only once the report has proved complete, so a failed read leaves the caller's list
    // as it was.
    errors.clear();
    for (const std::string& one : elements(text, "error"))
        errors.push_back(parseError(one));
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
        // Six frames are printed; the seventh ends the loop.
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
