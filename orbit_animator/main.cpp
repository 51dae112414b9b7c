// orbit_animator: the GLUT program that animates the phase portrait of the
// standard map. main sets up the window and the view and hands control to
// GLUT's main loop; the two callbacks only translate frames and idle passes
// into calls of the map and the schedule. It handles no input and keeps no
// state but `kick`. What the platform adds around GLUT (platform/platform.h)
// is the build's platform file, chosen by CMake.
#include "kick_schedule.h"
#include "platform/platform.h"
#include "standard_map.h"

#include <GL/glut.h>

namespace {

void emitVertex(void*, float x, float y)
{
    glVertex2f(x, y);
}

} // namespace

// No matrix mode is selected: in the fresh context the current matrix is the
// model-view identity, and the orthographic view multiplies it once, which
// shows the same square as an orthographic projection would.
void setupProjection()
{
    gluOrtho2D(0, TwoPi, 0, TwoPi);
}

// No clear colour and no point state are set: the defaults, black and
// one-pixel points without smoothing, are the picture's.
void onDisplay()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glBegin(GL_POINTS);
    drawOrbitField(emitVertex, nullptr);
    glEnd();
    glutSwapBuffers();
}

void onIdle()
{
    kick = nextKick(kick);
    glutPostRedisplay();
}

int main(int argc, char** argv)
{
    prepareDisplay(argc, argv);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    // Set after glutInit, so they override any -geometry it has read.
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(500, 500);
    glutCreateWindow("Veltrane");
    nameWindowClass();
    setupProjection();
    glutDisplayFunc(onDisplay);
    glutIdleFunc(onIdle);
    // GLUT ends the process itself when the window is closed.
    glutMainLoop();
    return 0;
}
