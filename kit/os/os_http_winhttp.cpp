// HTTP on WinHTTP, the client every Windows has (nothing to ship beside the
// program): each request runs on a thread of its own with a session of its
// own, so no request waits for another and abandoning one touches nothing
// the others use. Answers wait in a queue the caller polls. WinHTTP checks
// HTTPS against the system's certificates (TLS 1.2 and, where the system
// has it, 1.3), follows no redirection here and goes through the machine's
// WinHTTP proxy when one is set (netsh winhttp), as services do.
//
// The handles belong to the request's thread alone: it opens them, it
// closes them, and no other thread ever passes one to WinHTTP. That is why
// the session is asynchronous: each call returns at once and its end is
// told to the thread through an event, so the thread waits on that event,
// the stop's event and the request's time together. A stop or a passed
// time makes the thread close its own request handle, which ends the call
// under way; the thread then waits for WinHTTP's last word on the handle
// (HANDLE_CLOSING) before its transfer, which the callbacks write into, may
// go. A stop therefore only sets an event and never waits for a thread.
// (Wine's WinHTTP lets a closed request go only when the socket call under
// way ends, at the latest when the request's own time is up; Windows ends
// the call at the close.)
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "kit/os/os_http.h"

namespace {

constexpr int MaxUnderWay = 16;
// How long past the request's own time a closed request handle may take to
// say it is closed before its transfer is left in memory for good rather
// than freed under a callback. (Windows lets go at once; Wine only when the
// socket call under way ends, which WinHTTP's own limits, set to the
// request's time, bound.)
constexpr DWORD ClosingMarginMs = 10000;

using Clock = std::chrono::steady_clock;

// One Win32 event, closed with its owner.
class Event {
 public:
  explicit Event(bool manualReset) : handle_(CreateEventW(nullptr, manualReset, FALSE, nullptr)) {}
  ~Event() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  HANDLE get() const { return handle_; }
  bool ok() const { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};

struct Transfer {
  OsHttpRequest request;
  int id = 0;
  // Set by the stop (it stays set): the thread abandons the request.
  Event cancel{true};
  // Set by the callback when the call under way has ended.
  Event ended{false};
  // Set by the callback when WinHTTP is done with the request handle.
  Event closed{true};
  // What the callback was told, guarded by `lock`: the step that ended, the
  // bytes it read, the error it ended with.
  std::mutex lock;
  DWORD status = 0;
  DWORD bytes = 0;
  DWORD error = 0;
  // Where WinHTTP reads into; it must live until the handle is closed.
  char buffer[16384];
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

std::string tooLarge(const OsHttpRequest& r) {
  return "the answer is larger than " + std::to_string(r.answerLimit) + " bytes";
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

// The milliseconds left until `deadline`; 0 once it passed.
DWORD left(Clock::time_point deadline) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return ms <= 0 ? 0 : static_cast<DWORD>(ms);
}

// WinHTTP's word on the request handle, on a thread of WinHTTP's own: the
// transfer (the handle's context) lives until HANDLE_CLOSING has come.
void CALLBACK told(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  Transfer* t = reinterpret_cast<Transfer*>(context);
  if (t == nullptr) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      SetEvent(t->closed.get());
      return;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      std::lock_guard<std::mutex> hold(t->lock);
      t->status = status;
      t->bytes = status == WINHTTP_CALLBACK_STATUS_READ_COMPLETE ? length : 0;
      t->error = status == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR && info != nullptr
                     ? static_cast<DWORD>(static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError)
                     : 0;
      break;
    }
    default:
      return;
  }
  SetEvent(t->ended.get());
}

// The handles of one request, opened and closed by its thread alone.
class Handles {
 public:
  explicit Handles(Transfer& t) : t_(t) {}
  ~Handles() { close(); }
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;

  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  // The callback holds the transfer from when the context is set.
  bool told = false;

  // Closes the request first (ending the call under way, if one is) and
  // waits for WinHTTP to let go of the transfer; false when it never did,
  // and the transfer must then outlive the thread.
  bool close() {
    bool released = true;
    if (request != nullptr) {
      WinHttpCloseHandle(request);
      request = nullptr;
      const DWORD wait = static_cast<DWORD>(t_.request.timeoutMs) + ClosingMarginMs;
      if (told) released = WaitForSingleObject(t_.closed.get(), wait) == WAIT_OBJECT_0;
      told = false;
    }
    if (connection != nullptr) WinHttpCloseHandle(connection);
    if (session != nullptr) WinHttpCloseHandle(session);
    connection = session = nullptr;
    return released;
  }

 private:
  Transfer& t_;
};

// How a step ended: completed, failed (the call or its callback gave an
// error), abandoned by the stop, or out of the request's time.
enum class Outcome { Done, Failed, Abandoned, TimedOut };

// Starts one step with `call` (which returns what the WinHTTP function
// did) and waits for its end, the stop or the deadline, whichever comes
// first. With Done, the step's status and bytes are in `t`.
template <typename Call>
Outcome step(Transfer& t, Clock::time_point deadline, DWORD& error, Call call) {
  ResetEvent(t.ended.get());
  {
    std::lock_guard<std::mutex> hold(t.lock);
    t.status = t.bytes = t.error = 0;
  }
  if (!call()) {
    error = GetLastError();
    return Outcome::Failed;
  }
  const HANDLE events[] = {t.cancel.get(), t.ended.get()};
  const DWORD which = WaitForMultipleObjects(2, events, FALSE, left(deadline));
  if (which == WAIT_OBJECT_0) return Outcome::Abandoned;
  if (which != WAIT_OBJECT_0 + 1) return Outcome::TimedOut;
  std::lock_guard<std::mutex> hold(t.lock);
  if (t.status == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR) {
    error = t.error;
    return Outcome::Failed;
  }
  return Outcome::Done;
}

// The request, from the address to the last byte of the answer, on the
// handles `h`: the answer's status and body, or `error`. False when the
// request was abandoned (no answer is owed).
bool exchange(Transfer& t, Handles& h, OsHttpAnswer& answer) {
  const OsHttpRequest& r = t.request;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(r.timeoutMs);
  std::wstring url = wide(r.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) || parts.dwHostNameLength == 0) {
    answer.error = "the address is not one";
    return true;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  h.session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (h.session == nullptr) return (answer.error = failure(r, GetLastError()), true);
  if (secure) {
    // Windows before 10 offers TLS 1.0 and 1.1 only unless told; a system
    // that knows no TLS 1.3 refuses the pair, and then gets 1.2 alone.
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!WinHttpSetOption(h.session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
      protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
      WinHttpSetOption(h.session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    }
  }
  h.connection = WinHttpConnect(h.session, host.c_str(), parts.nPort, 0);
  if (h.connection == nullptr) return (answer.error = failure(r, GetLastError()), true);
  const std::wstring method = wide(r.method);
  h.request = WinHttpOpenRequest(h.connection, method.c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
  if (h.request == nullptr) return (answer.error = failure(r, GetLastError()), true);
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&t);
  if (!WinHttpSetOption(h.request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context) ||
      WinHttpSetStatusCallback(h.request, told,
                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK)
    return (answer.error = failure(r, GetLastError()), true);
  h.told = true;
  DWORD noRedirect = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(h.request, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirect, sizeof noRedirect);
  // WinHTTP's own limits (30 s to wait for an answer by default) are set to
  // the whole time too; the waits below end the request at its deadline.
  const int ms = static_cast<int>(std::max<DWORD>(left(deadline), 1));
  WinHttpSetTimeouts(h.request, ms, ms, ms, ms);
  DWORD wait = static_cast<DWORD>(ms);
  WinHttpSetOption(h.request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait, sizeof wait);

  std::wstring headers;
  for (const std::string& line : r.headers) headers += wide(line) + L"\r\n";
  DWORD error = 0;
  const auto failed = [&](Outcome o) {
    if (o == Outcome::Abandoned) return false;
    answer.error = failure(r, o == Outcome::TimedOut ? static_cast<DWORD>(ERROR_WINHTTP_TIMEOUT) : error);
    return true;
  };
  // The body is the transfer's: it stays where it is until the send ends.
  Outcome o = step(t, deadline, error, [&] {
    return WinHttpSendRequest(h.request, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                              headers.empty() ? 0 : static_cast<DWORD>(-1),
                              r.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(r.body.data()),
                              static_cast<DWORD>(r.body.size()), static_cast<DWORD>(r.body.size()),
                              context) != FALSE;
  });
  if (o != Outcome::Done) return failed(o);
  o = step(t, deadline, error, [&] { return WinHttpReceiveResponse(h.request, nullptr) != FALSE; });
  if (o != Outcome::Done) return failed(o);

  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(h.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
      status < 100 || status > 999) {
    answer.error = failure(r, ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    return true;
  }
  // The length the server announced, when it did: an answer cut short of it
  // is a broken connection, not a short answer.
  DWORD announced = 0;
  size = sizeof announced;
  const bool lengthKnown =
      WinHttpQueryHeaders(h.request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &announced, &size, WINHTTP_NO_HEADER_INDEX) != FALSE;
  if (lengthKnown && announced > r.answerLimit) return (answer.error = tooLarge(r), true);
  std::string body;
  for (;;) {
    o = step(t, deadline, error, [&] {
      return WinHttpReadData(h.request, t.buffer, static_cast<DWORD>(sizeof t.buffer), nullptr) != FALSE;
    });
    if (o != Outcome::Done) return failed(o);
    DWORD got = 0;
    {
      std::lock_guard<std::mutex> hold(t.lock);
      got = std::min<DWORD>(t.bytes, static_cast<DWORD>(sizeof t.buffer));
    }
    if (got == 0) break;
    if (body.size() + got > r.answerLimit) return (answer.error = tooLarge(r), true);
    body.append(t.buffer, got);
  }
  if (lengthKnown && body.size() != announced) {
    answer.error = "the connection broke (" + std::to_string(body.size()) + " of " + std::to_string(announced) +
                   " bytes came)";
    return true;
  }
  answer.status = static_cast<int>(status);
  answer.body.swap(body);
  return true;
}

void run(std::shared_ptr<Client> c, std::shared_ptr<Transfer> t) {
  OsHttpAnswer answer;
  answer.id = t->id;
  bool owed = true;
  {
    Handles h(*t);
    if (!t->cancel.ok() || !t->ended.ok() || !t->closed.ok()) {
      answer.error = "the HTTP client cannot start a request";
    } else {
      owed = exchange(*t, h, answer);
    }
    // A handle WinHTTP never let go of may still be told about: its transfer
    // stays in memory for the rest of the process rather than be freed
    // under a callback.
    if (!h.close()) new std::shared_ptr<Transfer>(t);
  }
  std::lock_guard<std::mutex> hold(c->lock);
  c->underWay.erase(std::remove(c->underWay.begin(), c->underWay.end(), t), c->underWay.end());
  // A stopped client's answers are nobody's.
  if (!c->stopped && owed) c->answers.push_back(std::move(answer));
}

}  // namespace

int osHttpStart(const OsHttpRequest& request, std::string& reason) {
  if (const char* problem = osHttpRequestProblem(request)) {
    reason = problem;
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
  try {
    std::thread(run, c, t).detach();
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> hold(c->lock);
    --c->pending;
    c->underWay.erase(std::remove(c->underWay.begin(), c->underWay.end(), t), c->underWay.end());
    reason = "the HTTP client cannot start a thread";
    return -1;
  }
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
  // Each thread sees its event, closes its own handles and leaves; none of
  // them is waited for here.
  for (const std::shared_ptr<Transfer>& t : underWay) SetEvent(t->cancel.get());
  client.reset();
}
