// The browser's side of the HTTP seam (kit/os/os_http_web.cpp), linked with
// --js-library by whatever links kit_http in a page. Each request is one
// fetch() with an AbortController, which its time limit and a stop both
// use; its answer is read as a stream and stopped past the size limit.
// Finished answers wait here until the program's frame loop takes them:
// nothing calls into the program from a promise, so nothing runs while the
// game's loop sleeps between frames.
mergeInto(LibraryManager.library, {
  // Requests under way by id, and the answers in the order they came.
  $velsoraHttp: {underWay: {}, done: [], taken: null},

  osWebHttpStart__deps: ['$velsoraHttp'],
  osWebHttpStart: function(id, method, url, headers, body, bodyLength, timeoutMs, answerLimit) {
    var http = velsoraHttp;
    var stop = new AbortController();
    // Why the request was stopped, when this side stopped it.
    var why = '';
    var answered = false;
    var init = {
      method: UTF8ToString(method),
      headers: [],
      // The page's cookies and the address it came from are not the
      // scoreboard's business; a redirection is not followed, as the other
      // clients follow none.
      credentials: 'omit',
      cache: 'no-store',
      redirect: 'manual',
      referrerPolicy: 'no-referrer',
      signal: stop.signal,
    };
    UTF8ToString(headers).split('\n').forEach(function(line) {
      var colon = line.indexOf(':');
      if (colon > 0) init.headers.push([line.substring(0, colon), line.substring(colon + 1).replace(/^[ \t]+/, '')]);
    });
    if (bodyLength > 0) init.body = HEAPU8.slice(body, body + bodyLength);
    var target = UTF8ToString(url);
    function seconds(ms) {
      return ms % 1000 === 0 ? (ms / 1000) + ' s' : ms + ' ms';
    }
    function tooLarge() {
      why = 'the answer is larger than ' + answerLimit + ' bytes';
      stop.abort();
      return new Error(why);
    }
    function finish(status, bytes, error) {
      // A request abandoned by a stop has no one to answer.
      if (http.underWay[id] !== request) return;
      clearTimeout(request.timer);
      delete http.underWay[id];
      http.done.push({id: id, status: status, body: bytes, error: error});
    }
    var request = {stop: stop, timer: 0};
    request.timer = setTimeout(function() {
      why = 'no answer within ' + seconds(timeoutMs);
      stop.abort();
    }, timeoutMs);
    http.underWay[id] = request;
    fetch(target, init).then(function(response) {
      answered = true;
      if (response.type === 'opaqueredirect') {
        why = 'the server answered with a redirection, which is not followed';
        throw new Error(why);
      }
      if (Number(response.headers.get('Content-Length')) > answerLimit) throw tooLarge();
      var parts = [];
      var size = 0;
      var reader = response.body ? response.body.getReader() : null;
      function more() {
        if (!reader) return Promise.resolve();
        return reader.read().then(function(part) {
          if (part.done) return;
          size += part.value.length;
          if (size > answerLimit) throw tooLarge();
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
        finish(response.status, bytes, '');
      });
    }).catch(function(error) {
      var detail = String((error && error.message) || error);
      if (why) {
        finish(0, null, why);
      } else if (answered) {
        finish(0, null, 'the connection broke (' + detail + ')');
      } else {
        // The browser says no more than this: no server there, a refused
        // certificate, or another origin that does not allow the page.
        finish(0, null, 'cannot reach the server (' + detail + ')');
      }
    });
  },

  // The id of the next answer (0: none yet), its status and the sizes of
  // its body and its reason; osWebHttpCopy then copies them out.
  osWebHttpTake__deps: ['$velsoraHttp'],
  osWebHttpTake: function(status, bodyLength, errorLength) {
    var answer = velsoraHttp.done.shift();
    if (!answer) return 0;
    velsoraHttp.taken = answer;
    HEAP32[status >> 2] = answer.status;
    HEAP32[bodyLength >> 2] = answer.body ? answer.body.length : 0;
    HEAP32[errorLength >> 2] = lengthBytesUTF8(answer.error);
    return answer.id;
  },

  osWebHttpCopy__deps: ['$velsoraHttp'],
  osWebHttpCopy: function(body, error, errorSize) {
    var answer = velsoraHttp.taken;
    velsoraHttp.taken = null;
    if (!answer) return;
    if (answer.body) HEAPU8.set(answer.body, body);
    stringToUTF8(answer.error, error, errorSize);
  },

  // Every request under way is abandoned at once: its answer, whenever the
  // browser gives up on it, goes nowhere.
  osWebHttpStop__deps: ['$velsoraHttp'],
  osWebHttpStop: function() {
    var underWay = velsoraHttp.underWay;
    velsoraHttp.underWay = {};
    velsoraHttp.done = [];
    velsoraHttp.taken = null;
    Object.keys(underWay).forEach(function(id) {
      clearTimeout(underWay[id].timer);
      underWay[id].stop.abort();
    });
  },
});
