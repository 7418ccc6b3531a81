// The player's files in the browser: "data.dat", last-game.replay and the
// settings live in /save, a folder kept in the browser's IndexedDB (IDBFS).
// It is read in full before main runs, and every file the game saves there
// (the game tells of each, through the OS seam's save) is written through
// to IndexedDB while the game waits for its next frame.
// Where the browser refuses storage (private browsing, a blocked site) the
// game plays on with its files in memory and says so in a notice.
var velsoraEarlyNotices = [];
var velsoraPageInitialized = Module['onRuntimeInitialized'];
Module['onRuntimeInitialized'] = function() {
  velsoraEarlyNotices.forEach(function(text) {
    Module['ccall']('kitWebShowNotice', null, ['string'], [text]);
  });
  velsoraEarlyNotices = null;
  if (velsoraPageInitialized) velsoraPageInitialized();
};
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  var saveFolder = '/save';
  var storage = Module['velsoraStorage'] = {persistent: false, writes: 0, failures: 0, lastError: ''};

  function notice(text) {
    // Notices found before the program starts are posted when it does.
    if (velsoraEarlyNotices) {
      velsoraEarlyNotices.push(text);
    } else {
      Module['ccall']('kitWebShowNotice', null, ['string'], [text]);
    }
  }

  var writing = false;
  var writeAgain = false;
  function writeThrough() {
    if (!storage.persistent) return;
    if (writing) {
      writeAgain = true;
      return;
    }
    writing = true;
    FS.syncfs(false, function(error) {
      writing = false;
      if (error) {
        storage.failures++;
        storage.lastError = String(error);
        notice('score not saved: the browser refused to store it (' + storage.lastError + ')');
      } else {
        storage.writes++;
      }
      if (writeAgain) {
        writeAgain = false;
        writeThrough();
      }
    });
  }
  function inSaveFolder(path) {
    return typeof path === 'string' && path.indexOf(saveFolder + '/') === 0;
  }
  // The game's saves (the OS seam's atomic save, kit/os/os_web.cpp) name
  // each file they finished.
  Module['kitFileSaved'] = function(path) {
    if (inSaveFolder(path)) writeThrough();
    else if (/\.png$/i.test(path)) offerDownload(path);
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
  Module['velsoraWriteThrough'] = writeThrough;

  FS.mkdir(saveFolder);
  // The settings file follows XDG_CONFIG_HOME, so it lives in the same folder.
  ENV['XDG_CONFIG_HOME'] = saveFolder + '/config';
  ENV['TMPDIR'] = '/tmp';
  var refused = function(why) {
    storage.persistent = false;
    storage.lastError = why;
    notice('scores are kept only while this page is open: the browser refuses storage (' + why + ')');
  };
  if (typeof indexedDB === 'undefined' || indexedDB === null) {
    refused('no IndexedDB');
    return;
  }
  try {
    FS.mount(IDBFS, {}, saveFolder);
  } catch (e) {
    refused(String(e));
    return;
  }
  addRunDependency('velsora-save-folder');
  FS.syncfs(true, function(error) {
    if (error) {
      refused(String(error));
    } else {
      storage.persistent = true;
    }
    removeRunDependency('velsora-save-folder');
  });
});
