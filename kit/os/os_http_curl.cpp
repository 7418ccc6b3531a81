// HTTP on libcurl: one thread of the client's own drives every request
// through one multi handle, woken when a request comes or the caller stops
// it; answers wait in a queue the caller polls. libcurl checks HTTPS against
// the system's certificates as built, follows no redirections and uses no
// signals (the resolver runs on its own thread).
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "kit/os/os_http.h"

namespace {

// The limit counts requests from start until osHttpPoll collects their answer, so finished but
// uncollected answers still hold a place: sixteen answers waiting in the queue refuse a
// seventeenth start.
constexpr int MaxUnderWay = 16;

// Each request lives on the heap behind a unique_ptr, because libcurl keeps its address (PRIVATE,
// WRITEDATA, the error buffer) while the vectors holding it grow and move their elements.
struct Transfer {
  OsHttpRequest request;
  int id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  bool tooLarge = false;
  // libcurl writes its own words here on failure; failure() prefers them to the generic text for
  // the code.
  char error[CURL_ERROR_SIZE] = {};
};

// `lock` guards incoming, answers, stopping and pending; only the client's thread drives `multi`,
// while other threads only wake it.
struct Client {
  std::mutex lock;
  std::vector<std::unique_ptr<Transfer>> incoming;
  std::vector<OsHttpAnswer> answers;
  bool stopping = false;
  int pending = 0;  // started, not yet polled
  CURLM* multi = nullptr;
  std::thread thread;
};

// Every caller takes clientLock before a client's lock; run takes only the client's lock, so
// osHttpStop can join it while holding clientLock.
std::mutex clientLock;  // guards `client` itself (start, stop)
std::unique_ptr<Client> client;
std::atomic<int> nextId{1};

// With a limit of 1048576 and 1048000 bytes held, a 1000-byte piece gives 1049000 and ends the
// transfer instead of being appended.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (t.body.size() + bytes > t.request.answerLimit) {
    t.tooLarge = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  t.body.append(data, bytes);
  return bytes;
}

// 10000 gives "10 s", 2500 gives "2500 ms".
std::string seconds(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Why a transfer gave no answer, in words; never the headers sent.
std::string failure(const Transfer& t, CURLcode code) {
  // Checked first because an answer over its limit reaches here as a write error, whose text would
  // hide the reason.
  if (t.tooLarge) return "the answer is larger than " + std::to_string(t.request.answerLimit) + " bytes";
  if (code == CURLE_OPERATION_TIMEDOUT) return "no answer within " + seconds(t.request.timeoutMs);
  const std::string detail = t.error[0] != '\0' ? t.error : curl_easy_strerror(code);
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "cannot reach the server (" + detail + ")";
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
      return "the connection broke (" + detail + ")";
    default:
      return detail;
  }
}

// On false the caller still calls finish(), which frees what was set up so far.
bool setUp(Transfer& t, std::string& reason) {
  t.easy = curl_easy_init();
  if (t.easy == nullptr) return (reason = "the HTTP client cannot start a request", false);
  CURL* e = t.easy;
  // Lets run() find the Transfer from the handle that libcurl reports as done.
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_URL, t.request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(t.request.timeoutMs));
  // The connect limit equals the whole limit, so only the overall time ends a slow connection.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.request.timeoutMs));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  // No proxy from the environment is assumed away: libcurl honours
  // http_proxy and friends as every other program of the system does.
  for (const std::string& h : t.request.headers) t.headers = curl_slist_append(t.headers, h.c_str());
  // A POST body is sent at once, not after waiting for "100 Continue".
  t.headers = curl_slist_append(t.headers, "Expect:");
  // The list must live until the easy handle is cleaned up; finish() frees both.
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
  if (t.request.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size()));
    // libcurl points at this body without copying it here, so it must stay unchanged in the
    // Transfer until finish().
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.c_str());
  } else if (t.request.method != "GET") {
    return (reason = "the HTTP client sends GET and POST only", false);
  }
  return true;
}

// Clearing both pointers means a second call frees nothing twice.
void finish(Transfer& t) {
  if (t.easy != nullptr) curl_easy_cleanup(t.easy);
  curl_slist_free_all(t.headers);
  t.easy = nullptr;
  t.headers = nullptr;
}

void run(Client& c) {
  std::vector<std::unique_ptr<Transfer>> underWay;
  for (;;) {
    std::vector<std::unique_ptr<Transfer>> added;
    {
      std::lock_guard<std::mutex> hold(c.lock);
      if (c.stopping) break;
      // Takes every queued request in one short hold, so starts never wait on network work.
      added.swap(c.incoming);
    }
    for (std::unique_ptr<Transfer>& t : added) {
      curl_multi_add_handle(c.multi, t->easy);
      underWay.push_back(std::move(t));
    }
    int running = 0;
    // Advances all transfers as far as they can go without waiting.
    curl_multi_perform(c.multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(c.multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
      OsHttpAnswer answer;
      answer.id = t->id;
      if (m->data.result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        answer.status = static_cast<int>(status);
        // Swapped rather than copied; the Transfer is freed just below anyway.
        answer.body.swap(t->body);
      } else {
        answer.error = failure(*t, m->data.result);
      }
      // The handle is taken out of the multi handle before it is cleaned up.
      curl_multi_remove_handle(c.multi, t->easy);
      finish(*t);
      // Erasing destroys the Transfer; `t` is not used after this.
      underWay.erase(std::find_if(underWay.begin(), underWay.end(),
                                  [t](const std::unique_ptr<Transfer>& u) { return u.get() == t; }));
      std::lock_guard<std::mutex> hold(c.lock);
      c.answers.push_back(std::move(answer));
    }
    // Woken by curl_multi_wakeup for a new request or the stop.
    curl_multi_poll(c.multi, nullptr, 0, 200, nullptr);
  }
  // Transfers abandoned by the stop are freed here and give no answer.
  for (std::unique_ptr<Transfer>& t : underWay) {
    curl_multi_remove_handle(c.multi, t->easy);
    finish(*t);
  }
}

}  // namespace

int osHttpStart(const OsHttpRequest& request, std::string& reason) {
  if (const char* problem = osHttpRequestProblem(request)) {
    reason = problem;
    return -1;
  }
  std::lock_guard<std::mutex> guard(clientLock);
  if (!client) {
    // Static, so global setup runs once per process; a failure stays for every later start.
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK) return (reason = "the HTTP client cannot start", -1);
    std::unique_ptr<Client> c = std::make_unique<Client>();
    c->multi = curl_multi_init();
    if (c->multi == nullptr) return (reason = "the HTTP client cannot start", -1);
    // The thread holds a reference to the heap Client, which moving the unique_ptr into `client`
    // does not move; stop joins the thread before freeing it.
    Client& started = *c;
    c->thread = std::thread([&started] { run(started); });
    client = std::move(c);
  }
  Client& c = *client;
  std::unique_ptr<Transfer> t = std::make_unique<Transfer>();
  t->request = request;
  // The id is taken before the limit check, so a refused request still uses one up; ids start at
  // 1, so they are above 0.
  t->id = nextId.fetch_add(1);
  if (!setUp(*t, reason)) {
    finish(*t);
    return -1;
  }
  const int id = t->id;
  {
    std::lock_guard<std::mutex> hold(c.lock);
    // The limit is checked after setUp, so a refused request frees its handles here.
    if (c.pending >= MaxUnderWay) {
      finish(*t);
      reason = "too many requests under way";
      return -1;
    }
    ++c.pending;
    c.incoming.push_back(std::move(t));
  }
  // Wakes curl_multi_poll so the new request starts now rather than after up to 200 ms.
  curl_multi_wakeup(c.multi);
  return id;
}

void osHttpPoll(std::vector<OsHttpAnswer>& answers) {
  answers.clear();
  std::lock_guard<std::mutex> guard(clientLock);
  if (!client) return;
  std::lock_guard<std::mutex> hold(client->lock);
  answers.swap(client->answers);
  // With 3 collected and 5 pending, 2 stay pending.
  client->pending -= static_cast<int>(answers.size());
}

int osHttpPending() {
  std::lock_guard<std::mutex> guard(clientLock);
  if (!client) return 0;
  std::lock_guard<std::mutex> hold(client->lock);
  return client->pending;
}

void osHttpStop() {
  std::lock_guard<std::mutex> guard(clientLock);
  if (!client) return;
  {
    std::lock_guard<std::mutex> hold(client->lock);
    client->stopping = true;
  }
  curl_multi_wakeup(client->multi);
  // Joined before cleanup because the thread uses `multi`; the wakeup above ends its wait at once.
  client->thread.join();
  // Requests queued but not yet taken by the thread are freed here.
  for (std::unique_ptr<Transfer>& t : client->incoming) finish(*t);
  curl_multi_cleanup(client->multi);
  client.reset();
}
