#include "headless_run.h"

#include "basin_explorer/view.h"
#include "message_log.h"
#include "picture.h"

namespace {

char emptyCommandLine[] = "";

} // namespace

int runProgram(HeadlessIdle idle, HeadlessRecorder recorder)
{
    headlessReset();
    clearMessageLog();
    currentView = InitialView;
    headlessOnIdle(idle);
    headlessRecord(recorder);
    return callWinMain();
}

int callWinMain()
{
    return WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOWDEFAULT);
}
