// orbit_animator's window in device pixels: emscripten's GLUT gives the
// canvas a drawing buffer of the window's size in CSS pixels, which a screen
// of devicePixelRatio 2 shows scaled up, every point a blurred block. Here
// the drawing buffer is the window's size times the ratio, as the browser
// rounds it, while the page keeps the canvas at the window's size in CSS
// pixels (style.css): the same view, each point one pixel of the screen.
// The viewport, which WebGL sets to the drawing buffer when the context is
// made, spans it all.
mergeInto(LibraryManager.library, {
  glutInitWindowSize__deps: ['$GLUT', '$Browser'],
  glutInitWindowSize__sig: 'vii',
  glutInitWindowSize: function(width, height) {
    var ratio = window.devicePixelRatio || 1;
    GLUT.initWindowWidth = width;
    GLUT.initWindowHeight = height;
    Browser.setCanvasSize(Math.round(width * ratio), Math.round(height * ratio));
  },
});
