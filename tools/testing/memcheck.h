// Running a program under valgrind's memcheck and reading its XML report:
// the options the memory tests use, the errors the report lists, and which of
// them belong to the program under test rather than to the libraries it
// calls. Test support, not program code.
#pragma once

#include <string>
#include <vector>

struct MemcheckFrame {
    std::string function; // empty when valgrind had no symbol
    std::string object;   // empty when valgrind knew no object (code since unloaded)
};

struct MemcheckError {
    std::string kind; // InvalidRead, UninitCondition, Leak_DefinitelyLost, ...
    std::string what;
    std::vector<MemcheckFrame> stack; // innermost first
};

// The valgrind executable and its arguments for a run of `program` that
// writes its XML report to `xmlPath`: every error, full leak check, and the
// definitely lost blocks listed as errors. Possibly lost blocks are not:
// threads still running at exit (the render pass's workers) hold their own
// stacks and thread-local storage through interior pointers, which memcheck
// counts as possible leaks. Empty when valgrind is not on PATH.
std::vector<std::string> memcheckCommand(const std::string& xmlPath, const std::string& program);

// The errors of a finished report. False, with a reason, when the file is
// missing or ends before valgrind's closing tag (the run did not finish).
bool readMemcheckReport(const std::string& xmlPath, std::vector<MemcheckError>& errors,
                        std::string& reason);

// Whether the error is the program's own: its innermost frame outside the
// allocator, the C, C++ and maths runtimes and the dynamic loader lies in
// `program`. A leak is then a block our code allocated itself, an invalid
// access one our code made itself (possibly through memcpy and the like). A
// fault inside GL, X or GLUT code that our code merely called is theirs.
bool isProgramsOwn(const MemcheckError& error, const std::string& program);

// One line: kind, what, and the first few frames.
std::string describeError(const MemcheckError& error);

// The errors of `program`'s own, and the others described one to a line.
std::vector<MemcheckError> programsOwnErrors(const std::vector<MemcheckError>& errors,
                                             const std::string& program, std::string& others);
