// Wine's loader and server, found once per question, and the prefix's life.
#include "tools/testing/wine.h"

#include "tools/testing/test_process.h"

namespace {

std::string wineServer(const std::string& wine)
{
    const std::string sibling = wine.substr(0, wine.rfind('/') + 1) + "wineserver";
    return onPath(sibling.c_str()) ? sibling : "wineserver";
}

// Every Wine call of the tests runs with these. WINEDEBUG=-all keeps Wine's
// own messages (the err:ole lines of a new prefix, and Debian's "it looks like
// wine32 is missing" hint, which its wine script leaves out then) away from
// what the tests read as the program's output. Without Mono and Gecko no
// installer for them asks to run; without winemenubuilder an install writes
// no menu entries, icons or file associations (they would point into a
// prefix that the tests delete). The home is one inside the prefix, so that
// nothing else reaches the user's own either: Wine still makes the folders
// of those entries there, and links the prefix's Desktop and Documents to it.
const char* const DllOverrides = "mscoree,mshtml=;winemenubuilder.exe=d";

std::string homeOf(const std::string& prefix)
{
    return prefix + "/home";
}

std::string inPrefix(const std::string& prefix)
{
    return "HOME='" + homeOf(prefix) + "' WINEPREFIX='" + prefix +
           "' WINEDEBUG=-all WINEDLLOVERRIDES='" + DllOverrides + "' ";
}

} // namespace

std::string wineBinary()
{
    for (const char* candidate : {"/usr/lib/wine/wine64", "wine64", "wine"}) {
        int code = 0;
        const std::string path = commandOutput(std::string("command -v ") + candidate, code);
        if (code == 0 && !path.empty())
            return path.substr(0, path.find('\n'));
    }
    return "";
}

std::vector<std::string> wineEnvironment(const std::string& prefix, const std::string& display)
{
    return {"WINEPREFIX=" + prefix,
            "HOME=" + homeOf(prefix),
            "WINEDEBUG=-all",
            std::string("WINEDLLOVERRIDES=") + DllOverrides,
            display.empty() ? std::string("DISPLAY") : "DISPLAY=" + display,
            "WAYLAND_DISPLAY"};
}

int runUnderWine(const std::string& wine, const std::string& prefix, const std::string& command,
                 double limitSeconds, std::string* output)
{
    int code = 0;
    // `wineserver -w` returns once the prefix's last process has gone: an
    // NSIS uninstaller, for one, hands its work to a copy of itself.
    const std::string said =
        commandOutput("unset DISPLAY WAYLAND_DISPLAY; mkdir -p '" + homeOf(prefix) + "'; " +
                          inPrefix(prefix) + "'" + wine + "' " +
                          command + " 2>&1; status=$?; " + inPrefix(prefix) + "'" +
                          wineServer(wine) + "' -w; exit $status",
                      code, limitSeconds);
    if (output != nullptr)
        *output = said;
    return code;
}

void endWinePrefix(const std::string& wine, const std::string& prefix)
{
    int code = 0;
    const std::string server = "'" + wineServer(wine) + "'";
    commandOutput(inPrefix(prefix) + server + " -k 2>/dev/null; " + inPrefix(prefix) + server +
                      " -w 2>/dev/null",
                  code, 30);
}

std::string withoutWineClientErrors(const std::string& said)
{
    static const std::string Marker = "wine client error:";
    std::string kept;
    std::size_t start = 0;
    while (start < said.size()) {
        std::size_t end = said.find('\n', start);
        end = end == std::string::npos ? said.size() : end + 1;
        if (said.compare(start, Marker.size(), Marker) != 0)
            kept.append(said, start, end - start);
        start = end;
    }
    return kept;
}
