// The OS seam's HTTP on libcurl against servers that misbehave, each a real
// socket on 127.0.0.1 in this process: nobody listening, an answer that
// comes after the request's time, bytes that are no HTTP, an answer larger
// than allowed, a connection closed halfway; and a server that never
// answers while the client is stopped. Nothing of it may block the caller:
// every call returns and the answer is collected by polling.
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

}  // namespace
