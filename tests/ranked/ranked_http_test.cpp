// The OS seam's HTTP (libcurl on Linux, WinHTTP in the Windows build under
// Wine) against servers that misbehave, each a real socket on 127.0.0.1 in
// this process: nobody listening, an answer that comes after the request's
// time, bytes that are no HTTP, an answer larger than allowed, a connection
// closed halfway; a server that never answers while the client is stopped,
// and stops that come at every step of a request. Nothing of it may block
// the caller: every call returns and the answer is collected by polling.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "kit/os/os_http.h"
#include "raw_server.h"

namespace {

using ranked_test::Clock;
using ranked_test::deadPort;
using ranked_test::RawServer;

// Polls until the answer to `id` comes (or 20 s pass: a fault).
OsHttpAnswer awaitAnswer(int id) {
  const auto until = Clock::now() + std::chrono::seconds(20);
  std::vector<OsHttpAnswer> answers;
  while (Clock::now() < until) {
    osHttpPoll(answers);
    for (const OsHttpAnswer& a : answers) {
      if (a.id == id) return a;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  OsHttpAnswer none;
  none.error = "no answer was collected";
  return none;
}

OsHttpRequest get(const std::string& url, int timeoutMs) {
  OsHttpRequest r;
  r.url = url;
  r.timeoutMs = timeoutMs;
  return r;
}

TEST(OsHttp, MisbehavingServersEndInAReasonNotAStall) {
  struct Case {
    const char* name;
    std::string answer;
    int delayMs;
    int holdMs;
    int timeoutMs;
    std::size_t limit;
    int status;           // expected; 0: none
    const char* inError;  // expected in the reason
    const char* body;
  };
  const std::string big(5000, 'x');
  const Case cases[] = {
      {"a plain answer", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", 0, 0, 5000,
       1024, 200, "", "hello"},
      {"a refusal with its body", "HTTP/1.1 422 Unprocessable\r\nContent-Length: 2\r\n\r\n{}", 0, 0, 5000, 1024,
       422, "", "{}"},
      {"an answer after the time limit", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 3000, 0, 300, 1024, 0,
       "no answer within 300 ms", ""},
      {"bytes that are no HTTP", "\x16\x03garbage that is not HTTP at all\r\n\r\n", 0, 0, 5000, 1024, 0, "", ""},
      {"an answer larger than allowed",
       "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + big, 0, 0, 5000, 1000, 0,
       "larger than 1000 bytes", ""},
      {"a connection closed halfway", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", 0, 0, 5000, 1024, 0,
       "the connection broke", ""},
      {"a connection closed with nothing said", "", 0, 0, 5000, 1024, 0, "", ""},
  };
  for (const Case& c : cases) {
    RawServer server(c.answer, c.delayMs, c.holdMs);
    OsHttpRequest r = get(server.url(), c.timeoutMs);
    r.answerLimit = c.limit;
    std::string reason;
    const int id = osHttpStart(r, reason);
    ASSERT_GT(id, 0) << c.name << ": " << reason;
    const OsHttpAnswer a = awaitAnswer(id);
    EXPECT_EQ(a.status, c.status) << c.name << ": " << a.error;
    if (c.status == 0) {
      EXPECT_FALSE(a.error.empty()) << c.name;
      EXPECT_NE(a.error.find(c.inError), std::string::npos) << c.name << ": " << a.error;
    } else {
      EXPECT_EQ(a.body, c.body) << c.name;
    }
  }
  osHttpStop();
}

TEST(OsHttp, NobodyListeningIsToldAndMalformedRequestsAreRefusedAtOnce) {
  std::string reason;
  const int id = osHttpStart(get("http://127.0.0.1:" + std::to_string(deadPort()) + "/", 5000), reason);
  ASSERT_GT(id, 0) << reason;
  const OsHttpAnswer a = awaitAnswer(id);
  EXPECT_EQ(a.status, 0);
  EXPECT_NE(a.error.find("cannot reach the server"), std::string::npos) << a.error;

  EXPECT_EQ(osHttpStart(get("ftp://127.0.0.1/", 5000), reason), -1);
  EXPECT_NE(reason.find("http://"), std::string::npos) << reason;
  EXPECT_EQ(osHttpStart(get("http://127.0.0.1/", 0), reason), -1);
  OsHttpRequest put = get("http://127.0.0.1/", 5000);
  put.method = "DELETE";
  EXPECT_EQ(osHttpStart(put, reason), -1);
  osHttpStop();
}

// A server that takes the request and never answers: starting, polling and
// stopping all return while it holds the connection (it holds it for a
// minute; the test ends long before).
TEST(OsHttp, AServerThatNeverAnswersHoldsNeitherThePollNorTheStop) {
  RawServer silent("", 60000, 0);
  std::string reason;
  const auto start = Clock::now();
  const int id = osHttpStart(get(silent.url(), 600000), reason);
  ASSERT_GT(id, 0) << reason;
  std::vector<OsHttpAnswer> answers;
  for (int i = 0; i < 20; ++i) {
    osHttpPoll(answers);
    EXPECT_TRUE(answers.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(osHttpPending(), 1);
  osHttpStop();
  EXPECT_EQ(osHttpPending(), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "the stop waited for the server";
  // The client starts again after a stop.
  RawServer again("HTTP/1.1 204 No Content\r\n\r\n", 0);
  const int next = osHttpStart(get(again.url(), 5000), reason);
  ASSERT_GT(next, 0) << reason;
  EXPECT_EQ(awaitAnswer(next).status, 204);
  osHttpStop();
}

// A stop gives up what is under way, it does not only forget it: the
// connections the requests held are closed, with nobody waiting for them.
// libcurl closes them at the stop. Wine's WinHTTP lets a closed request's
// socket go only when the call under way on it ends, which the request's
// time bounds (Windows ends it at the close), so there the bound is that
// time.
TEST(OsHttp, AStopClosesTheConnectionsOfTheRequestsUnderWay) {
  ranked_test::SilentServer silent;
  std::string reason;
#ifdef _WIN32
  const int timeoutMs = 8000;
  const auto closedWithin = std::chrono::seconds(20);
#else
  const int timeoutMs = 600000;
  const auto closedWithin = std::chrono::seconds(3);
#endif
  for (int i = 0; i < 4; ++i) ASSERT_GT(osHttpStart(get(silent.url(), timeoutMs), reason), 0) << reason;
  auto until = Clock::now() + std::chrono::seconds(20);
  while (silent.open() < 4 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(silent.open(), 4) << "the requests never reached the server";
  const auto start = Clock::now();
  osHttpStop();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "the stop waited for the requests";
  until = Clock::now() + closedWithin;
  while (silent.open() > 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(silent.open(), 0) << "a stopped request still holds its connection";
}

// Stops that land while a request connects, sends, waits or reads: each
// returns, none leaves an answer behind, and the client works after them.
// (The sanitizer build and Wine see a request's thread touch what the stop
// let go of.)
TEST(OsHttp, StopsAtEveryStepOfARequestLeaveTheClientWhole) {
  const std::string body(200000, 'b');
  const std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  struct Case {
    int answerAfterMs;
    int stopAfterMs;
  };
  const Case cases[] = {{0, 0}, {0, 1}, {0, 3}, {0, 10}, {5, 2}, {5, 8}, {20, 10}, {20, 25}, {50, 40}, {50, 60}};
  for (const Case& c : cases) {
    RawServer server(answer, c.answerAfterMs, 200);
    std::string reason;
    OsHttpRequest r = get(server.url(), 5000);
    r.method = "POST";
    r.body = std::string(50000, 'p');
    r.headers = {"Content-Type: text/plain"};
    for (int i = 0; i < 3; ++i) ASSERT_GT(osHttpStart(r, reason), 0) << reason;
    std::this_thread::sleep_for(std::chrono::milliseconds(c.stopAfterMs));
    const auto start = Clock::now();
    osHttpStop();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "a stop after " << c.stopAfterMs << " ms";
    EXPECT_EQ(osHttpPending(), 0);
    std::vector<OsHttpAnswer> answers;
    osHttpPoll(answers);
    EXPECT_TRUE(answers.empty()) << "a stop after " << c.stopAfterMs << " ms left an answer";
  }
  RawServer again("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0);
  std::string reason;
  const int id = osHttpStart(get(again.url(), 5000), reason);
  ASSERT_GT(id, 0) << reason;
  const OsHttpAnswer a = awaitAnswer(id);
  EXPECT_EQ(a.status, 200) << a.error;
  EXPECT_EQ(a.body, "ok");
  osHttpStop();
}

}  // namespace
