// The player's files in the browser: "data.dat", last-game.replay and the
// settings live in /save, kept in the browser's IndexedDB (the database and
// record layout Emscripten's IDBFS uses, so the files pages before kept are
// read as they were). They are read in full before main runs; afterwards
// each file the game saves there (the game tells of each, through the OS
// seam's save) is stored on its own, while the game waits for its next
// frame, and each file it removes there (a ranked game the scoreboard took)
// is removed from the database too; nothing else is ever written or
// removed.
// The game keeps its ranking in memory from its start, so two open tabs of
// the page would each save their own table and the later save would drop
// the other's scores. One tab keeps the saves at a time: the first holds a
// Web Lock on them for as long as it is open; a tab that finds them held
// reads them, plays with its files in memory only and says so in the game's
// window. Where the browser refuses storage (no IndexedDB, a blocked site, a
// refused database) the game plays on with its files in memory and says so
// too. The words of those notices are the program's (ui/ui_notices.cpp):
// the page hands it what happened.
var velsoraEarly = [];
var velsoraPageInitialized = Module['onRuntimeInitialized'];
Module['onRuntimeInitialized'] = function() {
  var early = velsoraEarly;
  velsoraEarly = null;
  early.forEach(function(call) { call(); });
  if (velsoraPageInitialized) velsoraPageInitialized();
};
// The database is opened and read as soon as this script runs, while the
// WebAssembly compiles and the packed data arrives; the files go into the
// folder before main, once the file system exists.
(function() {
  var saveFolder = '/save';
  // IDBFS's names: a database named after the folder, one store of records
  // keyed by path, {timestamp, mode} for a folder and contents for a file.
  var databaseVersion = 21;
  var storeName = 'FILE_DATA';
  // A tab that reloads finds the lock still held by the page it replaces
  // until the browser has let that page go: it waits this long for it.
  var lockWaitMs = 1500;
  // A browser whose storage never answers (some private modes) must not
  // keep the game from starting.
  var answerWaitMs = 10000;
  var storage = Module['velsoraStorage'] =
      {persistent: false, shared: false, writes: 0, removals: 0, failures: 0, lastError: ''};
  var database = null;

  // Calls into the program are made once it runs; those found before wait.
  function whenRunning(call) {
    if (velsoraEarly) {
      velsoraEarly.push(call);
    } else {
      call();
    }
  }
  function notice(text) {
    whenRunning(function() { Module['ccall']('kitWebShowNotice', null, ['string'], [text]); });
  }
  function news(what, detail) {
    whenRunning(function() {
      Module['ccall']('kitWebStorageNews', null, ['string', 'string'], [what, detail || '']);
    });
  }

  // The file at `path` and the folders above it inside /save, stored in one
  // transaction.
  function store(path) {
    if (!storage.persistent) {
      // The player loses this game's score: said again when it happens.
      if (path === saveFolder + '/data.dat') news(storage.shared ? 'shared' : 'refused', storage.lastError);
      return;
    }
    var records = [];
    try {
      var stat = FS.stat(path);
      records.push([path, {timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path)}]);
      for (var at = path.lastIndexOf('/'); at > saveFolder.length; at = path.lastIndexOf('/', at - 1)) {
        var folder = path.substring(0, at);
        var folderStat = FS.stat(folder);
        records.push([folder, {timestamp: folderStat.mtime, mode: folderStat.mode}]);
      }
    } catch (e) {
      failed(e);
      return;
    }
    var transaction;
    try {
      transaction = database.transaction([storeName], 'readwrite');
      var files = transaction.objectStore(storeName);
      records.forEach(function(record) { files.put(record[1], record[0]); });
    } catch (e) {
      failed(e);
      return;
    }
    transaction.oncomplete = function() { storage.writes++; };
    transaction.onabort = function() { failed(transaction.error || 'the write was cut off'); };
  }
  // A file the game removed: its record goes, so the next start does not
  // find it again. The folders stay, as they do in the game's folder.
  function forget(path) {
    if (!storage.persistent) return;
    var transaction;
    try {
      transaction = database.transaction([storeName], 'readwrite');
      transaction.objectStore(storeName).delete(path);
    } catch (e) {
      failed(e);
      return;
    }
    transaction.oncomplete = function() { storage.removals++; };
    transaction.onabort = function() { failed(transaction.error || 'the removal was cut off'); };
  }
  function failed(error) {
    storage.failures++;
    storage.lastError = String(error);
    news('failed', storage.lastError);
  }
  function inSaveFolder(path) {
    return typeof path === 'string' && path.indexOf(saveFolder + '/') === 0;
  }
  // The game's saves (the OS seam's atomic save, kit/os/os_web.cpp) name
  // each file they finished.
  Module['kitFileSaved'] = function(path) {
    if (inSaveFolder(path)) store(path);
    else if (/\.png$/i.test(path)) offerDownload(path);
  };
  Module['kitFileRemoved'] = function(path) {
    if (inSaveFolder(path)) forget(path);
  };
  // A picture the player took (F12): a player cannot reach the page's
  // folders, so the browser is handed it as a download, and the page's
  // memory lets it go.
  function offerDownload(path) {
    var bytes;
    try {
      bytes = FS.readFile(path);
      FS.unlink(path);
    } catch (e) {
      notice('screenshot not saved: ' + e);
      return;
    }
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'image/png'}));
    link.download = path.substring(path.lastIndexOf('/') + 1);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
  }

  // What the storage came to, once: {refused: why}, or the records read
  // and whether this tab keeps the saves. Once it is known, what the
  // storage says late is not heard.
  var outcome = null;
  var onOutcome = null;
  function settle(result) {
    if (outcome) return;
    outcome = result;
    if (onOutcome) onOutcome(result);
  }
  function refused(why) {
    settle({refused: why});
  }

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function() {
    FS.mkdir(saveFolder);
    // The settings file follows XDG_CONFIG_HOME, so it lives in the same folder.
    ENV['XDG_CONFIG_HOME'] = saveFolder + '/config';
    ENV['TMPDIR'] = '/tmp';
    // The scoreboard that serves the page, when it is one (web/page.js): the
    // program's default scoreboard, never stored.
    if (Module['velsoraScoreboard']) ENV['VELSORA_PAGE_SCOREBOARD'] = Module['velsoraScoreboard'];
    addRunDependency('velsora-save-folder');
    function apply(result) {
      if (result.refused !== undefined) {
        storage.persistent = false;
        storage.lastError = result.refused;
        news('refused', result.refused);
      } else {
        result.records.forEach(function(record) { restore(record[0], record[1]); });
        storage.persistent = result.keeper;
        storage.shared = !result.keeper;
        if (!result.keeper) news('shared', '');
      }
      removeRunDependency('velsora-save-folder');
    }
    if (outcome) {
      apply(outcome);
    } else {
      onOutcome = apply;
    }
  });

  // One record into the folder, as IDBFS would have it.
  function restore(path, entry) {
    try {
      if (FS.isDir(entry.mode)) {
        FS.mkdirTree(path);
      } else if (FS.isFile(entry.mode)) {
        FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
        FS.writeFile(path, entry.contents);
      }
      FS.chmod(path, entry.mode);
      var time = entry.timestamp instanceof Date ? entry.timestamp.getTime() : Date.now();
      FS.utime(path, time, time);
    } catch (e) {
      console.warn('velsora: ' + path + ' could not be read back: ' + e);
    }
  }

  // Every record of the folder, kept until the file system is there.
  function load(done) {
    var records = [];
    var transaction = database.transaction([storeName], 'readonly');
    var cursorRequest = transaction.objectStore(storeName).openCursor();
    cursorRequest.onsuccess = function() {
      var cursor = cursorRequest.result;
      if (!cursor || outcome) return;
      var path = String(cursor.key);
      var entry = cursor.value;
      if (inSaveFolder(path) && entry) records.push([path, entry]);
      cursor.continue();
    };
    transaction.oncomplete = function() { done(null, records); };
    transaction.onabort = function() { done(String(transaction.error || 'the read was cut off')); };
  }

  function open(keeper) {
    var answered = setTimeout(function() { refused('the browser\'s storage did not answer'); }, answerWaitMs);
    var request;
    try {
      request = indexedDB.open(saveFolder, databaseVersion);
    } catch (e) {
      refused(String(e));
      return;
    }
    request.onupgradeneeded = function() {
      var files = request.result.objectStoreNames.contains(storeName) ?
          request.transaction.objectStore(storeName) : request.result.createObjectStore(storeName);
      if (!files.indexNames.contains('timestamp')) files.createIndex('timestamp', 'timestamp', {unique: false});
    };
    request.onerror = function(event) {
      event.preventDefault();
      refused(String(request.error || 'the database could not be opened'));
    };
    request.onsuccess = function() {
      if (outcome) {
        request.result.close();
        return;
      }
      database = request.result;
      try {
        load(function(error, records) {
          clearTimeout(answered);
          if (error) {
            refused(error);
            return;
          }
          settle({keeper: keeper, records: records});
        });
      } catch (e) {
        refused(String(e));
      }
    };
  }

  if (typeof indexedDB === 'undefined' || indexedDB === null) {
    refused('no IndexedDB');
    return;
  }
  // Without Web Locks (an insecure address, an older browser) nothing can
  // tell the tabs apart: each stores the files it saves, one by one.
  if (!navigator.locks) {
    open(true);
    return;
  }
  var giveUp = new AbortController();
  var waiting = setTimeout(function() { giveUp.abort(); }, lockWaitMs);
  navigator.locks.request('velsora-saves ' + saveFolder, {signal: giveUp.signal}, function() {
    clearTimeout(waiting);
    open(true);
    // Held until the page goes.
    return new Promise(function() {});
  }).catch(function(error) {
    if (error && error.name === 'AbortError') {
      open(false);
    } else {
      refused(String(error));
    }
  });
})();
