// The process entry outside Windows, standing in for the start-up code that
// Windows runs before WinMain: the module's instance, no previous instance,
// the command line without the program name, and SW_SHOWDEFAULT, since this
// platform hands no show state to a program. Nothing else.
#include "basin_explorer/platform/win32.h"

#include <cstddef>

namespace {

struct Entry {
    // The longest command line Windows passes, with its terminating zero.
    char commandLine[32768];
};

Entry entry;

// The arguments after the program name, joined by single blanks (WinMain
// does not read them); what does not fit is left off.
void joinArguments(int argc, char** argv)
{
    std::size_t length = 0;
    const std::size_t limit = sizeof entry.commandLine - 1;
    for (int k = 1; k < argc; ++k) {
        for (const char* c = argv[k]; *c && length < limit; ++c)
            entry.commandLine[length++] = *c;
        if (k + 1 < argc && length < limit)
            entry.commandLine[length++] = ' ';
    }
    entry.commandLine[length] = 0;
}

} // namespace

int main(int argc, char** argv)
{
    joinArguments(argc, argv);
    return WinMain(GetModuleHandleA(nullptr), nullptr, entry.commandLine, SW_SHOWDEFAULT);
}
