// Window classes and what a class names, under their USER32 and KERNEL32
// names: RegisterClassExA, the predefined icons and cursors (LoadIconA,
// LoadCursorA) and the program's own module (GetModuleHandleA). No class
// extra bytes, no UnregisterClass, no resources of the module's own.
#include "basin_explorer/platform/user32/layer.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr int MaxClasses = 16;
constexpr int MaxName = 256;
constexpr ATOM FirstClassAtom = 0xC000;

// The ids of the predefined icons and cursors that LoadIconA and LoadCursorA
// accept (IDI_APPLICATION to IDI_INFORMATION, IDC_ARROW to IDC_HELP).
constexpr std::uintptr_t FirstPredefinedId = 32512;
constexpr std::uintptr_t LastPredefinedId = 32651;

struct WindowClass {
    bool used;
    char name[MaxName];
    UINT style;
    WNDPROC procedure;
    HBRUSH background;
};

struct Classes {
    WindowClass classes[MaxClasses];
};

Classes classes;

// The one handle that stands for every predefined icon (or cursor); null,
// with the reason, for anything from a module's own resources.
HICON predefinedResource(HINSTANCE instance, LPCSTR name, std::uintptr_t handle,
                         const char* refusal)
{
    const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(name);
    if (instance || id < FirstPredefinedId || id > LastPredefinedId) {
        fail(ERROR_NOT_SUPPORTED, refusal);
        return nullptr;
    }
    return reinterpret_cast<HICON>(handle);
}

} // namespace

// ---- Shared with the layer's other files ------------------------------------

int findClass(LPCSTR name)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(name);
    if (value < 0x10000) {
        const int k = int(value) - FirstClassAtom;
        return k >= 0 && k < MaxClasses && classes.classes[k].used ? k : -1;
    }
    for (int k = 0; k < MaxClasses; ++k) {
        const WindowClass& c = classes.classes[k];
        // Class names compare without regard to case, as in Win32.
        if (c.used && strcasecmp(c.name, name) == 0)
            return k;
    }
    return -1;
}

const char* classNameOf(int classIndex)
{
    return classes.classes[classIndex].name;
}

UINT classStyle(int classIndex)
{
    return classes.classes[classIndex].style;
}

WNDPROC classProcedure(int classIndex)
{
    return classes.classes[classIndex].procedure;
}

HBRUSH classBackground(int classIndex)
{
    return classes.classes[classIndex].background;
}

void resetClasses()
{
    classes = {};
}

// ---- KERNEL32 and USER32: the module's resources and classes ----------------

HINSTANCE GetModuleHandleA(LPCSTR moduleName)
{
    if (moduleName) {
        fail(ERROR_NOT_SUPPORTED, "only the program's own module is known");
        return nullptr;
    }
    return reinterpret_cast<HINSTANCE>(ModuleHandle);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    return predefinedResource(instance, name, IconHandle, "only the predefined icons are known");
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return predefinedResource(instance, name, CursorHandle,
                              "only the predefined cursors are known");
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA) ||
        !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        reinterpret_cast<std::uintptr_t>(windowClass->lpszClassName) < 0x10000 ||
        std::strlen(windowClass->lpszClassName) >= std::size_t(MaxName)) {
        fail(ERROR_INVALID_PARAMETER, nullptr);
        return 0;
    }
    if (findClass(windowClass->lpszClassName) >= 0) {
        fail(ERROR_CLASS_ALREADY_EXISTS, nullptr);
        return 0;
    }
    for (int k = 0; k < MaxClasses; ++k) {
        WindowClass& c = classes.classes[k];
        if (c.used)
            continue;
        c.used = true;
        std::strcpy(c.name, windowClass->lpszClassName);
        c.style = windowClass->style;
        c.procedure = windowClass->lpfnWndProc;
        c.background = windowClass->hbrBackground;
        return ATOM(FirstClassAtom + k);
    }
    fail(ERROR_NOT_ENOUGH_MEMORY, "too many window classes");
    return 0;
}
