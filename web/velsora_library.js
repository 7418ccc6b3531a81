// The page's side of the SDL kit (kit/sdl/kit_sdl_web.h), linked into
// zenvalo with --js-library. The game keeps its own blocking frame loop;
// Asyncify unwinds it at each frame wait and the page's next animation frame
// rewinds it.
mergeInto(LibraryManager.library, {
  // SDL's own JavaScript (its sound resumes on the first key or click, its
  // callbacks) needs these two from Emscripten's library.
  kitWebWaitFrame__deps: ['$autoResumeAudioContext', '$dynCall'],
  kitWebWaitFrame: function(dueMs) {
    // The first wait follows the first picture the game drew: the page's
    // loading ends there. The count serves the page's tests and benchmarks.
    if (!Module['velsoraFrames']) {
      Module['velsoraFrames'] = 0;
      Module['velsoraFirstFrameMs'] = performance.now();
      if (Module['onFirstFrame']) Module['onFirstFrame']();
    }
    Module['velsoraFrames']++;
    return Asyncify.handleSleep(function(wakeUp) {
      // An animation frame may come up to this early for its pass: its time
      // is when the frame began, and a frame of a 60 Hz display rounds to
      // 16.67 ms either way.
      var slackMs = 2;
      function tick(now) {
        if (now + slackMs >= dueMs) {
          wakeUp();
        } else {
          requestAnimationFrame(tick);
        }
      }
      requestAnimationFrame(tick);
    });
  },
  // The picture goes to the canvas as one block: an ImageData viewing the
  // kit's picture in the program's memory (made again only when the memory
  // grows, which replaces its buffer), put whole. No pixel passes through
  // JavaScript.
  kitWebPresent: function(pixels, width, height) {
    var shown = Module['velsoraShown'];
    if (!shown || shown.buffer !== HEAPU8.buffer || shown.pixels !== pixels) {
      var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
      shown = Module['velsoraShown'] = {
        buffer: HEAPU8.buffer, pixels: pixels, image: new ImageData(bytes, width, height),
        // Opaque: the browser need not blend the picture with the page.
        context: shown ? shown.context : Module['canvas'].getContext('2d', {alpha: false}),
      };
    }
    shown.context.putImageData(shown.image, 0, 0);
  },
  kitWebSoundRunning: function() {
    var audio = Module['SDL2'] && Module['SDL2'].audioContext;
    return audio && audio.state === 'running' ? 1 : 0;
  },
  kitWebToggleFullscreen: function() {
    if (Module['toggleFullscreen']) Module['toggleFullscreen']();
  },
});
