// The two programs as the mingw-w64 build makes them, read back with the
// toolchain's own objdump and windres: Windows GUI programs that import
// from USER32, GDI32 (orbit_animator also OPENGL32 and GLU32) and the C
// runtime alone, each with one application icon, group 500, of one 32 x 32
// image in 16 colours.
#include "windows_build.h"

#include <cstdint>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

namespace {

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& start)
{
    std::vector<std::string> found;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, start.size(), start) == 0)
            found.push_back(line.substr(first + start.size()));
        from = end + 1;
    }
    return found;
}

bool sameName(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

struct Program {
    const char* name;
    const std::string& exe;
    const std::string& ico;
    // The DLLs beside the C runtime's that it must import, and may import.
    std::vector<const char*> imports;
};

const Program programs[] = {
    {"basin_explorer", exePath, icoPath, {"USER32.dll", "GDI32.dll"}},
    {"orbit_animator", orbitExePath, orbitIcoPath,
     {"USER32.dll", "GDI32.dll", "OPENGL32.dll", "GLU32.dll"}},
};

TEST(WindowsExe, GuiProgramsImportingOnlyWhatTheyUseAndTheCRuntime)
{
    REQUIRE_WINDOWS_BUILD("x86_64-w64-mingw32-objdump");
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        ASSERT_FALSE(readFile(program.exe).empty()) << program.exe << " was not built";
        int code = 0;
        const std::string headers =
            commandOutput("x86_64-w64-mingw32-objdump -p '" + program.exe + "'", code);
        ASSERT_EQ(code, 0);

        const std::vector<std::string> subsystem = linesStartingWith(headers, "Subsystem");
        ASSERT_EQ(subsystem.size(), 1u);
        EXPECT_NE(subsystem[0].find("(Windows GUI)"), std::string::npos) << subsystem[0];

        // KERNEL32 belongs to the C runtime: mingw's start-up code calls it
        // (GetStartupInfoA for the show state, VirtualProtect for
        // relocations, critical sections and TLS for its own bookkeeping),
        // as every Windows program's runtime does. No mingw DLL (libgcc,
        // libstdc++, winpthread) may appear: the programs are linked
        // statically.
        std::set<std::string> dlls;
        for (const std::string& name : linesStartingWith(headers, "DLL Name: ")) {
            dlls.insert(name);
            bool allowed = sameName(name, "KERNEL32.dll") || sameName(name, "msvcrt.dll") ||
                           sameName(name, "ucrtbase.dll") ||
                           strncasecmp(name.c_str(), "api-ms-win-crt-", 15) == 0;
            for (const char* import : program.imports)
                allowed = allowed || sameName(name, import);
            EXPECT_TRUE(allowed) << "unexpected import from " << name;
        }
        for (const char* import : program.imports)
            EXPECT_EQ(dlls.count(import), 1u) << "no import from " << import;
    }
}

std::uint32_t little(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int k = size - 1; k >= 0; --k)
        value = (value << 8) | std::uint8_t(bytes[at + k]);
    return value;
}

// One entry of a .res file: type and name as ordinals (-1 for a string).
struct Resource {
    long type;
    long name;
    std::string data;
};

// Reads an ordinal or a string identifier; at moves past it.
long resourceId(const std::string& res, std::size_t& at)
{
    if (little(res, at, 2) == 0xFFFF) {
        const long id = long(little(res, at + 2, 2));
        at += 4;
        return id;
    }
    while (little(res, at, 2) != 0)
        at += 2;
    at += 2;
    return -1;
}

std::vector<Resource> parseRes(const std::string& res)
{
    std::vector<Resource> resources;
    std::size_t at = 0;
    while (at + 8 <= res.size()) {
        const std::uint32_t dataSize = little(res, at, 4);
        const std::uint32_t headerSize = little(res, at + 4, 4);
        std::size_t id = at + 8;
        Resource r;
        r.type = resourceId(res, id);
        r.name = resourceId(res, id);
        r.data = res.substr(at + headerSize, dataSize);
        // The file opens with an empty entry that marks it as 32-bit.
        if (dataSize != 0 || r.type != 0)
            resources.push_back(r);
        at = (at + headerSize + dataSize + 3) & ~std::size_t(3);
    }
    return resources;
}

// One program's resources, unpacked with windres into `directory`: one icon
// group, 500, of one 32 x 32 image in 16 colours, the build's own .ico.
void checkIconGroup(const Program& program, const std::string& directory)
{
    const std::string resPath = directory + "/" + std::string(program.name) + ".res";
    int code = 0;
    const std::string output = commandOutput("x86_64-w64-mingw32-windres -i '" + program.exe +
                                                 "' -O res -o '" + resPath + "' 2>&1",
                                             code);
    const std::string res = readFile(resPath);
    ASSERT_EQ(code, 0) << output;

    const long RtIcon = 3;
    const long RtGroupIcon = 14;
    std::vector<Resource> groups;
    std::vector<Resource> icons;
    for (const Resource& r : parseRes(res)) {
        if (r.type == RtGroupIcon)
            groups.push_back(r);
        if (r.type == RtIcon)
            icons.push_back(r);
    }
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(groups[0].name, 500);

    // GRPICONDIR: reserved, type 1, count; then 14-byte entries.
    const std::string& group = groups[0].data;
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_EQ(little(group, 2, 2), 1u);
    EXPECT_EQ(little(group, 4, 2), 1u);
    EXPECT_EQ(little(group, 6, 1), 32u) << "width";
    EXPECT_EQ(little(group, 7, 1), 32u) << "height";
    EXPECT_EQ(little(group, 8, 1), 16u) << "colour count";
    EXPECT_EQ(little(group, 10, 2), 1u) << "planes";
    EXPECT_EQ(little(group, 12, 2), 4u) << "bits per pixel";
    EXPECT_EQ(little(group, 14, 4), icons[0].data.size());
    EXPECT_EQ(long(little(group, 18, 2)), icons[0].name);

    // The image is the build's .ico image, bitmap header first.
    const std::string& image = icons[0].data;
    ASSERT_GE(image.size(), 40u);
    EXPECT_EQ(little(image, 4, 4), 32u);
    EXPECT_EQ(little(image, 8, 4), 64u) << "colour bitmap and mask";
    EXPECT_EQ(little(image, 14, 2), 4u);
    const std::string ico = readFile(program.ico);
    ASSERT_GT(ico.size(), 22u);
    EXPECT_TRUE(image == ico.substr(22)) << "the embedded image differs from " << program.ico;
}

TEST(WindowsExe, ResourcesHoldIconGroup500WithOne32By32ImageIn16Colours)
{
    REQUIRE_WINDOWS_BUILD("x86_64-w64-mingw32-windres");
    const std::string directory = makeTemporaryDirectory("windows_exe_test");
    ASSERT_FALSE(directory.empty());
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        checkIconGroup(program, directory);
    }
    removeTree(directory);
}

} // namespace
