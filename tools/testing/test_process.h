// Shell commands and files as tests use them: a command's output with its
// exit code, whether a program is installed, a file's bytes and temporary
// directories. Test support only; children that must outlive one command
// (Xvfb, the program under test) are orbit_animator/tests/xsession.h's.
#pragma once

#include <string>

// The exit code of a waited-for child, or 128 + the signal that ended it.
int exitCode(int waitStatus);

// The standard output of `sh -c command` (append 2>&1 for standard error too).
std::string commandOutput(const std::string& command, int& code);
bool onPath(const char* program);

std::string readFile(const std::string& path);
// A new directory /tmp/STEM.XXXXXX, or "" when none could be made.
std::string makeTemporaryDirectory(const char* stem);
void removeTree(const std::string& path);
