// The command line as glutInit reads it: the options that the GLUT interface
// documents (-display, -geometry, -direct, -indirect, -iconic, -gldebug,
// -sync) are taken out of argc and argv, and the rest is left, in its order,
// to the program. Pure decisions on strings and numbers, with no system
// header, so that the tests run them natively; what an option does to a
// window is each GLUT's own (glut_win32.cpp, glut_sdl.cpp).
#pragma once

// Which fields of a geometry string were given, as bits.
enum GeometryPart {
    GeometryWidth = 1,
    GeometryHeight = 2,
    GeometryX = 4,
    GeometryY = 8,
    // The offset was written with '-': from the right (bottom) edge of the
    // screen to the right (bottom) edge of the window.
    GeometryXFromRight = 16,
    GeometryYFromBottom = 32,
};

struct GlutGeometry {
    int parts = 0; // GeometryPart bits; 0 when the text could not be read
    int width = 0;
    int height = 0;
    int x = 0; // the offsets as written, without their sign
    int y = 0;
};

// Reads an X geometry string, [=][W{xX}H][{+-}X{+-}Y]: the size, the
// offsets or both. Any other character, a part without digits or a number
// too large for an int makes the whole text unreadable (parts 0).
GlutGeometry parseGeometry(const char* text);

// The top-left corner at which `geometry` puts a window of `width` x
// `height` on a screen of `screenWidth` x `screenHeight`: offsets from the
// right and bottom edges are turned into ones from the left and top. x and
// y change only where the geometry gives an offset.
void placeGeometry(const GlutGeometry& geometry, int screenWidth, int screenHeight, int width,
                   int height, int& x, int& y);

// The client size of the window that glutCreateWindow makes: GLUT's default
// until a size is asked for.
struct GlutWindowSize {
    int width = 300;
    int height = 300;
};

// glutInitWindowSize's rule: a size that is not positive in both directions
// gives GLUT's default.
GlutWindowSize askedWindowSize(int width, int height);

// The size after -geometry: the one it gives where it gives both W and H,
// as glutInitWindowSize(W, H) sets it; else `size` as it was.
GlutWindowSize geometryWindowSize(const GlutGeometry& geometry, GlutWindowSize size);

struct GlutOptions {
    GlutGeometry geometry; // from -geometry, the last one given
    bool iconic = false;   // -iconic: windows start minimised
    bool glDebug = false;  // -gldebug: GL errors are reported after every pass
    // The option whose argument is missing: the line ended right after it.
    const char* missingArgumentOf = nullptr;
};

// Takes the GLUT options out of argv[1] ... argv[argc - 1], moving the other
// words down in their order and ending the vector with a null pointer again;
// argv[0] stays. -display (an X server's name) and -sync (X's protocol), and
// -direct and -indirect (every WGL context renders directly) are taken out
// and change nothing. Returns false, with missingArgumentOf set, when
// -display or -geometry is the last word.
bool takeGlutOptions(int& argc, char** argv, GlutOptions& options);
