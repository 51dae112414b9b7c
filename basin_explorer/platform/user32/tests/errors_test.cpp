// The layer's errors on the headless backend: class registration and window
// creation that fail, and FormatMessageA's texts within the caller's buffer.
#include "basin_explorer/platform/user32/tests/layer_test.h"

#include <cstring>
#include <string>

namespace {

std::string lastErrorText()
{
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 0, text, sizeof text, nullptr);
    return text;
}


TEST(LayerErrors, ClassRegistrationAndWindowCreation)
{
    headlessReset();
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = 48; // 32-bit Windows' size of the record
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "Sized";
    EXPECT_EQ(RegisterClassExA(&windowClass), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    EXPECT_NE(registerClass("Twice", 0, nullptr), 0);
    EXPECT_EQ(registerClass("TWICE", 0, nullptr), 0); // names compare without case
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_EQ(lastErrorText(), "Class already exists.");

    EXPECT_EQ(CreateWindowExA(0, "Unknown", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(lastErrorText(), "Cannot find window class.");

    headlessRefuseWindows("cannot open display :42");
    EXPECT_EQ(CreateWindowExA(0, "Twice", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(lastErrorText(), "cannot open display :42");
    headlessReset();
}


// A buffer one byte short of the text and its terminating zero gets
// nothing, not even in the bytes past its end; one that holds both gets them.
TEST(LayerErrors, FormatMessageWritesNothingPastTheBuffer)
{
    headlessReset();
    EXPECT_NE(registerClass("Twice", 0, nullptr), 0);
    EXPECT_EQ(registerClass("Twice", 0, nullptr), 0);
    const char text[] = "Class already exists.";
    const DWORD length = DWORD(sizeof text - 1);
    struct Case {
        const char* name;
        DWORD size;
        DWORD result;
    };
    const Case cases[] = {
        {"as long as the text", length, 0},
        {"the text and its zero", length + 1, length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, ERROR_CLASS_ALREADY_EXISTS, 0, buffer, c.size, nullptr),
                  c.result);
        if (c.result == 0) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        } else {
            EXPECT_STREQ(buffer, text);
        }
        for (std::size_t k = c.size; k < sizeof buffer; ++k)
            ASSERT_EQ(buffer[k], '#') << "byte " << k << " past a buffer of " << c.size;
    }
    headlessReset();
}

} // namespace
