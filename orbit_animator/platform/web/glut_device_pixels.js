// orbit_animator's window in device pixels: emscripten's GLUT gives the
// canvas a drawing buffer of the window's size in CSS pixels, which a screen
// of devicePixelRatio 2 shows scaled up, every point a blurred block. Here
// the drawing buffer is the window's size times the ratio, as the browser
// rounds it, while the page keeps the canvas at the window's size in CSS
// pixels (style.css): the same view, each point one pixel of the screen.
// A new ratio after the start (the browser's zoom, a move to another
// screen) gives the drawing buffer its new size and the viewport with it;
// the next frame draws at that size. WebGL sets the viewport to the drawing
// buffer only when the context is made.
mergeInto(LibraryManager.library, {
  glutInitWindowSize__deps: ['$GLUT', '$Browser'],
  glutInitWindowSize__sig: 'vii',
  glutInitWindowSize: function(width, height) {
    GLUT.initWindowWidth = width;
    GLUT.initWindowHeight = height;
    var shownAt = 0;
    function follow() {
      var ratio = window.devicePixelRatio || 1;
      if (ratio === shownAt)
        return;
      shownAt = ratio;
      Browser.setCanvasSize(Math.round(width * ratio), Math.round(height * ratio));
      var canvas = Module['canvas'];
      if (Module.ctx && canvas)
        Module.ctx.viewport(0, 0, canvas.width, canvas.height);
    }
    follow();
    function watchRatio() {
      window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
          .addEventListener('change', function() {
            follow();
            watchRatio();
          }, {once: true});
    }
    watchRatio();
    // Some browsers report a new ratio by no event at all (headless
    // chromium's emulated one among them): a look twice a second finds it.
    setInterval(follow, 500);
  },
});
