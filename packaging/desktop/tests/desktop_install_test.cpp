// cmake --install into a fresh prefix: exactly the programs, their menu
// entries, their icons at every theme size, their manual pages and their
// AppStream metadata arrive, and the entries pass desktop-file-validate and
// name the installed program, its icon and its window's WM_CLASS; the
// uninstall target takes every file away again. The build folder's record
// of its last install (a user's own, say) is kept as it was.
#include "desktop_entry.h"
#include "tools/icons/icon_files.h"
#include "tools/testing/test_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class DesktopInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        hadManifest = access(ManifestPath.c_str(), F_OK) == 0;
        manifest = readFile(ManifestPath);
        prefix = makeTemporaryDirectory("desktop_install");
        ASSERT_FALSE(prefix.empty());
        int status = 0;
        const std::string output =
            commandOutputAndErrors(std::string("'") + CMAKE_COMMAND_PATH + "' --install '" +
                                       BUILD_DIR + "' --prefix '" + prefix + "'",
                                   status);
        ASSERT_EQ(status, 0) << output;
    }
    void TearDown() override
    {
        removeTree(prefix);
        if (!hadManifest) {
            std::remove(ManifestPath.c_str());
        } else if (std::FILE* file = std::fopen(ManifestPath.c_str(), "wb")) {
            std::fwrite(manifest.data(), 1, manifest.size(), file);
            std::fclose(file);
        }
    }

    std::string entryPath(const DesktopProgram& p) const
    {
        return prefix + "/" + DATA_DIR + "/applications/" + p.name + ".desktop";
    }

    // The files under the prefix, relative to it.
    std::set<std::string> installedFiles() const
    {
        int status = 0;
        const std::string listing = commandOutputAndErrors(
            "cd '" + prefix + "' && find . -type f | sed 's|^\\./||'", status);
        std::set<std::string> files;
        std::size_t from = 0;
        for (std::size_t end; (end = listing.find('\n', from)) != std::string::npos;
             from = end + 1)
            files.insert(listing.substr(from, end - from));
        return files;
    }

    const std::string ManifestPath = std::string(BUILD_DIR) + "/install_manifest.txt";
    bool hadManifest = false;
    std::string manifest;
    std::string prefix;
};

// Where the icon of `program` at `size` x `size` goes.
std::string iconPath(const char* program, int size)
{
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    return std::string(DATA_DIR) + "/icons/hicolor/" + folder + "/apps/" + program + ".png";
}

TEST_F(DesktopInstall, InstallsExactlyTheProgramsAndTheirDesktopFiles)
{
    std::set<std::string> expected;
    for (const DesktopProgram& p : DesktopPrograms) {
        expected.insert(std::string(BIN_DIR) + "/" + p.name);
        expected.insert(std::string(DATA_DIR) + "/applications/" + p.name + ".desktop");
        for (int size : ThemeSizes)
            expected.insert(iconPath(p.name, size));
        expected.insert(std::string(MAN_DIR) + "/man1/" + p.name + ".1.gz");
        expected.insert(std::string(DATA_DIR) + "/metainfo/" + APPSTREAM_ID_PREFIX + "." +
                        p.name + ".metainfo.xml");
    }
    EXPECT_EQ(installedFiles(), expected);

    for (const DesktopProgram& p : DesktopPrograms) {
        SCOPED_TRACE(p.name);
        struct stat info;
        ASSERT_EQ(stat((prefix + "/" + BIN_DIR + "/" + p.name).c_str(), &info), 0);
        EXPECT_TRUE(info.st_mode & S_IXUSR);
        // A PNG whose header says the size of the folder it is in.
        for (int size : ThemeSizes) {
            SCOPED_TRACE(size);
            const std::string png = readFile(prefix + "/" + iconPath(p.name, size));
            ASSERT_GE(png.size(), 24u);
            EXPECT_EQ(png.substr(1, 3), "PNG");
            EXPECT_EQ(png.substr(12, 4), "IHDR");
            const char side[4] = {0, 0, char(size >> 8), char(size & 0xFF)};
            EXPECT_EQ(png.substr(16, 8), std::string(side, 4) + std::string(side, 4));
        }
    }
}

TEST_F(DesktopInstall, UninstallTargetRemovesEveryInstalledFile)
{
    ASSERT_FALSE(installedFiles().empty());
    int status = 0;
    const std::string output = commandOutputAndErrors(
        std::string("'") + CMAKE_COMMAND_PATH + "' --build '" + BUILD_DIR + "' --target uninstall",
        status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(installedFiles(), std::set<std::string>()) << output;
}

TEST_F(DesktopInstall, EntriesNameTheProgramIconAndWindowClass)
{
    for (const DesktopProgram& p : DesktopPrograms) {
        SCOPED_TRACE(p.name);
        const std::string entry = readFile(entryPath(p));
        ASSERT_FALSE(entry.empty());
        EXPECT_EQ(entry.substr(0, 16), "[Desktop Entry]\n");
        EXPECT_EQ(entryValue(entry, "Type"), "Application");
        EXPECT_EQ(entryValue(entry, "Exec"), prefix + "/" + BIN_DIR + "/" + p.name);
        EXPECT_EQ(entryValue(entry, "Icon"), p.name);
        EXPECT_EQ(entryValue(entry, "Terminal"), "false");
        // One main category, so that the menu lists the program once.
        EXPECT_EQ(entryValue(entry, "Categories"), "Education;Math;");
        EXPECT_EQ(entryValue(entry, "StartupWMClass"), p.windowClass);
        EXPECT_NE(entryValue(entry, "Name"), "(missing)");
        EXPECT_NE(entryValue(entry, "Comment"), "(missing)");
    }
}

TEST_F(DesktopInstall, EntriesPassDesktopFileValidate)
{
    if (!onPath("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate (Debian desktop-file-utils) is not installed";
    for (const DesktopProgram& p : DesktopPrograms) {
        SCOPED_TRACE(p.name);
        int status = 0;
        const std::string output =
            commandOutputAndErrors("desktop-file-validate '" + entryPath(p) + "'", status);
        // Quiet: no error, no warning, not even a hint.
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "");
    }
}

} // namespace
