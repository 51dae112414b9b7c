#include "headless_run.h"

#include "basin_explorer/view.h"
#include "picture.h"

namespace {

char emptyCommandLine[] = "";

} // namespace

int runProgram(HeadlessIdle idle, void* idleContext, LayerSpy spy, void* spyContext)
{
    headlessReset();
    currentView = InitialView;
    headlessOnIdle(idle, idleContext);
    layerSetSpy(spy, spyContext);
    const int exitCode = callWinMain();
    headlessOnIdle(nullptr, nullptr);
    layerSetSpy(nullptr, nullptr);
    return exitCode;
}

int callWinMain()
{
    return WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOWDEFAULT);
}
