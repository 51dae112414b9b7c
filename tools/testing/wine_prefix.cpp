// wine_prefix create|remove PREFIX: the Wine prefix that the tests of the
// Windows programs share within one test run. create makes it afresh and
// waits until Wine's set-up has ended (about ten seconds); remove ends its
// processes and deletes it. Exits 77, which CTest reports as skipped, when
// Wine is not installed. Wine is found and configured by wine.cpp, as for
// every test that runs a program in the prefix.
#include "tools/testing/test_process.h"
#include "tools/testing/wine.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    const bool create = argc == 3 && std::strcmp(argv[1], "create") == 0;
    if (argc != 3 || (!create && std::strcmp(argv[1], "remove") != 0)) {
        std::fprintf(stderr, "usage: wine_prefix create|remove PREFIX\n");
        return 2;
    }
    const std::string wine = wineBinary();
    if (wine.empty()) {
        std::printf("SKIPPED: Wine (Debian wine64) not found; no prefix for the Windows programs\n");
        return 77;
    }
    const std::string prefix = argv[2];
    endWinePrefix(wine, prefix);
    removeTree(prefix);
    if (!create)
        return 0;
    runUnderWine(wine, prefix, "wineboot --init", 110);
    struct stat registry;
    if (stat((prefix + "/system.reg").c_str(), &registry) != 0) {
        std::printf("wineboot made no prefix in %s\n", prefix.c_str());
        return 1;
    }
    return 0;
}
