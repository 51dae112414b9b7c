// The Windows installer as a user meets it, under Wine in the test run's
// shared prefix: a silent install into a folder of one's choosing puts both
// programs (the build's own files), a Start-menu shortcut for each and the
// uninstaller in place and registers the uninstaller under Add/Remove
// Programs; the installed basin_explorer.exe opens its window; a silent
// uninstall takes all of it away again.
// GoogleTest first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include "tools/testing/wine.h"
#include "tools/testing/x_session.h"

#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

const std::string BuildDir = WINDOWS_BUILD_DIR;
const std::string Prefix = WINE_PREFIX_DIR;
// Without spaces: NSIS reads /D= to the end of its command line, unquoted.
const std::string InstallFolder = "C:\\VisualisersTest";
const std::string InstallPath = Prefix + "/drive_c/VisualisersTest";
// As administrator (Wine's user is one) the installer writes the shortcuts
// for all users.
const std::string StartMenuPath =
    Prefix + "/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Visualisers";
const std::string UninstallKey =
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Visualisers]";

struct InstalledFile {
    const char* what;
    std::string path;
};

const InstalledFile installedFiles[] = {
    {"basin_explorer", InstallPath + "/bin/basin_explorer.exe"},
    {"orbit_animator", InstallPath + "/bin/orbit_animator.exe"},
    {"the uninstaller", InstallPath + "/Uninstall.exe"},
    {"basin_explorer's shortcut", StartMenuPath + "/basin_explorer.lnk"},
    {"orbit_animator's shortcut", StartMenuPath + "/orbit_animator.lnk"},
    {"the uninstaller's shortcut", StartMenuPath + "/Uninstall.lnk"},
};

bool exists(const std::string& path)
{
    int code = 0;
    commandOutput("test -e '" + path + "'", code);
    return code == 0;
}

// The one installer that the windows preset's package target made.
std::string findInstaller()
{
    int code = 0;
    const std::string found =
        commandOutput("ls '" + BuildDir + "'/*-win64.exe 2>/dev/null", code);
    if (code != 0 || found.empty() || found.find('\n') != found.size() - 1)
        return "";
    return found.substr(0, found.size() - 1);
}

// The uninstaller's entry in the machine's registry, as Wine stored it once
// its server had ended; empty when there is none.
std::string uninstallEntry()
{
    const std::string registry = readFile(Prefix + "/system.reg");
    const std::size_t begin = registry.find(UninstallKey);
    if (begin == std::string::npos)
        return "";
    const std::size_t end = registry.find("\n\n", begin);
    return registry.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

TEST(WindowsInstaller, InstallsBothProgramsStartsThemAndUninstallsSilently)
{
    if (!onPath("makensis"))
        GTEST_SKIP() << "makensis not found (Debian nsis); no installer is made";
    const std::string wine = wineBinary();
    if (wine.empty())
        GTEST_SKIP() << "Wine (Debian wine64) not found; the installer is not run";
    const std::string installer = findInstaller();
    ASSERT_FALSE(installer.empty()) << "not exactly one *-win64.exe in " << BuildDir;
    int code = 0;
    EXPECT_NE(commandOutput("x86_64-w64-mingw32-objdump -f '" + installer + "'", code)
                  .find("pei-x86-64"),
              std::string::npos)
        << "the installer is not a 64-bit program: Debian's wine64 runs no other";
    ASSERT_FALSE(readFile(Prefix + "/system.reg").empty()) << "no Wine prefix in " << Prefix;
    removeTree(InstallPath);

    std::string said;
    ASSERT_EQ(runUnderWine(wine, Prefix, "'" + installer + "' /S '/D=" + InstallFolder + "'", 120,
                           &said),
              0)
        << said;
    for (const InstalledFile& file : installedFiles)
        EXPECT_TRUE(exists(file.path)) << "no " << file.what << " at " << file.path;
    for (const char* program : {"basin_explorer", "orbit_animator"}) {
        const std::string exe = std::string("/bin/") + program + ".exe";
        EXPECT_TRUE(readFile(InstallPath + exe) == readFile(BuildDir + exe))
            << "the installed " << program << ".exe is not the build's";
        const std::string target = InstallFolder + "\\bin\\" + program + ".exe";
        EXPECT_NE(readFile(StartMenuPath + "/" + program + ".lnk").find(target),
                  std::string::npos)
            << program << "'s shortcut does not lead to " << target;
    }
    const std::string entry = uninstallEntry();
    ASSERT_FALSE(entry.empty()) << "no Add/Remove Programs entry " << UninstallKey;
    EXPECT_NE(entry.find("\"DisplayName\"=\"Visualisers\""), std::string::npos) << entry;
    EXPECT_NE(entry.find("\"UninstallString\"=\"\\\"C:\\\\VisualisersTest\\\\Uninstall.exe\\\"\""),
              std::string::npos)
        << entry;

    // The installed program, started the way its shortcut starts it.
    XSession session;
    std::string error;
    ASSERT_TRUE(startXSession(session, error)) << error;
    Program program =
        startProgram(wine, {InstallFolder + "\\bin\\basin_explorer.exe"},
                     wineEnvironment(Prefix, session.display), true);
    const Window window = waitForWindow(session.connection, "Orbelin1", nullptr, 60);
    EXPECT_NE(window, 0u) << "the installed basin_explorer.exe showed no window; Wine said: "
                          << readStderr(program);
    if (window != 0) {
        sendDeleteWindow(session.connection, window);
        int status = 0;
        EXPECT_TRUE(waitForExit(program, 20, status) && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0)
            << "the installed basin_explorer.exe did not end with exit code 0 on close";
    }
    endProgram(program);
    endWinePrefix(wine, Prefix);
    stopXSession(session);

    // The uninstaller runs a copy of itself; runUnderWine waits for it too.
    ASSERT_EQ(runUnderWine(wine, Prefix, "'" + InstallFolder + "\\Uninstall.exe' /S", 120, &said),
              0)
        << said;
    for (const InstalledFile& file : installedFiles)
        EXPECT_FALSE(exists(file.path)) << file.what << " is still at " << file.path;
    EXPECT_FALSE(exists(InstallPath)) << InstallPath << " is left behind";
    EXPECT_FALSE(exists(StartMenuPath)) << StartMenuPath << " is left behind";
    EXPECT_EQ(uninstallEntry(), "") << "the Add/Remove Programs entry stays";
}

} // namespace
