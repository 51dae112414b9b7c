// Emscripten's GLUT calls the idle function on a 4 ms timer, apart from the
// frames that redisplays draw, so several idle passes could fall between two
// frames. GLUT's own main loop alternates the two: one idle pass, then the
// pending redisplay. Here the idle function runs once in every animation
// frame, before the redisplay that it posts, which the browser draws in the
// next frame: one idle pass for each frame drawn.
mergeInto(LibraryManager.library, {
  glutIdleFunc__deps: ['$GLUT', '$Browser'],
  glutIdleFunc__sig: 'vi',
  glutIdleFunc: function(func) {
    var paced = GLUT.idleFunc;
    GLUT.idleFunc = func;
    if (paced)
      return;
    function idlePass() {
      if (!GLUT.idleFunc)
        return;
      {{{ makeDynCall('v', 'GLUT.idleFunc') }}}();
      Browser.requestAnimationFrame(idlePass);
    }
    Browser.requestAnimationFrame(idlePass);
  },
});
