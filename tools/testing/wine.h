// Windows programs as tests run them: under Wine (Debian's wine64) in one
// prefix that the test run creates once (the program wine_prefix, the CTest fixture
// "wine_prefix"), since a fresh prefix costs some ten seconds. The tests
// that share it hold the resource lock of the same name, one at a time,
// and end the prefix's processes when they are done. Test support only.
#pragma once

#include <string>
#include <vector>

// The 64-bit loader: Debian installs it outside PATH; elsewhere it is
// wine64 or wine. Empty when there is none.
std::string wineBinary();

// The environment changes that run a Windows program in `prefix` on the X
// display `display` (none for an empty one), quietly, without the Mono and
// Gecko installers, without Wine's menu builder, and with a home of the
// prefix's own (nothing of an install reaches the user's home).
std::vector<std::string> wineEnvironment(const std::string& prefix, const std::string& display);

// Runs `command` (a Windows program and its arguments, each word quoted for
// sh) in `prefix` without a display, waits until every process of the
// prefix has ended, and returns the program's exit code, or 124 after
// `limitSeconds`.
int runUnderWine(const std::string& wine, const std::string& prefix, const std::string& command,
                 double limitSeconds, std::string* output = nullptr);

// Ends every process of the prefix (its server, and with it the helpers
// that Wine started: services, explorer, device hosts) and waits for it.
void endWinePrefix(const std::string& wine, const std::string& prefix);

// `said` without the lines that Wine's own client code writes when one of
// a process's threads loses its server connection while the process ends
// ("wine client error:108: sendmsg: ..."): a race inside Wine, seen under
// load, and no word of the program's.
std::string withoutWineClientErrors(const std::string& said);
