// Reading one key of a desktop entry, for the tests of the menu entries.
#pragma once

#include <string>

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
