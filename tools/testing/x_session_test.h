// The fixture of the tests that run a program in a private X server: SetUp
// starts Xvfb on a free display (the test fails with the reason when it
// cannot), TearDown ends the program the test started in `program`, if it is
// still running, and then the server. A test that needs more calls these
// first in its own SetUp (returning on a fatal failure) and last in its own
// TearDown. Test support, header only: it needs GoogleTest, which the
// benchmarks that share x_session do not link.
#pragma once

// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "tools/testing/x_session.h"

#include <string>

class XSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(startXSession(session, error, screen())) << error;
    }

    // The server's screen, WxHxDepth; a fixture for other screens overrides it.
    virtual const char* screen() const { return "1024x768x24"; }

    void TearDown() override
    {
        endProgram(program);
        stopXSession(session);
    }

    XSession session;
    Program program;
};
