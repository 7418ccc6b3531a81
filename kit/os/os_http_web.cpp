// HTTP in a page, on the browser's fetch (kit/os/os_http_web.js): a request
// starts a fetch and returns; the browser runs it while the game's loop
// waits for its next frame, and the answers wait in the page until a poll
// copies them in. A page has one thread, so nothing here needs a lock, and
// nothing waits: a stop aborts the fetches under way and returns.
#include <climits>
#include <vector>

#include "kit/os/os_http.h"

extern "C" {
void osWebHttpStart(int id, const char* method, const char* url, const char* headers, const char* body,
                    int bodyLength, int timeoutMs, double answerLimit);
int osWebHttpTake(int* status, int* bodyLength, int* errorLength);
void osWebHttpCopy(char* body, char* error, int errorSize);
void osWebHttpStop();
}

namespace {

constexpr int MaxUnderWay = 16;

int nextId = 1;
int pending = 0;  // started, not yet polled

}  // namespace

int osHttpStart(const OsHttpRequest& request, std::string& reason) {
  if (const char* problem = osHttpRequestProblem(request)) {
    reason = problem;
    return -1;
  }
  if (request.body.size() > static_cast<std::size_t>(INT_MAX)) {
    reason = "the request is too large to send";
    return -1;
  }
  // The page's side takes the headers as lines.
  std::string headers;
  for (const std::string& h : request.headers) {
    if (h.find_first_of("\r\n") != std::string::npos || h.find('\0') != std::string::npos) {
      reason = "a header holds a line break";
      return -1;
    }
    headers += h;
    headers += '\n';
  }
  if (request.url.find('\0') != std::string::npos) {
    reason = "the address is not one";
    return -1;
  }
  if (pending >= MaxUnderWay) {
    reason = "too many requests under way";
    return -1;
  }
  const int id = nextId++;
  ++pending;
  osWebHttpStart(id, request.method.c_str(), request.url.c_str(), headers.c_str(), request.body.data(),
                 static_cast<int>(request.body.size()), request.timeoutMs,
                 static_cast<double>(request.answerLimit));
  return id;
}

void osHttpPoll(std::vector<OsHttpAnswer>& answers) {
  answers.clear();
  int status = 0, bodyLength = 0, errorLength = 0;
  while (const int id = osWebHttpTake(&status, &bodyLength, &errorLength)) {
    OsHttpAnswer answer;
    answer.id = id;
    answer.status = status;
    answer.body.resize(static_cast<std::size_t>(bodyLength));
    std::vector<char> error(static_cast<std::size_t>(errorLength) + 1);
    osWebHttpCopy(&answer.body[0], error.data(), errorLength + 1);
    answer.error.assign(error.data(), static_cast<std::size_t>(errorLength));
    answers.push_back(std::move(answer));
  }
  pending -= static_cast<int>(answers.size());
}

int osHttpPending() { return pending; }

void osHttpStop() {
  osWebHttpStop();
  pending = 0;
}
