// The scoreboard's client against the project's own server on 127.0.0.1 (a
// velsora-server process the test starts, SQLite in a temporary folder, the
// real simulator verifying): registration and the token's file, a taken
// name, a real EXTREME game uploaded and verified with its rank, an upload
// while the server is down kept in the outbox and sent at the next start,
// an entry sent again (a crash after the server took it) never counted
// twice, and a server that answers garbage.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../server/child_process.h"
#include "gtest/gtest.h"
#include "ranked/ranked_client.h"
#include "raw_server.h"

namespace {

using ranked_test::Clock;

struct Folder {
  std::string path;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velsora-ranked-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// velsora-server on a port of the test's choosing, so a restart keeps its
// address (the outbox's entries name their server).
struct Server {
  pid_t pid = -1;
  bool start(const Folder& f, int port, std::string& why) {
    const server_test::StartedProgram p =
        server_test::startProgram({VELSORA_SERVER_PATH, "serve", "--listen", "127.0.0.1:" + std::to_string(port),
                                   "--db", "sqlite:" + f.path + "/scores.sqlite", "--workers", "1"},
                                  {{"XDG_DATA_HOME", f.path}}, f.path + "/server.log", std::chrono::seconds(30));
    pid = p.pid;
    if (pid < 0 || p.firstLine.find("127.0.0.1:") == std::string::npos) {
      why = p.why + p.firstLine + readAll(f.path + "/server.log");
      return false;
    }
    return true;
  }
  void stop() {
    if (pid > 0) server_test::stopProgram(pid, std::chrono::seconds(10));
    pid = -1;
  }
  ~Server() { stop(); }
};

struct ClientFixture : ::testing::Test {
  Folder folder;
  int port = ranked_test::deadPort();
  Server server;

  void SetUp() override {
    std::string why;
    ASSERT_TRUE(server.start(folder, port, why)) << why;
  }
  void TearDown() override { osHttpStop(); }

  RankedClient client(const std::string& name) {
    RankedClient c;
    c.config.server = "http://127.0.0.1:" + std::to_string(port) + "/";
    std::string reason;
    c.config.server = rankedServerAddress(c.config.server, reason);
    c.config.name = name;
    c.config.tokenPath = folder.path + "/config/velsora/scoreboard-token";
    c.config.outboxFolder = folder.path + "/save/outbox";
    c.config.pollEveryMs = 200;
    return c;
  }

  // Polls until an event comes (or `seconds` pass: none).
  static std::vector<RankedEvent> events(RankedClient& c, int seconds = 30) {
    std::vector<RankedEvent> out;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (out.empty() && Clock::now() < until) {
      c.poll(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count(), out);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return out;
  }

  // A ticket for `c` on EXTREME, registering first where needed.
  RankedTicket ticketFor(RankedClient& c) {
    std::string reason;
    EXPECT_TRUE(c.askTicket(3, reason)) << reason;
    const std::vector<RankedEvent> got = events(c);
    EXPECT_EQ(got.size(), 1u);
    if (got.size() != 1) return RankedTicket();
    EXPECT_EQ(got[0].kind, RankedEventTicket) << got[0].text;
    return got[0].ticket;
  }

  // A real EXTREME game played by the simulator on the ticket's clock,
  // standing still from the start; the time its passes take has passed
  // since the ticket when it returns (the server checks that).
  std::string play(const RankedTicket& t, const std::string& name) {
    const auto issued = Clock::now();
    std::ofstream(folder.path + "/" + name + ".txt") << "2\n1 Left\n1\n1 Enter\n2000\n";
    const std::string command = "cd " + folder.path + " && " + ZENVALO_SIM_PATH + " --input " + name +
                                ".txt --ranked-clock " + std::to_string(t.clock) + " --write-replay " + name +
                                ".replay > " + name + ".out 2>&1";
    if (std::system(command.c_str()) != 0) return "";
    const std::string replay = readAll(folder.path + "/" + name + ".replay");
    const std::size_t at = replay.find("\n@end ");
    const long long passes = at == std::string::npos ? 0 : std::atoll(replay.c_str() + at + 6);
    std::this_thread::sleep_until(issued + std::chrono::milliseconds(passes * 1000 / 60 + 300));
    return replay;
  }

  std::size_t outboxFiles() {
    std::error_code ec;
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.path + "/save/outbox", ec)) {
      if (e.path().extension() == ".upload") ++n;
    }
    return n;
  }
};

TEST_F(ClientFixture, TheFirstTicketRegistersAndTheTokenIsThePlayersAlone) {
  RankedClient c = client("Tester");
  const RankedTicket t = ticketFor(c);
  EXPECT_EQ(t.difficulty, 3);
  EXPECT_EQ(t.id.size(), 32u);
  struct stat st {};
  ASSERT_EQ(stat(c.config.tokenPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readAll(c.config.tokenPath), c.token + " " + c.config.server + " Tester\n");

  // The next start reads it and registers nothing.
  RankedClient next = client("Tester");
  std::string reason;
  ASSERT_TRUE(next.loadToken(reason)) << reason;
  EXPECT_EQ(next.token, c.token);
  EXPECT_EQ(ticketFor(next).difficulty, 3);

  // The token is this server's for this name: another address (here the
  // same server by another name, as a hostile one would be) or another name
  // gets none of it, and registering there keeps the first line.
  const struct {
    const char* server;
    const char* name;
  } others[] = {{"http://localhost:", "Tester"}, {"http://127.0.0.1:", "Other"}};
  for (const auto& o : others) {
    RankedClient elsewhere = client(o.name);
    elsewhere.config.server = o.server + std::to_string(port);
    ASSERT_TRUE(elsewhere.loadToken(reason)) << reason;
    EXPECT_EQ(elsewhere.token, "") << o.server << o.name;
  }
  RankedClient other = client("Other");
  ASSERT_FALSE(ticketFor(other).id.empty());
  EXPECT_NE(other.token, c.token);
  EXPECT_EQ(readAll(c.config.tokenPath),
            c.token + " " + c.config.server + " Tester\n" + other.token + " " + c.config.server + " Other\n");
  RankedClient back = client("Tester");
  ASSERT_TRUE(back.loadToken(reason)) << reason;
  EXPECT_EQ(back.token, c.token);

  // Another player (no token) asking for the same name hears the server's reason.
  std::filesystem::remove(c.config.tokenPath);
  RankedClient taken = client("tester");
  ASSERT_TRUE(taken.askTicket(0, reason)) << reason;
  const std::vector<RankedEvent> got = events(taken);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, RankedEventNameRefused);
  EXPECT_EQ(got[0].text, "the name is taken");
  EXPECT_FALSE(std::filesystem::exists(c.config.tokenPath));
}

TEST_F(ClientFixture, AGameIsVerifiedWhetherSentAtOnceOrAtTheNextStartAndNeverTwice) {
  RankedClient c = client("Player");
  const RankedTicket second = ticketFor(c);
  ASSERT_FALSE(second.id.empty());
  const std::string replay = play(second, "first");
  ASSERT_FALSE(replay.empty()) << readAll(folder.path + "/first.out");

  // The server stops before the game is sent: with no retry left in this
  // run, it waits in the outbox.
  server.stop();
  c.config.retriesAtMost = 0;
  std::string reason;
  ASSERT_TRUE(c.upload(second, replay, reason)) << reason;
  std::vector<RankedEvent> got = events(c);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].text.find("waits for the next start"), std::string::npos) << got[0].text;
  EXPECT_EQ(outboxFiles(), 1u);
  const std::string kept = readAll(folder.path + "/save/outbox/" + second.id + ".upload");

  // The next start, with the server back: sent, verified, ranked, and gone from the outbox.
  std::string why;
  ASSERT_TRUE(server.start(folder, port, why)) << why;
  RankedClient next = client("Player");
  ASSERT_TRUE(next.loadToken(reason)) << reason;
  next.sendOutbox();
  got = events(next, 120);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, RankedEventResult);
  EXPECT_NE(got[0].text.find("ranked game verified: "), std::string::npos) << got[0].text;
  EXPECT_NE(got[0].text.find("on EXTREME, rank 1 on the board"), std::string::npos) << got[0].text;
  EXPECT_EQ(outboxFiles(), 0u);
  EXPECT_FALSE(next.busy());

  // The entry back as if the program had died before removing it: sent
  // again, refused as sent, and gone; the board holds the game once.
  std::ofstream(folder.path + "/save/outbox/" + second.id + ".upload", std::ios::binary) << kept;
  RankedClient third = client("Player");
  ASSERT_TRUE(third.loadToken(reason)) << reason;
  third.sendOutbox();
  got = events(third);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].text.find("refused: the ticket was used already"), std::string::npos) << got[0].text;
  EXPECT_EQ(outboxFiles(), 0u);
}

// A server that is down when the game is sent, and back a little later:
// the same run sends the game again after a wait that grows, and stops
// trying (the outbox keeps it) once its retries are spent.
TEST_F(ClientFixture, AnUploadThatFoundNoServerIsSentAgainLaterInTheSameRun) {
  RankedClient c = client("Retrier");
  c.config.retryFirstMs = 300;
  c.config.retryLongestMs = 600;
  c.config.retriesAtMost = 200;
  const RankedTicket t = ticketFor(c);
  ASSERT_FALSE(t.id.empty());
  const std::string replay = play(t, "retried");
  ASSERT_FALSE(replay.empty()) << readAll(folder.path + "/retried.out");
  server.stop();
  std::string reason;
  ASSERT_TRUE(c.upload(t, replay, reason)) << reason;
  // The send at the upload fails at once or after polling; either way the
  // retries that follow say when they try again.
  std::vector<RankedEvent> got = events(c);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].text.find("trying again in 1 s"), std::string::npos) << got[0].text;
  EXPECT_TRUE(c.busy());
  EXPECT_EQ(outboxFiles(), 1u);

  // Retries go on (each told) while the server starts again.
  std::string why;
  ASSERT_TRUE(server.start(folder, port, why)) << why;
  std::string last;
  const auto verdictBy = Clock::now() + std::chrono::seconds(120);
  while (last.find("ranked game verified: ") == std::string::npos && Clock::now() < verdictBy) {
    for (const RankedEvent& e : events(c, 5)) last = e.text;
  }
  EXPECT_NE(last.find("ranked game verified: "), std::string::npos) << last;
  EXPECT_EQ(outboxFiles(), 0u);
  EXPECT_EQ(c.retries, 0);

  // Down for good: three retries 300, 600 and 600 ms apart, then the outbox.
  c.config.retriesAtMost = 3;
  // (Its replay is never read: no server sees it.)
  const RankedTicket next = ticketFor(c);
  server.stop();
  ASSERT_TRUE(c.upload(next, "a game\n", reason)) << reason;
  std::vector<std::string> told;
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (c.busy() && Clock::now() < until) {
    for (const RankedEvent& e : events(c, 5)) told.push_back(e.text);
  }
  ASSERT_EQ(told.size(), 4u);
  EXPECT_NE(told[0].find("trying again in 1 s"), std::string::npos) << told[0];
  EXPECT_NE(told[3].find("waits for the next start"), std::string::npos) << told[3];
  EXPECT_EQ(outboxFiles(), 1u);
}

TEST_F(ClientFixture, ARefusedGameLeavesTheOutboxWithTheServersReason) {
  RankedClient c = client("Refused");
  const RankedTicket t = ticketFor(c);
  std::string reason;
  ASSERT_TRUE(c.upload(t, "not a replay\n", reason)) << reason;
  const std::vector<RankedEvent> got = events(c);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].text.find("ranked game refused: line 1"), std::string::npos) << got[0].text;
  EXPECT_EQ(outboxFiles(), 0u);
  // The token never appears in what the player is told.
  EXPECT_EQ(got[0].text.find(c.token), std::string::npos);
}

TEST(RankedClientGarbage, AnswersThatAreNotTheServersGiveNoTicket) {
  struct Case {
    const char* name;
    std::string answer;
    const char* inText;
  };
  const Case cases[] = {
      {"a proxy's page", "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 13\r\n\r\n<html></html>",
       "the server answered 502"},
      {"a ticket without a clock",
       "HTTP/1.1 201 Created\r\nContent-Length: 45\r\n\r\n{\"ticket\":\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"}",
       "could not be read"},
      {"bytes that are no HTTP", "garbage\r\n\r\n", ""},
  };
  for (const Case& c : cases) {
    ranked_test::RawServer raw(c.answer, 0);
    RankedClient client;
    std::string reason;
    client.config.server = rankedServerAddress(raw.url().substr(0, raw.url().size() - 2), reason);
    client.config.name = "x";
    client.token = std::string(32, 'f');
    ASSERT_TRUE(client.askTicket(1, reason)) << reason;
    std::vector<RankedEvent> got;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (got.empty() && Clock::now() < until) {
      client.poll(0, got);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(got.size(), 1u) << c.name;
    EXPECT_EQ(got[0].kind, RankedEventNoTicket) << c.name;
    EXPECT_NE(got[0].text.find(c.inText), std::string::npos) << c.name << ": " << got[0].text;
    EXPECT_FALSE(client.askingTicket());
  }
  osHttpStop();
}

}  // namespace
