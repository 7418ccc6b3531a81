// No network: every request is answered at the next poll with the reason,
// and no thread is started. The headless kit and the simulator link this,
// so a run of theirs never reaches a server; so does a build whose system's
// client is not written yet.
#include <mutex>

#include "kit/os/os_http.h"

namespace {

std::mutex lock;
std::vector<OsHttpAnswer> waiting;
int nextId = 1;

}  // namespace

int osHttpStart(const OsHttpRequest& request, std::string& reason) {
  if (request.url.compare(0, 7, "http://") != 0 && request.url.compare(0, 8, "https://") != 0) {
    reason = "the address must start with http:// or https://";
    return -1;
  }
  std::lock_guard<std::mutex> hold(lock);
  OsHttpAnswer answer;
  answer.id = nextId++;
  answer.error = "this build has no network client";
  waiting.push_back(answer);
  return answer.id;
}

void osHttpPoll(std::vector<OsHttpAnswer>& answers) {
  std::lock_guard<std::mutex> hold(lock);
  answers.clear();
  answers.swap(waiting);
}

int osHttpPending() {
  std::lock_guard<std::mutex> hold(lock);
  return static_cast<int>(waiting.size());
}

void osHttpStop() {
  std::lock_guard<std::mutex> hold(lock);
  waiting.clear();
}
