// HTTP requests through the operating system's own client, off the frame
// thread. A request is started and returns at once; its answer is collected
// later by polling, on whatever thread polls (the frame loop's). Nothing
// here waits on the network: a slow, silent or hostile server costs the
// caller nothing but the request's own time limit, and stopping abandons
// whatever is still under way within a bounded time.
//
// One implementation per client: os_http_curl.cpp (libcurl, with the
// system's certificates), os_http_winhttp.cpp (Windows' own client),
// os_http_none.cpp (no network: every request is answered at once with a
// reason, for the headless kit and the simulator), os_http_web.cpp (the
// browser's fetch, in a page), with the same functions. The requests and
// answers are plain bytes: what they mean belongs to the caller.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct OsHttpRequest {
  // "GET" or "POST".
  std::string method = "GET";
  // http:// or https://, nothing else.
  std::string url;
  // "Name: value" lines sent as they are. They may hold secrets: the seam
  // never writes them anywhere.
  std::vector<std::string> headers;
  std::string body;
  // The whole exchange (connecting, sending, waiting, reading) at most this
  // long; 1 to 600 000.
  int timeoutMs = 10000;
  // An answer body longer than this ends the request as failed.
  std::size_t answerLimit = 1024 * 1024;
};

struct OsHttpAnswer {
  // What osHttpStart returned for the request.
  int id = 0;
  // The answer's HTTP status; 0 when none came (then `error` says why).
  int status = 0;
  std::string body;
  // Why no answer came: "timed out after 10 s", "cannot connect to ...",
  // "the answer is larger than 1048576 bytes"; empty with a status.
  std::string error;
};

// Why every client refuses `request` before it starts (a scheme other than
// http:// or https://, a time limit out of range, a method other than GET
// or POST); nullptr when none of these.
inline const char* osHttpRequestProblem(const OsHttpRequest& request) {
  if (request.url.compare(0, 7, "http://") != 0 && request.url.compare(0, 8, "https://") != 0)
    return "the address must start with http:// or https://";
  if (request.timeoutMs < 1 || request.timeoutMs > 600000) return "a request's time limit is 1 ms to 600 s";
  if (request.method != "GET" && request.method != "POST") return "the HTTP client sends GET and POST only";
  return nullptr;
}

// Starts `request`; its id (above 0), or -1 with `reason` set when it
// cannot be started (a malformed address, a client that is stopped). At
// most 16 requests are under way at once; more are refused.
int osHttpStart(const OsHttpRequest& request, std::string& reason);

// Moves the answers that have come since the last call into `answers`
// (replacing what it held), in the order they came. Never waits.
void osHttpPoll(std::vector<OsHttpAnswer>& answers);

// The number of requests started and not yet collected by osHttpPoll.
int osHttpPending();

// Abandons every request under way and stops the client's thread; at most
// about a quarter of a second. Answers not collected are dropped. A later
// osHttpStart starts the client again.
void osHttpStop();
