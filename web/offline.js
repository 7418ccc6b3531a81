// Installable and playable offline: registers the service worker (sw.js,
// which keeps this build of the page), once the page has loaded so that it
// never slows the game's start. When a newer build has arrived while this
// page is open, the page moves to it at once if the player has not touched
// it yet (it reloads, which costs nothing: no key was pressed); otherwise
// the new build starts the next time the page is opened, and the status
// line says so. Saves live in IndexedDB and are the same for every build.
(function() {
  'use strict';
  // A service worker needs a secure address (https, or http on localhost or
  // 127.0.0.1); elsewhere the page plays as before, online only.
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  var touched = false;
  ['keydown', 'pointerdown', 'touchstart'].forEach(function(type) {
    window.addEventListener(type, function() { touched = true; }, {capture: true, passive: true});
  });
  var takingOver = false;

  // The old build's page has everything loaded once its loading bar is gone
  // (the first frame, or the end of the program): only then is a reload
  // sure to cut nothing short.
  function whenLoaded(then) {
    if (document.getElementById('loading').hidden) {
      then();
    } else {
      setTimeout(function() { whenLoaded(then); }, 250);
    }
  }

  function newBuildWaiting(worker) {
    whenLoaded(function() {
      if (touched || takingOver) {
        document.getElementById('status').textContent =
            'A new version of the game has arrived: it starts the next time this page is opened.';
        return;
      }
      takingOver = true;
      worker.postMessage('take-over');
    });
  }

  // Another tab may let the new build take over while this one plays: this
  // page keeps what it has loaded and only the one that asked reloads.
  navigator.serviceWorker.addEventListener('controllerchange', function() {
    if (takingOver) location.reload();
  });

  function follow(worker) {
    if (!worker) return;
    function check() {
      // Without a controller this is the first build this browser keeps:
      // the page already runs it.
      if (worker.state === 'installed' && navigator.serviceWorker.controller) newBuildWaiting(worker);
    }
    check();
    worker.addEventListener('statechange', check);
  }

  function register() {
    navigator.serviceWorker.register('sw.js').then(function(registration) {
      follow(registration.waiting || registration.installing);
      registration.addEventListener('updatefound', function() { follow(registration.installing); });
      // The browser looks for a new build on its own, but only a while
      // after the page has opened: asked now, a page not yet touched can
      // move to it. Offline there is nothing to find.
      if (navigator.serviceWorker.controller) registration.update().catch(function() {});
    }, function(error) {
      console.warn('velsora: the page cannot be kept for offline play: ' + error);
    });
  }
  if (document.readyState === 'complete') {
    register();
  } else {
    window.addEventListener('load', register);
  }
})();
