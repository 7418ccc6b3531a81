// The page around the game: loading bar, whole-factor scaling, fullscreen,
// keys kept from scrolling the page, the tab's visibility, the end of the
// program, replays (download, open, drop, #replay=URL and
// #replay-data=...), and the scoreboard that serves the page, if one does.
// The game itself is zenvalo.js (with its .wasm and .data), started once a
// replay asked for in the address has arrived.
(function() {
  'use strict';
  var canvas = document.getElementById('canvas');
  var area = document.getElementById('game');
  var loading = document.getElementById('loading');
  var loadingText = document.getElementById('loading-text');
  var loadingBar = document.getElementById('loading-bar');
  var statusLine = document.getElementById('status');
  var watchedReplay = '/tmp/watched.replay';
  var lastGame = '/save/last-game.replay';

  function say(text) {
    statusLine.textContent = text;
  }

  // Whole factors of the 640x480 picture, counted in device pixels so each
  // game pixel is a square of whole screen pixels.
  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var box = area.getBoundingClientRect();
    var factor = Math.floor(Math.min(box.width * ratio / 640, box.height * ratio / 480));
    if (!(factor >= 1)) factor = 1;
    canvas.style.width = (640 * factor / ratio) + 'px';
    canvas.style.height = (480 * factor / ratio) + 'px';
    canvas.dataset.factor = String(factor);
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  layout();

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function() {});
    } else if (area.requestFullscreen) {
      area.requestFullscreen().catch(function(e) {
        say('Fullscreen refused by the browser: ' + e.message);
      });
    }
  }
  document.getElementById('fullscreen').addEventListener('click', function() {
    toggleFullscreen();
    canvas.focus();
  });

  // Registered before the game's own listeners, so they see keys first:
  // F11 is the page's fullscreen (the game never sees it), and the keys the
  // game uses never scroll the page.
  var gameKeys = {ArrowUp: 1, ArrowDown: 1, ArrowLeft: 1, ArrowRight: 1, ' ': 1, Spacebar: 1, PageUp: 1,
    PageDown: 1, Home: 1, End: 1, Enter: 1};
  window.addEventListener('keydown', function(event) {
    if (event.key === 'F11') {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (gameKeys[event.key] && !(event.target instanceof HTMLButtonElement)) event.preventDefault();
  }, true);
  window.addEventListener('keyup', function(event) {
    if (event.key === 'F11') event.stopImmediatePropagation();
  }, true);
  canvas.focus({preventScroll: true});

  // A hidden tab gets no animation frames, so the game stands still; its
  // sound stops too, and comes back with the tab.
  document.addEventListener('visibilitychange', function() {
    var audio = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (!audio) return;
    if (document.hidden) {
      audio.suspend();
    } else if (navigator.userActivation === undefined || navigator.userActivation.hasBeenActive) {
      audio.resume();
    }
  });

  // Replays travel in the address as deflate-compressed base64url text.
  function toBase64Url(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function fromBase64Url(text) {
    var plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(plain.length);
    for (var i = 0; i < plain.length; i++) bytes[i] = plain.charCodeAt(i);
    return bytes;
  }
  function squeeze(bytes, stream) {
    return new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer().then(function(buffer) {
      return new Uint8Array(buffer);
    });
  }
  function watch(bytes) {
    squeeze(bytes, new CompressionStream('deflate')).then(function(packed) {
      location.hash = '#replay-data=' + toBase64Url(packed);
      location.reload();
    });
  }
  function watchFile(file) {
    if (!file) return;
    file.arrayBuffer().then(function(buffer) {
      watch(new Uint8Array(buffer));
    });
  }
  document.getElementById('open').addEventListener('change', function(event) {
    watchFile(event.target.files[0]);
  });
  document.addEventListener('dragover', function(event) {
    event.preventDefault();
  });
  document.addEventListener('drop', function(event) {
    event.preventDefault();
    if (event.dataTransfer && event.dataTransfer.files.length > 0) watchFile(event.dataTransfer.files[0]);
  });
  function lastGameBytes() {
    try {
      return Module.FS.readFile(lastGame);
    } catch (e) {
      say('No game has been played in this browser yet.');
      return null;
    }
  }
  document.getElementById('download').addEventListener('click', function() {
    var bytes = lastGameBytes();
    if (!bytes) return;
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    link.download = 'last-game.replay';
    document.body.appendChild(link);
    link.click();
    link.remove();
    canvas.focus();
  });
  document.getElementById('watch-last').addEventListener('click', function() {
    var bytes = lastGameBytes();
    if (bytes) watch(bytes);
  });

  // The largest replay the program reads (MaxScriptFileBytes in
  // shell/replay/replay_file.h): one that says it is larger is not
  // downloaded, and one that turns out larger is stopped there, never held
  // whole.
  var maxReplayBytes = 128 * 1024 * 1024;

  function fetchReplay(url) {
    var stop = new AbortController();
    function tooLarge() {
      stop.abort();
      return new Error('cannot read the replay \'' + url + '\': is larger than 128 MiB; its download was stopped');
    }
    return fetch(url, {signal: stop.signal}).then(function(response) {
      if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
      if (Number(response.headers.get('Content-Length')) > maxReplayBytes) throw tooLarge();
      var reader = response.body.getReader();
      var parts = [];
      var size = 0;
      function more() {
        return reader.read().then(function(part) {
          if (part.done) return;
          size += part.value.length;
          if (size > maxReplayBytes) throw tooLarge();
          parts.push(part.value);
          return more();
        });
      }
      return more().then(function() {
        var bytes = new Uint8Array(size);
        var at = 0;
        parts.forEach(function(part) {
          bytes.set(part, at);
          at += part.length;
        });
        return bytes;
      });
    });
  }

  // The replay the address asks for, as bytes, and the name the player knows
  // it by; null when it asks for none.
  function requestedReplay() {
    var hash = location.hash;
    if (hash.indexOf('#replay=') === 0) {
      var url = decodeURIComponent(hash.slice('#replay='.length));
      return fetchReplay(url).then(function(bytes) {
        return {bytes: bytes, name: url};
      });
    }
    if (hash.indexOf('#replay-data=') === 0) {
      return squeeze(fromBase64Url(hash.slice('#replay-data='.length)), new DecompressionStream('deflate'))
          .then(function(bytes) {
            return {bytes: bytes, name: 'the replay'};
          });
    }
    return Promise.resolve(null);
  }

  function ended(text, button) {
    loading.hidden = true;
    var box = document.getElementById('ended');
    document.getElementById('ended-text').textContent = text;
    var again = document.getElementById('again');
    again.textContent = button;
    again.onclick = function() {
      history.replaceState(null, '', location.pathname + location.search);
      location.reload();
    };
    box.hidden = false;
    again.focus();
  }

  // What the program said when it refused the replay (on stderr, before any
  // picture, as the native build says it), with the replay named as the
  // player knows it.
  function refusal(said, name) {
    var about = said.filter(function(line) { return line.indexOf(watchedReplay) >= 0; });
    if (about.length === 0) about = said.filter(function(line) { return line.indexOf('zenvalo: ') === 0; }).slice(-1);
    return about.map(function(line) {
      return line.replace(/^zenvalo: /, '').split(watchedReplay).join(name);
    }).join(' ');
  }

  // Whether the page is served by the scoreboard: velsora-server marks
  // every file of the page it serves with X-Velsora-Scoreboard, which the
  // page reads from its own address (a HEAD request; any static server
  // answers it without the mark and without an error in the console). Then
  // the page's own address is the program's default scoreboard for ranked
  // games, until the player chooses another on the options page, or none.
  // The mark's value is not used: the address is always the page's own
  // origin. A replay being watched plays no ranked game.
  function servingScoreboard(replay) {
    if (replay || !/^https?:$/.test(location.protocol)) return Promise.resolve('');
    var stop = new AbortController();
    var timer = setTimeout(function() { stop.abort(); }, 5000);
    var self = location.origin + location.pathname + location.search;
    return fetch(self, {method: 'HEAD', cache: 'no-store', credentials: 'omit', signal: stop.signal})
        .then(function(response) {
          var marked = response.ok && response.headers.get('X-Velsora-Scoreboard') !== null;
          // Read to its (empty) end: an answer left unread is counted as
          // a request the page gave up on.
          return response.arrayBuffer().then(function() {
            return marked ? location.origin : '';
          });
        })
        .catch(function() {
          return '';
        })
        .then(function(server) {
          clearTimeout(timer);
          return server;
        });
  }

  function start(replay, scoreboard) {
    var args = ['--data-dir', '/velsora', '--save-dir', '/save'];
    if (replay) args.push('--replay', watchedReplay);
    var said = [];
    window.Module = {
      canvas: canvas,
      arguments: args,
      velsoraScoreboard: scoreboard,
      preRun: [function() {
        if (replay) Module.FS.writeFile(watchedReplay, replay.bytes);
      }],
      print: function(text) {
        console.log(text);
      },
      // The program's own diagnostics; a failure the player must know about
      // also comes as a notice in the picture, or as the reason a replay
      // was refused.
      printErr: function(text) {
        console.warn(text);
        if (said.length < 50) said.push(text);
      },
      setStatus: function(text) {
        var parts = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
        if (parts) {
          var share = Math.round(100 * Number(parts[1]) / Number(parts[2]));
          loadingBar.style.width = share + '%';
          loading.setAttribute('aria-valuenow', String(share));
        }
        if (text) loadingText.textContent = text.replace(/\s*\(.*\)$/, '…');
      },
      onFirstFrame: function() {
        loading.hidden = true;
      },
      toggleFullscreen: toggleFullscreen,
      onExit: function(status) {
        loading.hidden = true;
        if (replay && status !== 0) {
          say('');
          var reason = refusal(said, replay.name);
          ended('The replay was refused: ' + (reason || 'the program stopped (status ' + status + ').'),
                'Play instead');
        } else if (replay) {
          ended('The replay has ended.', 'Back to the game');
        } else {
          ended(status === 0 ? 'The game has ended.' : 'The game stopped (status ' + status + ').', 'Play again');
        }
      },
      onAbort: function(what) {
        loading.hidden = true;
        ended('The game stopped: ' + what, 'Start again');
      },
    };
    if (replay) say('Watching a replay: your own ranking is left alone. Escape ends it.');
    var script = document.createElement('script');
    script.src = 'zenvalo.js';
    script.onerror = function() {
      ended('zenvalo.js could not be loaded.', 'Try again');
    };
    document.body.appendChild(script);
  }

  requestedReplay().then(function(replay) {
    return servingScoreboard(replay).then(function(scoreboard) {
      start(replay, scoreboard);
    });
  }, function(error) {
    ended('Cannot open the replay: ' + error.message, 'Play instead');
  });
})();
