// The Windows installer as a user meets it, under Wine in the test run's
// shared prefix: a silent install into a folder of one's choosing puts both
// programs (the build's own files), a Start-menu shortcut for each and the
// uninstaller in place and registers the uninstaller under Add/Remove
// Programs; the installed basin_explorer.exe opens its window; a silent
// uninstall takes all of it away again, registry keys and the folders the
// install made included, but no file of the user's. A /D= switch quoted
// whole is taken. A silent install into a folder that NSIS will not take,
// that cannot be made, that is too long for its files' full paths or that
// refuses files ends with exit code 2 and writes and registers nothing; one
// while a program of the earlier install runs, or while another install
// runs, does the same; one over an earlier install whose uninstaller is gone
// asks nothing and replaces it.
// GoogleTest first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include "tools/testing/wine.h"
#include "tools/testing/x_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string BuildDir = WINDOWS_BUILD_DIR;
const std::string Prefix = WINE_PREFIX_DIR;
// Without spaces, so that the switch reaches the installer unquoted (Wine
// quotes an argument with a space in it), as the uninstaller's _?= must.
const std::string InstallFolder = "C:\\VisualisersTest";
const std::string InstallPath = Prefix + "/drive_c/VisualisersTest";
// As administrator (Wine's user is one) the installer writes the shortcuts
// for all users.
const std::string StartMenuPath =
    Prefix + "/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Visualisers";
const std::string UninstallKey =
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Visualisers]";
// Where an install goes when NSIS does not take the folder asked for.
const std::string DefaultInstallPath = Prefix + "/drive_c/Program Files/Visualisers";
const std::string ProgramsMenuPath =
    Prefix + "/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs";
// The keys of ours that an install writes under HKLM.
const char* const RegistryKeys[] = {
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Visualisers",
    "Software\\Visualisers",
};

struct InstalledFile {
    const char* what;
    std::string path;
};

const InstalledFile installedFiles[] = {
    {"basin_explorer", InstallPath + "/bin/basin_explorer.exe"},
    {"orbit_animator", InstallPath + "/bin/orbit_animator.exe"},
    {"the uninstaller", InstallPath + "/Uninstall.exe"},
    // Named as the Linux menu names the programs.
    {"basin_explorer's shortcut", StartMenuPath + "/Basin Explorer.lnk"},
    {"orbit_animator's shortcut", StartMenuPath + "/Orbit Animator.lnk"},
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

// Whether the machine's registry holds `key` (under HKLM), even empty, as
// A Windows path or key as a .reg file writes it, every backslash doubled.
std::string doubledBackslashes(const std::string& text)
{
    std::string doubled;
    for (const char c : text)
        doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return doubled;
}

// Wine stored it once its server had ended: system.reg names every key on a
// line of its own, its backslashes doubled.
bool registryHas(const std::string& key)
{
    return readFile(Prefix + "/system.reg").find("\n[" + doubledBackslashes(key) + "] ") !=
           std::string::npos;
}

// What an install left of ours: its files, shortcuts and registry keys;
// empty when there is nothing.
std::string leftBehind()
{
    std::string left;
    for (const InstalledFile& file : installedFiles)
        if (exists(file.path))
            left += std::string(" ") + file.what + ";";
    if (exists(StartMenuPath))
        left += " the Start-menu folder;";
    if (exists(DefaultInstallPath))
        left += " the default install folder;";
    for (const char* key : RegistryKeys)
        if (registryHas(key))
            left += std::string(" the key ") + key + ";";
    return left;
}

// `base` and then folders of at most 40 characters below it, `length`
// characters in all.
std::string folderOfLength(std::string base, std::size_t length)
{
    while (base.size() + 1 < length)
        base += "\\" + std::string(std::min<std::size_t>(40, length - base.size() - 1), 'd');
    return base;
}

// The longest install folder the installer takes: its longest file,
// \bin\basin_explorer.exe, and a null fill MAX_PATH's 260 characters.
const std::size_t LongestFolder = 236;

// The names in a folder, one a line; what a refused install must not change.
std::string listing(const std::string& path)
{
    int code = 0;
    return commandOutput("ls -A '" + path + "'", code);
}

// The Add/Remove entry's uninstaller, as the registry holds it.
std::string uninstallStringFor(const std::string& folder)
{
    return "\"UninstallString\"=\"\\\"" + doubledBackslashes(folder) +
           "\\\\Uninstall.exe\\\"\"";
}

class WindowsInstaller : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onPath("makensis"))
            GTEST_SKIP() << "makensis not found (Debian nsis); no installer is made";
        wine = wineBinary();
        if (wine.empty())
            GTEST_SKIP() << "Wine (Debian wine64) not found; the installer is not run";
        installer = findInstaller();
        ASSERT_FALSE(installer.empty()) << "not exactly one *-win64.exe in " << BuildDir;
        ASSERT_FALSE(readFile(Prefix + "/system.reg").empty()) << "no Wine prefix in " << Prefix;
    }

    // A hung installer is ended with its prefix.
    void TearDown() override
    {
        if (!wine.empty())
            endWinePrefix(wine, Prefix);
    }

    // A silent install given `argument` as its last word (Wine quotes it
    // whole when it has a space in it, and puts a backslash before a quote).
    int installWith(const std::string& argument, std::string& said, int seconds = 120)
    {
        return runUnderWine(wine, Prefix, "'" + installer + "' /S '" + argument + "'", seconds,
                            &said);
    }

    int install(const std::string& folder, std::string& said, int seconds = 120)
    {
        return installWith("/D=" + folder, said, seconds);
    }

    int uninstall(const std::string& folder, std::string& said, int seconds = 120)
    {
        return runUnderWine(wine, Prefix, "'" + folder + "\\Uninstall.exe' /S", seconds, &said);
    }

    // Windows programs started together, beside the prefix's other
    // processes (a running basin_explorer.exe, which runUnderWine would wait
    // for): their exit codes, 124 for one that has not ended after a minute.
    std::vector<int> runTogether(const std::vector<std::vector<std::string>>& commands)
    {
        std::vector<Program> programs;
        for (const std::vector<std::string>& words : commands)
            programs.push_back(startProgram(wine, words, wineEnvironment(Prefix, ""), false));
        std::vector<int> codes;
        for (Program& program : programs) {
            int status = 0;
            const bool ended = waitForExit(program, 60, status);
            endProgram(program);
            codes.push_back(ended && WIFEXITED(status) ? WEXITSTATUS(status) : 124);
        }
        return codes;
    }

    int runBeside(const std::vector<std::string>& words) { return runTogether({words})[0]; }

    // A new X session, and in it the installed basin_explorer.exe started the
    // way its shortcut starts it: `window` is the window it shows, 0 (a
    // failure) when none appears within a minute.
    void startInstalledProgram(XSession& session, Program& program, Window& window)
    {
        std::string error;
        ASSERT_TRUE(startXSession(session, error)) << error;
        program = startProgram(wine, {InstallFolder + "\\bin\\basin_explorer.exe"},
                               wineEnvironment(Prefix, session.display), true);
        window = waitForWindow(session.connection, "Orbelin1", nullptr, 60);
        EXPECT_NE(window, 0u) << "the installed basin_explorer.exe showed no window; Wine said: "
                              << readStderr(program);
    }

    std::string wine;
    std::string installer;
};

TEST_F(WindowsInstaller, InstallsBothProgramsStartsThemAndUninstallsSilently)
{
    int code = 0;
    EXPECT_NE(commandOutput("x86_64-w64-mingw32-objdump -f '" + installer + "'", code)
                  .find("pei-x86-64"),
              std::string::npos)
        << "the installer is not a 64-bit program: Debian's wine64 runs no other";
    removeTree(InstallPath);

    std::string said;
    ASSERT_EQ(install(InstallFolder, said),
              0)
        << said;
    for (const InstalledFile& file : installedFiles)
        EXPECT_TRUE(exists(file.path)) << "no " << file.what << " at " << file.path;
    struct Shortcut {
        const char* program;
        const char* name;
    };
    const Shortcut shortcuts[] = {{"basin_explorer", "Basin Explorer"},
                                  {"orbit_animator", "Orbit Animator"}};
    for (const Shortcut& shortcut : shortcuts) {
        const std::string exe = std::string("/bin/") + shortcut.program + ".exe";
        EXPECT_TRUE(readFile(InstallPath + exe) == readFile(BuildDir + exe))
            << "the installed " << shortcut.program << ".exe is not the build's";
        const std::string target = InstallFolder + "\\bin\\" + shortcut.program + ".exe";
        EXPECT_NE(readFile(StartMenuPath + "/" + shortcut.name + ".lnk").find(target),
                  std::string::npos)
            << shortcut.name << " does not lead to " << target;
    }
    const std::string entry = uninstallEntry();
    ASSERT_FALSE(entry.empty()) << "no Add/Remove Programs entry " << UninstallKey;
    EXPECT_NE(entry.find("\"DisplayName\"=\"Visualisers\""), std::string::npos) << entry;
    EXPECT_NE(entry.find(uninstallStringFor(InstallFolder)), std::string::npos) << entry;

    // A second install into the same folder replaces the first: the first
    // one's uninstaller runs in place, and everything is there again.
    ASSERT_EQ(install(InstallFolder, said),
              0)
        << "the second install: " << said;
    for (const InstalledFile& file : installedFiles)
        EXPECT_TRUE(exists(file.path)) << "after a second install, no " << file.what;
    // The same values, under a key with a new time.
    const std::string values = entry.substr(std::min(entry.find("\n\""), entry.size()));
    const std::string again = uninstallEntry();
    EXPECT_EQ(again.substr(std::min(again.find("\n\""), again.size())), values)
        << "the second install changed the Add/Remove entry";

    // The installed program, started the way its shortcut starts it.
    XSession session;
    Program program;
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(startInstalledProgram(session, program, window));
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
    ASSERT_EQ(uninstall(InstallFolder, said), 0)
        << said;
    for (const InstalledFile& file : installedFiles)
        EXPECT_FALSE(exists(file.path)) << file.what << " is still at " << file.path;
    EXPECT_FALSE(exists(InstallPath)) << InstallPath << " is left behind";
    EXPECT_FALSE(exists(StartMenuPath)) << StartMenuPath << " is left behind";
    EXPECT_EQ(uninstallEntry(), "") << "the Add/Remove Programs entry stays";
    for (const char* key : RegistryKeys)
        EXPECT_FALSE(registryHas(key)) << "the uninstall leaves the key " << key;
}

// Folders that NSIS will not take (it would install into its default
// folder instead) and folders that Windows (here Wine) will not make: the
// install must end with exit code 2 and write and register nothing, rather
// than report success or register an uninstaller that is not there.
TEST_F(WindowsInstaller, SilentInstallIntoAFolderItCannotTakeEndsWithTwoAndLeavesNothing)
{
    struct Case {
        const char* name;
        std::string argument;
    };
    const Case cases[] = {
        {"an existing file", "/D=C:\\visualisers-afile"},
        {"a device", "/D=C:\\con"},
        {"a folder below a device", "/D=C:\\nul\\x"},
        {"a drive without a folder", "/D=C:"},
        {"a relative path", "/D=relative\\path"},
        // Wine quotes the switch whole: "/D=relative path".
        {"a relative path, the switch quoted", "/D=relative path"},
        // Wine writes \"/D=...\", which NSIS reads as no switch at all.
        {"a /D= after a quote", "\"/D=C:\\VisualisersAfterQuote\""},
        {"a folder in /proc", "/D=Z:\\proc\\visualisers"},
        {"a folder name of 300 characters", "/D=C:\\" + std::string(300, 'v')},
        {"a folder of 296 characters", "/D=" + folderOfLength("C:\\VisualisersLong", 296)},
        {"a folder one character too long",
         "/D=" + folderOfLength("C:\\VisualisersLong", LongestFolder + 1)},
    };
    ASSERT_EQ(leftBehind(), "") << "an earlier install is in the way";
    const std::string afile = Prefix + "/drive_c/visualisers-afile";
    int code = 0;
    commandOutput("echo mine > '" + afile + "'", code);
    ASSERT_EQ(code, 0);
    const std::string driveBefore = listing(Prefix + "/drive_c");
    const std::string programFilesBefore = listing(Prefix + "/drive_c/Program Files");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.argument);
        std::string said;
        EXPECT_EQ(installWith(c.argument, said), 2) << "(124: it did not end) " << said;
        EXPECT_EQ(leftBehind(), "") << "left behind by the refused install";
        EXPECT_EQ(listing(Prefix + "/drive_c"), driveBefore) << "the refused install wrote to C:";
        EXPECT_EQ(listing(Prefix + "/drive_c/Program Files"), programFilesBefore);
    }
    EXPECT_EQ(readFile(afile), "mine\n") << "the existing file was changed";
    std::remove(afile.c_str());
}

// An existing install folder, bin included, that refuses files (here a
// read-only bind mount): creating the folders succeeds, every file would be
// refused. Only root can mount.
TEST_F(WindowsInstaller, SilentInstallIntoAFolderThatRefusesFilesEndsWithTwo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: no read-only bind mount for an install folder that refuses files";
    ASSERT_EQ(leftBehind(), "") << "an earlier install is in the way";
    const std::string folder = Prefix + "/drive_c/VisualisersReadOnly";
    int code = 0;
    commandOutput("mkdir -p '" + folder + "/bin' && mount --bind '" + folder + "' '" + folder +
                      "' && mount -o remount,bind,ro '" + folder + "' '" + folder + "'",
                  code);
    if (code != 0) {
        commandOutput("umount '" + folder + "' 2>/dev/null", code);
        removeTree(folder);
        GTEST_SKIP() << "mount refused a read-only bind mount here";
    }
    std::string said;
    const int installed = install("C:\\VisualisersReadOnly", said);
    commandOutput("umount '" + folder + "'", code);
    EXPECT_EQ(code, 0) << "could not unmount " << folder;
    EXPECT_EQ(installed, 2) << "(124: it did not end) " << said;
    EXPECT_EQ(leftBehind(), "") << "left behind by the refused install";
    EXPECT_EQ(listing(folder), "bin\n");
    removeTree(folder);
}

// The install makes the folders on the way to its folder; the uninstall
// takes away those, once empty, and none that was there before, nor a file
// that the user put into one of them. A second install into another folder
// does the same for the first one's folders, the first of the longest
// length taken (its uninstaller, run in place, must still reach its files),
// the second given with its switch quoted whole (it has a space in it).
TEST_F(WindowsInstaller, UninstallRemovesTheFoldersTheInstallMadeAndNoOther)
{
    ASSERT_EQ(leftBehind(), "") << "an earlier install is in the way";
    const std::string kept = Prefix + "/drive_c/VisualisersKept";
    removeTree(kept);
    int code = 0;
    commandOutput("mkdir '" + kept + "'", code);
    ASSERT_EQ(code, 0);
    const std::string longest = folderOfLength("C:\\VisualisersKept\\N1", LongestFolder);
    ASSERT_EQ(longest.size(), LongestFolder);
    std::string said;
    ASSERT_EQ(install(longest, said), 0) << said;
    std::string longestPath = Prefix + "/drive_c" + longest.substr(2);
    std::replace(longestPath.begin(), longestPath.end(), '\\', '/');
    ASSERT_TRUE(exists(longestPath + "/bin/basin_explorer.exe"));
    // Wine hands it over as "/D=C:\VisualisersKept\M 1\M2", quotes and all.
    const std::string quoted = "C:\\VisualisersKept\\M 1\\M2";
    ASSERT_EQ(install(quoted, said), 0) << "the second install: " << said;
    EXPECT_TRUE(exists(kept + "/M 1/M2/Uninstall.exe")) << "the quoted /D= was not taken";
    EXPECT_NE(uninstallEntry().find(uninstallStringFor(quoted)), std::string::npos)
        << uninstallEntry();
    EXPECT_EQ(listing(kept), "M 1\n") << "the first install's folders stay after it was replaced";
    const std::string usersFile = kept + "/M 1/notes.txt";
    commandOutput("echo mine > '" + usersFile + "'", code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(uninstall(quoted, said), 0) << said;
    EXPECT_EQ(readFile(usersFile), "mine\n") << "the uninstall took the user's file";
    EXPECT_EQ(listing(kept), "M 1\n") << "the uninstall removed a folder that was there before"
                                      << " or one that holds the user's file";
    EXPECT_EQ(listing(kept + "/M 1"), "notes.txt\n")
        << "the folders the install made stay, or the user's file went";
    EXPECT_EQ(leftBehind(), "") << "left behind by the uninstall";
    removeTree(kept);
}

// Two installs started together, into two folders: the first to start takes
// the machine; the second must end with exit code 2 and write nothing, not
// replace the first while it installs and leave one of them unregistered.
// An install takes seconds, so the two overlap.
TEST_F(WindowsInstaller, TwoInstallsStartedTogetherLeaveOneWholeRegisteredInstall)
{
    ASSERT_EQ(leftBehind(), "") << "an earlier install is in the way";
    const std::string folders[] = {"C:\\VisualisersFirst", "C:\\VisualisersSecond"};
    const std::string paths[] = {Prefix + "/drive_c/VisualisersFirst",
                                 Prefix + "/drive_c/VisualisersSecond"};
    const std::vector<int> codes = runTogether(
        {{installer, "/S", "/D=" + folders[0]}, {installer, "/S", "/D=" + folders[1]}});
    endWinePrefix(wine, Prefix);
    ASSERT_EQ(codes.size(), 2u);
    std::vector<int> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int>{0, 2})) << "exit codes " << codes[0] << " and " << codes[1];
    const int done = codes[0] == 0 ? 0 : 1;
    for (const char* file :
         {"/bin/basin_explorer.exe", "/bin/orbit_animator.exe", "/Uninstall.exe"})
        EXPECT_TRUE(exists(paths[done] + file)) << "no " << file << " in " << paths[done];
    EXPECT_FALSE(exists(paths[1 - done])) << "the refused install wrote " << paths[1 - done];
    EXPECT_NE(uninstallEntry().find(uninstallStringFor(folders[done])), std::string::npos)
        << uninstallEntry();
    std::string said;
    EXPECT_EQ(uninstall(folders[done], said), 0) << said;
    EXPECT_EQ(leftBehind(), "") << "left behind by the uninstall";
    removeTree(paths[0]);
    removeTree(paths[1]);
}

// An install into a new folder while the earlier install's basin_explorer.exe
// runs would uninstall that install but for the running program's file, left
// behind without an uninstaller or an entry. It must stop with exit code 2
// and change nothing; so must the uninstall. Once the program is closed, the
// same install replaces the earlier one whole.
TEST_F(WindowsInstaller, InstallAndUninstallStopWhileAProgramOfTheInstallRuns)
{
    ASSERT_EQ(leftBehind(), "") << "an earlier install is in the way";
    const std::string otherFolder = "C:\\VisualisersOther";
    const std::string otherPath = Prefix + "/drive_c/VisualisersOther";
    removeTree(otherPath);
    std::string said;
    ASSERT_EQ(install(InstallFolder, said), 0) << said;

    XSession session;
    Program program;
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(startInstalledProgram(session, program, window));
    if (window != 0) {
        EXPECT_EQ(runBeside({installer, "/S", "/D=" + otherFolder}), 2)
            << "the install while the program ran";
        EXPECT_FALSE(exists(otherPath)) << "the refused install wrote " << otherPath;
        // In place (_?=), as an install replacing it runs it: an uninstaller
        // started otherwise hands its work to a copy and ends with 0.
        EXPECT_EQ(runBeside({InstallFolder + "\\Uninstall.exe", "/S", "_?=" + InstallFolder}), 2)
            << "the uninstall while the program ran";
        for (const InstalledFile& file : installedFiles)
            EXPECT_TRUE(exists(file.path)) << "the refused install or uninstall removed "
                                           << file.what;
        EXPECT_NE(uninstallEntry().find(uninstallStringFor(InstallFolder)), std::string::npos)
            << "the entry no longer names the running install: " << uninstallEntry();
        sendDeleteWindow(session.connection, window);
        int status = 0;
        waitForExit(program, 20, status);
    }
    endProgram(program);
    endWinePrefix(wine, Prefix);
    stopXSession(session);

    EXPECT_EQ(install(otherFolder, said), 0) << "the install once the program closed: " << said;
    EXPECT_FALSE(exists(InstallPath)) << "the earlier install's folder stays: "
                                      << listing(InstallPath);
    EXPECT_NE(uninstallEntry().find(uninstallStringFor(otherFolder)), std::string::npos)
        << uninstallEntry();
    EXPECT_EQ(uninstall(otherFolder, said), 0) << said;
    EXPECT_FALSE(exists(otherPath)) << otherPath << " is left behind";
    EXPECT_EQ(leftBehind(), "") << "left behind by the uninstall";
}

// An earlier install whose folder has gone, uninstaller and all, while its
// Add/Remove entry and shortcuts stay, in a Start-menu folder of its own: a
// silent install over it must ask nothing (a message box there waits for
// ever), take the dangling shortcuts away and leave one working install.
TEST_F(WindowsInstaller, SilentInstallOverABrokenInstallReplacesItWithoutADialog)
{
    const std::string plan = Prefix + "/drive_c/visualisers-broken.reg";
    {
        std::FILE* file = std::fopen(plan.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fprintf(file,
                     "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\%s]\r\n"
                     "\"UninstallString\"=\"\\\"C:\\\\VisualisersGone\\\\Uninstall.exe\\\"\"\r\n"
                     "\"StartMenu\"=\"Visualisers Old\"\r\n",
                     RegistryKeys[0]);
        std::fclose(file);
    }
    ASSERT_EQ(runUnderWine(wine, Prefix, "regedit /S 'C:\\visualisers-broken.reg'", 60), 0);
    std::remove(plan.c_str());
    ASSERT_TRUE(registryHas(RegistryKeys[0]));
    const std::string oldMenu = ProgramsMenuPath + "/Visualisers Old";
    int code = 0;
    commandOutput("mkdir -p '" + oldMenu + "' && touch '" + oldMenu + "/Uninstall.lnk' '" +
                      oldMenu + "/Basin Explorer.lnk'",
                  code);
    ASSERT_EQ(code, 0);
    removeTree(InstallPath);

    std::string said;
    ASSERT_EQ(install(InstallFolder, said, 60),
              0)
        << "the install over the broken one failed (124: it did not end) " << said;
    for (const InstalledFile& file : installedFiles)
        EXPECT_TRUE(exists(file.path)) << "no " << file.what << " at " << file.path;
    EXPECT_FALSE(exists(oldMenu)) << "the broken install's shortcuts stay: " << listing(oldMenu);
    const std::string entry = uninstallEntry();
    EXPECT_NE(entry.find(uninstallStringFor(InstallFolder)), std::string::npos) << entry;

    ASSERT_EQ(uninstall(InstallFolder, said, 60), 0)
        << said;
    EXPECT_EQ(leftBehind(), "") << "left behind by the uninstall";
}

} // namespace
