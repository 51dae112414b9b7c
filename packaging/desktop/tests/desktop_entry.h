// The two desktop programs and their window classes, and reading one key of
// a desktop entry, for the tests of the menu entries and of the package.
#pragma once

#include <string>

// A program with a menu entry: its name, and its window's title and WM_CLASS
// class, which the entry's StartupWMClass names.
struct DesktopProgram {
    const char* name;
    const char* windowClass;
};

const DesktopProgram DesktopPrograms[] = {
    {"basin_explorer", "Orbelin1"},
    {"orbit_animator", "Veltrane"},
};

// The value of "key=" in a desktop entry's text, or "(missing)".
inline std::string entryValue(const std::string& entry, const std::string& key)
{
    const std::string start = "\n" + key + "=";
    const std::size_t at = ("\n" + entry).find(start);
    if (at == std::string::npos)
        return "(missing)";
    const std::size_t from = at + start.size() - 1;
    return entry.substr(from, entry.find('\n', from) - from);
}
