// The Debian package as a user and the archive's tools meet it: its file
// name and control fields, programs built for the machine its Architecture
// names, lintian and the desktop and AppStream validators on it, exactly
// which files it holds with which modes and owners, and the unpacked
// programs opening their windows on a private Xvfb, as the packaged menu
// entries promise (a cross build's through its emulator). Built and
// unpacked by the package_build set-up test; the package is never installed
// on this machine.
// GoogleTest first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>

#include "basin_explorer/tests/x_picture.h"
#include "packaging/desktop/tests/desktop_entry.h"
#include "tools/icons/icon_files.h"
#include "tools/testing/x_session.h"

#include <X11/Xutil.h>
#include <elf.h>

#include <cstddef>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Unpacked = UNPACKED_DIR;
// build/<name>_<version>_<dpkg --print-architecture>.deb
const std::string PackageFile = PACKAGE_FILE;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string entryPath(const DesktopProgram& p)
{
    return std::string(DATA_DIR) + "/applications/" + p.name + ".desktop";
}

std::string metainfoPath(const DesktopProgram& p)
{
    return std::string(DATA_DIR) + "/metainfo/" + APPSTREAM_ID_PREFIX + "." + p.name +
           ".metainfo.xml";
}

// The package's control fields that `names` lists, by name; empty when
// dpkg-deb cannot read them. Package is always asked for too: dpkg-deb -f
// prints a field asked for alone as its bare value.
std::map<std::string, std::string> controlFields(const std::string& names)
{
    int code = 0;
    const std::string fields =
        commandOutputAndErrors("dpkg-deb -f '" + PackageFile + "' Package " + names, code);
    std::map<std::string, std::string> control;
    if (code != 0) {
        ADD_FAILURE() << fields;
        return control;
    }
    for (const std::string& line : linesOf(fields)) {
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos)
            control[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return control;
}

TEST(DebianPackage, ControlNamesThePackageAndTheLibrariesItsProgramsNeed)
{
    std::map<std::string, std::string> control =
        controlFields("Version Architecture Depends");
    EXPECT_EQ(control["Package"], PACKAGE_NAME);
    EXPECT_EQ(control["Version"], PACKAGE_VERSION);
    EXPECT_EQ(control["Architecture"], std::string(PACKAGE_ARCHITECTURE));
    // Read from the binaries by dpkg-shlibdeps: the C library with a
    // version, and the packages of SDL2 and of freeglut.
    const std::string depends = ", " + control["Depends"];
    for (const char* library : {", libc6 (>= ", ", libsdl2-", ", libglut"})
        EXPECT_NE(depends.find(library), std::string::npos)
            << "no " << library + 2 << " in Depends: " << control["Depends"];
}

// The machine in each packaged program's ELF header is the one of the
// Architecture field: a cross build's package holds the target's programs
// and says so, and dpkg refuses it on any other machine.
TEST(DebianPackage, ProgramsAreBuiltForTheMachineItsArchitectureNames)
{
    struct Machine {
        const char* architecture;
        int elfMachine;
    };
    const Machine machines[] = {
        {"amd64", EM_X86_64}, {"arm64", EM_AARCH64},  {"i386", EM_386},
        {"armhf", EM_ARM},    {"riscv64", EM_RISCV},  {"ppc64el", EM_PPC64},
        {"s390x", EM_S390},   {"mips64el", EM_MIPS},
    };
    const std::string architecture = controlFields("Architecture")["Architecture"];
    int expected = -1;
    for (const Machine& m : machines)
        if (architecture == m.architecture)
            expected = m.elfMachine;
    ASSERT_NE(expected, -1) << "no ELF machine known for Architecture \"" << architecture << "\"";
    for (const DesktopProgram& p : DesktopPrograms) {
        SCOPED_TRACE(p.name);
        const std::string program = readFile(Unpacked + "/" + BIN_DIR + "/" + p.name);
        ASSERT_GE(program.size(), sizeof(Elf64_Ehdr));
        ASSERT_EQ(program.substr(0, SELFMAG), std::string(ELFMAG, SELFMAG));
        // e_machine, in the byte order that e_ident names.
        const auto byte = [&](int k) { return int(static_cast<unsigned char>(program[k])); };
        const int at = offsetof(Elf64_Ehdr, e_machine);
        const int machine = program[EI_DATA] == ELFDATA2MSB ? byte(at) << 8 | byte(at + 1)
                                                            : byte(at + 1) << 8 | byte(at);
        EXPECT_EQ(machine, expected) << "Architecture " << architecture;
    }
}

TEST(DebianPackage, LintianReportsNoErrorAndNoWarning)
{
    // Info tags are shown for the record; they do not fail the package.
    int code = 0;
    const std::string output =
        commandOutputAndErrors("lintian --fail-on error,warning --display-info '" +
                                   PackageFile + "'",
                               code);
    EXPECT_EQ(code, 0) << output;
    for (const std::string& line : linesOf(output)) {
        EXPECT_NE(line.substr(0, 3), "E: ") << line;
        EXPECT_NE(line.substr(0, 3), "W: ") << line;
    }
}

TEST(DebianPackage, MenuEntriesAndMetadataPassTheirValidators)
{
    int code = 0;
    for (const DesktopProgram& p : DesktopPrograms) {
        SCOPED_TRACE(p.name);
        std::string output = commandOutputAndErrors(
            "desktop-file-validate '" + Unpacked + "/" + entryPath(p) + "'", code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(output, "") << "desktop-file-validate prints nothing";

        output = commandOutputAndErrors("appstreamcli validate --no-net --pedantic '" +
                                            Unpacked + "/" + metainfoPath(p) + "'",
                                        code);
        EXPECT_EQ(code, 0) << output;
    }
    // The tree as a whole: each component's launchable names a desktop
    // entry that the package holds.
    const std::string output =
        commandOutputAndErrors("appstreamcli validate-tree --no-net --pedantic '" + Unpacked + "'",
                               code);
    EXPECT_EQ(code, 0) << output;
}

TEST(DebianPackage, HoldsExactlyItsFilesWithDebianModesAndOwners)
{
    std::map<std::string, std::string> expected; // path -> mode and owner
    const std::string file = "-rw-r--r-- root/root";
    for (const DesktopProgram& p : DesktopPrograms) {
        expected[std::string(BIN_DIR) + "/" + p.name] = "-rwxr-xr-x root/root";
        expected[entryPath(p)] = file;
        for (int size : ThemeSizes) {
            const std::string folder = std::to_string(size) + "x" + std::to_string(size);
            expected[std::string(DATA_DIR) + "/icons/hicolor/" + folder + "/apps/" + p.name +
                     ".png"] = file;
        }
        expected[std::string(MAN_DIR) + "/man1/" + p.name + ".1.gz"] = file;
        expected[metainfoPath(p)] = file;
    }
    const std::string doc = std::string(DATA_DIR) + "/doc/" + PACKAGE_NAME;
    expected[doc + "/copyright"] = file;
    expected[doc + "/changelog.Debian.gz"] = file;
    expected[std::string(DATA_DIR) + "/lintian/overrides/" + PACKAGE_NAME] = file;

    int code = 0;
    const std::string listing = commandOutputAndErrors("dpkg-deb -c '" + PackageFile + "'", code);
    ASSERT_EQ(code, 0) << listing;
    // "drwxr-xr-x root/root 0 2026-01-01 00:00 ./usr/bin/": mode, owner,
    // size, date, time, path.
    std::map<std::string, std::string> held;
    for (const std::string& line : linesOf(listing)) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        fields >> mode >> owner >> size >> date >> time >> path;
        ASSERT_EQ(path.substr(0, 2), "./") << line;
        path = path.substr(2);
        if (mode[0] == 'd')
            EXPECT_EQ(mode + " " + owner, "drwxr-xr-x root/root") << line;
        else
            held[path] = mode + " " + owner;
    }
    EXPECT_EQ(held, expected);
}

TEST(DebianPackage, ChangelogNamesThisVersionAndManualPagesRenderCleanly)
{
    int code = 0;
    const std::string changelog =
        commandOutputAndErrors("gzip -dc '" + Unpacked + "/" + DATA_DIR + "/doc/" + PACKAGE_NAME +
                "/changelog.Debian.gz'",
            code);
    ASSERT_EQ(code, 0) << changelog;
    EXPECT_EQ(changelog.substr(0, changelog.find('\n')),
              std::string(PACKAGE_NAME) + " (" + PACKAGE_VERSION + ") unstable; urgency=medium");

    for (const DesktopProgram& p : DesktopPrograms) {
        SCOPED_TRACE(p.name);
        const std::string page = Unpacked + "/" + MAN_DIR + "/man1/" + p.name + ".1.gz";
        // man's warnings go to stderr; the page itself is thrown away.
        const std::string warnings =
            commandOutput("MANWIDTH=80 man --warnings -l '" + page + "' 2>&1 >/dev/null", code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(warnings, "");
        const std::string text = commandOutput("MANWIDTH=80 man -l '" + page + "'", code);
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS"})
            EXPECT_NE(text.find(std::string("\n") + section + "\n"), std::string::npos)
                << "no section " << section;
    }
}

// Each packaged menu entry's command, run from the unpacked tree, opens a
// window with the entry's WM_CLASS; basin_explorer shows its first picture;
// closing the window ends the program with exit code 0.
TEST(DebianPackage, UnpackedProgramsOpenTheWindowsTheirEntriesName)
{
    XSession session;
    std::string error;
    ASSERT_TRUE(startXSession(session, error)) << error;
    for (const DesktopProgram& p : DesktopPrograms) {
        SCOPED_TRACE(p.name);
        const std::string entry = readFile(Unpacked + "/" + entryPath(p));
        const std::string exec = entryValue(entry, "Exec");
        EXPECT_EQ(exec, std::string("/") + BIN_DIR + "/" + p.name);
        const std::string wmClass = entryValue(entry, "StartupWMClass");

        const std::string emulator = TARGET_EMULATOR;
        Program program =
            emulator.empty()
                ? startProgram(Unpacked + exec, {}, displayEnvironment(session.display), true)
                : startProgram(emulator, {Unpacked + exec}, displayEnvironment(session.display),
                               true);
        ASSERT_GT(program.pid, 0);
        const Window window = waitForWindow(session.connection, p.windowClass, wmClass.c_str(), 20);
        EXPECT_NE(window, Window(0))
            << "no window \"" << p.windowClass << "\" of class " << wmClass << " appeared; "
            << readStderr(program);
        if (window != 0 && std::string(p.name) == "basin_explorer") {
            const Geometry area = windowGeometry(session.connection, window);
            const PictureWait wait = waitForPicture(session.connection, window, InitialView,
                                                    area.width, area.height, 30);
            EXPECT_EQ(wait.differing, 0) << describe(wait);
        }
        if (window != 0) {
            sendDeleteWindow(session.connection, window);
            int status = 0;
            EXPECT_TRUE(waitForExit(program, 10, status)) << "still running after the close";
            EXPECT_EQ(exitCode(status), 0) << readStderr(program);
        }
        endProgram(program);
    }
    stopXSession(session);
}

} // namespace
