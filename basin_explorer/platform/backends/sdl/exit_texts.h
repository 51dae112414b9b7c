// The one-line texts with which the SDL backend ends the program when its
// display or its window is gone, for the backend and for the tests that
// cause the losses; the display's name follows each. Texts only.
#pragma once

// The X server ended, or the connection was killed.
constexpr char XConnectionLostText[] = "lost the connection to the display";
// Another client destroyed the window.
constexpr char XWindowDestroyedText[] = "the window was destroyed on the display";
// The Wayland compositor went away.
constexpr char WaylandConnectionLostText[] = "lost the connection to the Wayland display";
