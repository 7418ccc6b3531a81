// HTTP on WinHTTP, the client every Windows has (nothing to ship beside the
// program): each request runs synchronously on a thread of its own with a
// session of its own, so no request waits for another and abandoning one
// touches nothing the others use. Answers wait in a queue the caller polls.
// WinHTTP checks HTTPS against the system's certificates, follows no
// redirection here and goes through the machine's WinHTTP proxy when one is
// set (netsh winhttp), as services do.
//
// Time: every phase (resolving, connecting, sending, waiting, each read) is
// given what is left of the request's whole time, so the exchange ends
// within it. Stopping closes every request's handles, which ends a call
// under way on them, and does not wait for the threads: each holds what it
// uses (its transfer, the client it answers to) and ends by itself.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "kit/os/os_http.h"

namespace {

constexpr int MaxUnderWay = 16;

using Clock = std::chrono::steady_clock;

struct Client;

struct Transfer {
  OsHttpRequest request;
  int id = 0;
  // Guarded by `lock`: the handles while open, and whether the stop closed
  // them (the thread then leaves them alone).
  std::mutex lock;
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET handle = nullptr;
  bool abandoned = false;
};

struct Client {
  std::mutex lock;
  std::vector<OsHttpAnswer> answers;
  std::vector<std::shared_ptr<Transfer>> underWay;
  bool stopped = false;
  int pending = 0;  // started, not yet polled
};

std::mutex clientLock;  // guards `client` itself (start, stop)
std::shared_ptr<Client> client;
std::atomic<int> nextId{1};

std::wstring wide(const std::string& s) {
  if (s.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

std::string seconds(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Why a call gave no answer, in words; never the headers sent.
std::string failure(const OsHttpRequest& r, DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      return "no answer within " + seconds(r.timeoutMs);
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "cannot reach the server (WinHTTP error " + std::to_string(code) + ")";
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "the connection broke (WinHTTP error " + std::to_string(code) + ")";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "the server's certificate was refused (WinHTTP error " + std::to_string(code) + ")";
    case ERROR_WINHTTP_OPERATION_CANCELLED:
      return "the request was abandoned";
    default:
      return "the request failed (WinHTTP error " + std::to_string(code) + ")";
  }
}

void closeHandles(Transfer& t) {
  if (t.handle != nullptr) WinHttpCloseHandle(t.handle);
  if (t.connection != nullptr) WinHttpCloseHandle(t.connection);
  if (t.session != nullptr) WinHttpCloseHandle(t.session);
  t.handle = t.connection = t.session = nullptr;
}

// The milliseconds left until `deadline`, at least 1; 0 once it passed.
int left(Clock::time_point deadline) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return ms <= 0 ? 0 : static_cast<int>(ms);
}

// Gives every phase what is left of the whole time. False once none is.
bool limitTo(HINTERNET h, Clock::time_point deadline) {
  const int ms = left(deadline);
  if (ms == 0) return false;
  WinHttpSetTimeouts(h, ms, ms, ms, ms);
  DWORD wait = static_cast<DWORD>(ms);
  WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait, sizeof wait);
  return true;
}

// The request, from the address to the last byte of the answer; the
// answer's status or `error`.
void exchange(Transfer& t, OsHttpAnswer& answer) {
  const OsHttpRequest& r = t.request;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(r.timeoutMs);
  const DWORD timedOut = ERROR_WINHTTP_TIMEOUT;
  std::wstring url = wide(r.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) || parts.dwHostNameLength == 0) {
    answer.error = "the address is not one";
    return;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";
  HINTERNET request = nullptr;
  {
    std::lock_guard<std::mutex> hold(t.lock);
    if (t.abandoned) return;
    t.session =
        WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (t.session != nullptr) t.connection = WinHttpConnect(t.session, host.c_str(), parts.nPort, 0);
    const std::wstring method = wide(r.method);
    if (t.connection != nullptr)
      t.handle = WinHttpOpenRequest(t.connection, method.c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES,
                                    parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    if (t.handle == nullptr) {
      answer.error = failure(r, GetLastError());
      return;
    }
    request = t.handle;
    DWORD noRedirect = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirect, sizeof noRedirect);
  }
  std::wstring headers;
  for (const std::string& h : r.headers) headers += wide(h) + L"\r\n";
  if (!limitTo(request, deadline)) return (void)(answer.error = failure(r, timedOut));
  if (!WinHttpSendRequest(request, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          headers.empty() ? 0 : static_cast<DWORD>(-1),
                          r.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(r.body.data()),
                          static_cast<DWORD>(r.body.size()), static_cast<DWORD>(r.body.size()), 0) ||
      !limitTo(request, deadline) || !WinHttpReceiveResponse(request, nullptr)) {
    const DWORD code = left(deadline) == 0 ? timedOut : GetLastError();
    answer.error = failure(r, code);
    return;
  }
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    answer.error = failure(r, GetLastError());
    return;
  }
  // The length the server announced, when it did: an answer cut short of it
  // is a broken connection, not a short answer.
  DWORD announced = 0;
  size = sizeof announced;
  const bool lengthKnown =
      WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &announced, &size, WINHTTP_NO_HEADER_INDEX) != FALSE;
  if (lengthKnown && announced > r.answerLimit) {
    answer.error = "the answer is larger than " + std::to_string(r.answerLimit) + " bytes";
    return;
  }
  std::string body;
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    if (!limitTo(request, deadline)) return (void)(answer.error = failure(r, timedOut));
    if (!WinHttpReadData(request, buffer, sizeof buffer, &got)) {
      const DWORD code = left(deadline) == 0 ? timedOut : GetLastError();
      answer.error = failure(r, code);
      return;
    }
    if (got == 0) break;
    if (body.size() + got > r.answerLimit) {
      answer.error = "the answer is larger than " + std::to_string(r.answerLimit) + " bytes";
      return;
    }
    body.append(buffer, got);
  }
  if (lengthKnown && body.size() != announced) {
    answer.error = "the connection broke (" + std::to_string(body.size()) + " of " + std::to_string(announced) +
                   " bytes came)";
    return;
  }
  answer.status = static_cast<int>(status);
  answer.body.swap(body);
}

void run(std::shared_ptr<Client> c, std::shared_ptr<Transfer> t) {
  OsHttpAnswer answer;
  answer.id = t->id;
  exchange(*t, answer);
  bool abandoned = false;
  {
    std::lock_guard<std::mutex> hold(t->lock);
    abandoned = t->abandoned;
    if (!abandoned) closeHandles(*t);
  }
  std::lock_guard<std::mutex> hold(c->lock);
  c->underWay.erase(std::remove(c->underWay.begin(), c->underWay.end(), t), c->underWay.end());
  // A stopped client's answers are nobody's.
  if (!c->stopped && !abandoned) c->answers.push_back(std::move(answer));
}

}  // namespace

int osHttpStart(const OsHttpRequest& request, std::string& reason) {
  if (request.url.compare(0, 7, "http://") != 0 && request.url.compare(0, 8, "https://") != 0) {
    reason = "the address must start with http:// or https://";
    return -1;
  }
  if (request.timeoutMs < 1 || request.timeoutMs > 600000) {
    reason = "a request's time limit is 1 ms to 600 s";
    return -1;
  }
  if (request.method != "GET" && request.method != "POST") {
    reason = "the HTTP client sends GET and POST only";
    return -1;
  }
  std::lock_guard<std::mutex> guard(clientLock);
  if (!client) client = std::make_shared<Client>();
  std::shared_ptr<Client> c = client;
  std::shared_ptr<Transfer> t = std::make_shared<Transfer>();
  t->request = request;
  t->id = nextId.fetch_add(1);
  {
    std::lock_guard<std::mutex> hold(c->lock);
    if (c->pending >= MaxUnderWay) {
      reason = "too many requests under way";
      return -1;
    }
    ++c->pending;
    c->underWay.push_back(t);
  }
  std::thread(run, c, t).detach();
  return t->id;
}

void osHttpPoll(std::vector<OsHttpAnswer>& answers) {
  answers.clear();
  std::lock_guard<std::mutex> guard(clientLock);
  if (!client) return;
  std::lock_guard<std::mutex> hold(client->lock);
  answers.swap(client->answers);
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
  std::vector<std::shared_ptr<Transfer>> underWay;
  {
    std::lock_guard<std::mutex> hold(client->lock);
    client->stopped = true;
    underWay = client->underWay;
  }
  // Closing a request's handles ends the call its thread is in; the thread
  // then finds its transfer abandoned and leaves.
  for (const std::shared_ptr<Transfer>& t : underWay) {
    std::lock_guard<std::mutex> hold(t->lock);
    t->abandoned = true;
    closeHandles(*t);
  }
  client.reset();
}
