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

  // Touch controls are shown where the device has touch; the picture then
  // leaves them room (beside it in landscape, below it in portrait).
  var touchLayer = document.getElementById('touch');
  var hasTouch = (window.matchMedia !== undefined && window.matchMedia('(pointer: coarse)').matches) ||
      'ontouchstart' in window || navigator.maxTouchPoints > 0;
  // The least room the controls take: a column each side, or a band below.
  var touchColumn = 120;
  var touchBand = 200;

  // Where the picture may go: the whole game area, or with touch controls
  // the arrangement that leaves the larger picture.
  function pictureRoom(box) {
    var all = {x: 0, y: 0, width: box.width, height: box.height, beside: false};
    if (!hasTouch) return all;
    var beside = Math.min((box.width - 2 * touchColumn) / 640, box.height / 480);
    var below = Math.min(box.width / 640, (box.height - touchBand) / 480);
    if (beside >= below) return {x: touchColumn, y: 0, width: box.width - 2 * touchColumn, height: box.height, beside: true};
    return {x: 0, y: 0, width: box.width, height: box.height - touchBand, beside: false};
  }

  // Whole factors of the 640x480 picture, counted in device pixels so each
  // game pixel is a square of whole screen pixels; where the room is
  // smaller than the picture, the fraction that fits, filtered.
  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var box = area.getBoundingClientRect();
    var room = pictureRoom(box);
    var fit = Math.min(room.width / 640, room.height / 480);
    var scale;
    if (fit > 0 && fit < 1) {
      scale = fit;
    } else {
      var factor = Math.floor(fit * ratio);
      if (!(factor >= 1)) factor = 1;
      scale = factor / ratio;
    }
    var smooth = fit > 0 && fit < 1;
    var width = 640 * scale;
    var height = 480 * scale;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.classList.toggle('smooth', smooth);
    canvas.dataset.factor = String(smooth ? scale * ratio : Math.round(scale * ratio));
    if (!hasTouch) return;
    var left = Math.round(room.x + (room.width - width) / 2);
    var top = Math.round(room.y + (room.height - height) / 2);
    canvas.style.left = left + 'px';
    canvas.style.top = top + 'px';
    placeControls(room.beside ? {x: 0, y: 0, width: left, height: box.height}
                                : {x: 0, y: top + height, width: box.width / 2, height: box.height - top - height},
                  room.beside ? {x: left + width, y: 0, width: box.width - left - width, height: box.height}
                              : {x: box.width / 2, y: top + height, width: box.width / 2, height: box.height - top - height});
  }

  // The stick's ring in the left room and the buttons in the right one,
  // each near the bottom corner, where the thumbs are.
  var stickRing = document.getElementById('stick');
  var touchButtons = document.getElementById('touch-buttons');
  function placeControls(leftRoom, rightRoom) {
    var margin = 8;
    var radius = Math.max(24, Math.min(70, leftRoom.width / 2 - margin, leftRoom.height / 2 - margin));
    stickRing.style.width = stickRing.style.height = (2 * radius) + 'px';
    stickRing.style.left = (leftRoom.x + Math.min(leftRoom.width / 2, margin + radius + 16) - radius) + 'px';
    stickRing.style.top = (leftRoom.y + Math.max(leftRoom.height / 2, leftRoom.height - margin - radius - 24) - radius) + 'px';
    var width = Math.max(0, Math.min(200, rightRoom.width - 2 * margin));
    var height = Math.max(0, Math.min(320, rightRoom.height - 2 * margin));
    touchButtons.style.width = width + 'px';
    touchButtons.style.height = height + 'px';
    touchButtons.style.left = (rightRoom.x + rightRoom.width - margin - width) + 'px';
    touchButtons.style.top = (rightRoom.y + rightRoom.height - margin - height) + 'px';
  }
  if (hasTouch) {
    document.body.classList.add('touch');
    touchLayer.hidden = false;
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

  // --- Touch controls: keys pressed for the player through the kit
  // (kitWebPressKey), which hands them to the program as the keyboard's
  // own, so the pause, the options page and the player's key map treat
  // them alike.
  var running = false;
  var watching = false;
  // The keys by their DirectInput codes; the game's are pressed through the
  // player's key map (the key that now gives the game that code).
  var keyCodes = {Up: 0xC8, Down: 0xD0, Left: 0xCB, Right: 0xCD, Enter: 0x1C, Space: 0x39, Z: 0x2C, C: 0x2E,
    P: 0x19, O: 0x18, Escape: 0x01};
  var mappedKeys = {Up: 1, Down: 1, Left: 1, Right: 1, Enter: 1, Space: 1, Z: 1, C: 1};

  function kit() {
    return running && window.Module && Module._kitWebPressKey ? Module : null;
  }
  function halts() {
    var m = kit();
    return m ? m._kitWebHalts() : 0;
  }
  function passes() {
    return (window.Module && Module.velsoraFrames) || 0;
  }

  // Each key's presses and releases in order. A change waits until the game
  // has waited for another frame since the last one, so that a pass has
  // read the keys between them (or a quarter of a second, while it stands
  // still and reads none): a tap shorter than a frame is still a press.
  var keyQueues = {};
  function queueKey(name, down) {
    var q = keyQueues[name] || (keyQueues[name] = {sent: false, code: 0, pass: -1, time: 0, steps: []});
    q.steps.push(down);
    sendKeys();
  }
  function sendKeys() {
    var m = kit();
    var waiting = false;
    Object.keys(keyQueues).forEach(function(name) {
      var q = keyQueues[name];
      while (q.steps.length > 0) {
        if (!m) {
          q.steps = [];
          q.sent = false;
          break;
        }
        var down = q.steps[0];
        if (down === q.sent) {
          q.steps.shift();
          continue;
        }
        if (passes() <= q.pass && performance.now() - q.time < 250) {
          waiting = true;
          break;
        }
        q.steps.shift();
        if (down) {
          // On the options page the keys are its own, not the game's map.
          q.code = mappedKeys[name] && (m._kitWebHalts() & 2) === 0 ? m._kitWebKeyPressing(keyCodes[name]) : keyCodes[name];
          if (!q.code) continue;
        }
        m._kitWebPressKey(q.code, down ? 1 : 0);
        q.sent = down;
        q.pass = passes();
        q.time = performance.now();
      }
    });
    if (waiting) requestAnimationFrame(sendKeys);
  }
  function releaseAllKeys() {
    Object.keys(keyQueues).forEach(function(name) {
      keyQueues[name].steps = [];
      var m = kit();
      if (m && keyQueues[name].sent) m._kitWebPressKey(keyQueues[name].code, 0);
      keyQueues[name].sent = false;
    });
  }

  // The stick: a finger down anywhere in the left half is its centre; the
  // arrows follow the direction it moves in, one of eight, outside a dead
  // zone. A finger that moves past the reach drags the centre along, so
  // turning back answers at once.
  var stickZone = document.getElementById('stick-zone');
  var stickKnob = document.getElementById('stick-knob');
  var deadZone = 12;
  var reach = 48;
  var octants = [['Right'], ['Right', 'Down'], ['Down'], ['Down', 'Left'], ['Left'], ['Left', 'Up'], ['Up'],
    ['Up', 'Right']];
  var stick = {finger: null, x: 0, y: 0, held: {}};
  function steer(dx, dy) {
    var distance = Math.sqrt(dx * dx + dy * dy);
    var wanted = {};
    if (distance >= deadZone) {
      octants[Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) & 7].forEach(function(name) {
        wanted[name] = true;
      });
    }
    ['Up', 'Down', 'Left', 'Right'].forEach(function(name) {
      if (!!wanted[name] !== !!stick.held[name]) {
        stick.held[name] = !!wanted[name];
        queueKey(name, !!wanted[name]);
      }
    });
    var shown = distance > reach ? reach / distance : 1;
    var ring = stickRing.getBoundingClientRect().width / 2;
    stickKnob.style.transform = 'translate(' + (dx * shown * ring / reach * 0.6) + 'px,' +
        (dy * shown * ring / reach * 0.6) + 'px)';
  }
  stickZone.addEventListener('pointerdown', function(event) {
    event.preventDefault();
    lastInput = performance.now();
    if (stick.finger !== null) return;
    stick.finger = event.pointerId;
    stick.x = event.clientX;
    stick.y = event.clientY;
    if (stickZone.setPointerCapture) stickZone.setPointerCapture(event.pointerId);
    steer(0, 0);
  });
  stickZone.addEventListener('pointermove', function(event) {
    if (event.pointerId !== stick.finger) return;
    var dx = event.clientX - stick.x;
    var dy = event.clientY - stick.y;
    var distance = Math.sqrt(dx * dx + dy * dy);
    if (distance > reach) {
      stick.x = event.clientX - dx * reach / distance;
      stick.y = event.clientY - dy * reach / distance;
      dx = event.clientX - stick.x;
      dy = event.clientY - stick.y;
    }
    steer(dx, dy);
  });
  function stickLetGo(event) {
    if (event.pointerId !== stick.finger) return;
    stick.finger = null;
    steer(0, 0);
  }
  // Fingers lifted while the page was away are never reported: the
  // controls forget them (each button adds its own).
  var forgetFingers = [function() {
    stick.finger = null;
    stick.held = {};
    stickKnob.style.transform = '';
  }];
  stickZone.addEventListener('pointerup', stickLetGo);
  stickZone.addEventListener('pointercancel', stickLetGo);

  // The buttons: each held while a finger is on it. Options leaves the
  // options page when it is open (its own keys are the keyboard's Escape).
  Array.prototype.forEach.call(touchButtons.children, function(button) {
    var pressed = null;
    button.addEventListener('pointerdown', function(event) {
      event.preventDefault();
      lastInput = performance.now();
      if (pressed !== null) return;
      if (button.hasAttribute('data-menu')) {
        openMenu();
        return;
      }
      pressed = button.dataset.key;
      if (pressed === 'O' && (halts() & 2) !== 0) pressed = 'Escape';
      button.classList.add('down');
      if (button.setPointerCapture) button.setPointerCapture(event.pointerId);
      queueKey(pressed, true);
    });
    function letGo() {
      if (pressed === null) return;
      button.classList.remove('down');
      queueKey(pressed, false);
      pressed = null;
    }
    button.addEventListener('pointerup', letGo);
    button.addEventListener('pointercancel', letGo);
    forgetFingers.push(function() {
      button.classList.remove('down');
      pressed = null;
    });
  });

  // The page's column over the game, as a menu; the game pauses under it.
  function openMenu() {
    if (halts() === 0 && kit()) {
      queueKey('P', true);
      queueKey('P', false);
    }
    document.body.classList.add('menu');
  }
  document.getElementById('menu-close').addEventListener('click', function() {
    document.body.classList.remove('menu');
  });
  if (hasTouch) {
    // No long-press menu over the game.
    area.addEventListener('contextmenu', function(event) {
      event.preventDefault();
    });
  }

  // The screen stays awake while the game runs and is played (a key or a
  // touch in the last two minutes, or a replay being watched): not while
  // paused, on the options page, or hidden, where the browser lets the lock
  // go by itself.
  var lastInput = performance.now();
  var wakeLock = null;
  var askingWakeLock = false;
  function wakeState(text) {
    if (window.Module) Module.velsoraWakeLock = text;
  }
  function keepAwake() {
    var wanted = running && !document.hidden && halts() === 0 &&
        (watching || performance.now() - lastInput < 120000);
    if (!navigator.wakeLock) {
      wakeState('none');
      return;
    }
    if (wanted && wakeLock === null && !askingWakeLock) {
      askingWakeLock = true;
      navigator.wakeLock.request('screen').then(function(lock) {
        askingWakeLock = false;
        wakeLock = lock;
        wakeState('held');
        lock.addEventListener('release', function() {
          if (wakeLock === lock) wakeLock = null;
          wakeState('released');
        });
        keepAwake();
      }, function(error) {
        askingWakeLock = false;
        wakeState('refused: ' + error.name);
      });
    } else if (!wanted && wakeLock !== null) {
      var lock = wakeLock;
      wakeLock = null;
      lock.release().catch(function() {});
      wakeState('released');
    }
  }
  window.addEventListener('keydown', function() {
    lastInput = performance.now();
  }, true);
  setInterval(keepAwake, 500);
  document.addEventListener('visibilitychange', function() {
    if (document.hidden) {
      forgetFingers.forEach(function(forget) {
        forget();
      });
      releaseAllKeys();
    }
    keepAwake();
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
      onRuntimeInitialized: function() {
        running = true;
      },
      toggleFullscreen: toggleFullscreen,
      onExit: function(status) {
        running = false;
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
        running = false;
        loading.hidden = true;
        ended('The game stopped: ' + what, 'Start again');
      },
    };
    watching = !!replay;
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
