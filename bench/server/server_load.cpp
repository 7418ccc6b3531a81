// velsora-server-load: the scoreboard server's accept rate and its board
// reads under verification, against a real velsora-server on 127.0.0.1 over
// SQLite or a PostgreSQL it starts itself (the tests' harness).
//
//   velsora-server-load --server PATH --sim PATH --make-replay SCRIPT --db sqlite|postgresql
//                       [--rounds N] [--uploads N] [--read-rate R] [--read-seconds S]
//                       [--read-addresses N] [--upload-clients N] [--workers N] [--keep yes]
//
// Every player takes the day's EASY daily ticket: the day's clock is one for
// everybody, so one real three-minute game (bench/server/make_replay.sh) made
// on it serves every upload, each made a game of its own to the server by
// two passes of its own after the game is over (uploadBody), which the
// simulator verifies all the same. The server turns away a run uploaded sooner after its ticket
// than its passes take at 60 a second, so every ticket is taken first and the
// uploads wait until that time has passed, as the API tests do.
//
// The server allows 10 requests a second per client address (and 60 at
// once); each simulated client talks from an address of its own in
// 127.0.0.0/8, and each request is a connection of its own ("Connection:
// close"), as a proxy in front of the server sends them.
//
// Each round: (1) accept: the server with no verifier, the round's uploads
// sent by a few clients at once, accepted uploads per second of wall time;
// (2) reads: the server with its verifiers working the queue, board reads at
// a fixed rate (each request is due at its time whatever the ones before
// it did, and its latency counts from then), p50/p99/max, with the runs
// verified meanwhile and the CPU the server and its simulators used.
// Everything is bounded: a fixed number of requests, each with a timeout.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "postgres_harness.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The server process running now, stopped by die() too.
pid_t runningServer = 0;

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "velsora-server-load: %s\n", why.c_str());
  if (runningServer > 0) {
    kill(runningServer, SIGKILL);
    waitpid(runningServer, nullptr, 0);
  }
  std::exit(1);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string loadAverage() {
  std::string text = readFile("/proc/loadavg");
  std::istringstream in(text);
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The client address of simulated client i: 127.0.0.2 and up, then 127.0.1.x.
std::string clientAddress(int i) { return "127.0." + std::to_string(i / 250) + "." + std::to_string(2 + i % 250); }

struct Answer {
  int status = 0;  // 0: no answer (connection or timeout)
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
};

// One HTTP/1.1 request on a connection of its own from `from` to
// 127.0.0.1:port; the whole answer is read until the server closes.
Answer request(const std::string& from, int port, const std::string& method, const std::string& target,
               const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body,
               int timeoutSeconds = 30) {
  Answer a;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return a;
  const int one = 1;
  // The port is chosen at connect, by the whole address pair: many
  // connections from one client address need no bind-time port each.
  setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
  timeval tv{timeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    close(fd);
    return a;
  }
  std::string text =
      method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n";
  for (const auto& [k, v] : headers) text += k + ": " + v + "\r\n";
  if (!body.empty() || method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "\r\n";
  text += body;
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      close(fd);
      return a;
    }
    sent += static_cast<std::size_t>(n);
  }
  std::string reply;
  char buffer[16384];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  const std::size_t end = reply.find("\r\n\r\n");
  if (reply.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) return a;
  a.status = std::atoi(reply.c_str() + 9);
  a.body = reply.substr(end + 4);
  std::istringstream lines(reply.substr(0, end));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (!value.empty() && value.back() == '\r') value.pop_back();
    a.headers[name] = value;
  }
  return a;
}

// A request that waits out 429s (the setup's own pace; the measured phases
// stay under the limits instead).
Answer requestPatiently(const std::string& from, int port, const std::string& method, const std::string& target,
                        const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body) {
  Answer a;
  for (int attempt = 0; attempt < 20; ++attempt) {
    a = request(from, port, method, target, headers, body);
    if (a.status != 429) return a;
    const int wait = std::max(1, std::atoi(a.headers["retry-after"].c_str()));
    std::this_thread::sleep_for(std::chrono::seconds(std::min(wait, 10)));
  }
  return a;
}

// The CPU seconds (user + system) of a process, and of its children that
// it has waited for, from /proc/PID/stat.
struct Cpu {
  double self = 0, children = 0;
};
Cpu cpuOf(pid_t pid) {
  Cpu c;
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return c;
  std::istringstream in(stat.substr(close + 2));
  std::vector<std::string> f;
  std::string s;
  while (in >> s) f.push_back(s);
  // Fields from the state on (3): utime 14, stime 15, cutime 16, cstime 17.
  if (f.size() < 15) return c;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  c.self = (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) / tick;
  c.children = (std::atof(f[13].c_str()) + std::atof(f[14].c_str())) / tick;
  return c;
}

// One velsora-server process on 127.0.0.1 at a port it picks.
class Server {
 public:
  ~Server() { stop(); }
  void start(const std::string& path, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, const std::string& log) {
    std::vector<std::string> all = {path, "serve", "--listen", "127.0.0.1:0"};
    all.insert(all.end(), args.begin(), args.end());
    const server_test::StartedProgram started = server_test::startProgram(all, env, log, std::chrono::seconds(60));
    if (started.pid < 0) die(started.why);
    pid_ = started.pid;
    runningServer = pid_;
    const std::size_t at = started.firstLine.find("127.0.0.1:");
    if (at == std::string::npos) die("the server did not start: " + started.firstLine + readFile(log));
    port_ = std::atoi(started.firstLine.c_str() + at + 10);
  }
  void stop() {
    if (pid_ <= 0) return;
    server_test::stopProgram(pid_, std::chrono::seconds(30));
    pid_ = 0;
    runningServer = 0;
  }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

struct Options {
  std::string server, sim, makeReplay, db = "sqlite";
  int rounds = 3;
  int uploads = 1000;
  double readRate = 500;
  double readSeconds = 20;
  int readAddresses = 100;
  int uploadClients = 8;
  int workers = 2;
  bool keep = false;  // leave the database folder for a look afterwards
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) die("option " + a + " needs a value");
    const std::string v = argv[++i];
    if (a == "--server")
      o.server = v;
    else if (a == "--sim")
      o.sim = v;
    else if (a == "--make-replay")
      o.makeReplay = v;
    else if (a == "--db")
      o.db = v;
    else if (a == "--rounds")
      o.rounds = std::clamp(std::atoi(v.c_str()), 1, 10);
    else if (a == "--uploads")
      o.uploads = std::clamp(std::atoi(v.c_str()), 1, 20000);
    else if (a == "--read-rate")
      o.readRate = std::clamp(std::atof(v.c_str()), 1.0, 5000.0);
    else if (a == "--read-seconds")
      o.readSeconds = std::clamp(std::atof(v.c_str()), 1.0, 300.0);
    else if (a == "--read-addresses")
      o.readAddresses = std::clamp(std::atoi(v.c_str()), 1, 2000);
    else if (a == "--upload-clients")
      o.uploadClients = std::clamp(std::atoi(v.c_str()), 1, 64);
    else if (a == "--keep")
      o.keep = v == "yes";
    else if (a == "--workers")
      o.workers = std::clamp(std::atoi(v.c_str()), 0, 16);
    else
      die("unknown option " + a);
  }
  if (o.server.empty() || o.sim.empty() || o.makeReplay.empty()) die("needs --server, --sim and --make-replay");
  if (o.db != "sqlite" && o.db != "postgresql") die("--db is sqlite or postgresql");
  // 10 requests a second per address, less a margin for the bucket's start.
  if (o.readRate / o.readAddresses > 8) die("--read-rate over --read-addresses must stay under 8 a second");
  return o;
}

struct Player {
  std::string address, token, ticket;
};

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const std::size_t i =
      std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())));
  return sorted[i];
}

}  // namespace

// The replay as upload number n: two more passes after the last, on the
// game-over page, holding keys that page does not read, a pair of key sets
// of its own for each n. The game is the same and verifies the same (no
// checkpoint falls on them), but its input is not, so the server's check
// for a game uploaded twice, which compares keys and clock, lets it in: the
// hole that check leaves (see the threats in docs/scoreboard.md), used here
// to make thousands of uploads out of one real game.
std::string uploadBody(const std::string& replay, int n) {
  static const char* const idleKeys[] = {"Left", "Right", "Up", "Down", "Z", "C", "Space"};
  const auto keys = [](int set) {
    std::string names;
    for (int k = 0; k < 7; ++k) {
      if (set & (1 << k)) names += std::string(" ") + idleKeys[k];
    }
    return names;
  };
  const std::size_t footer = replay.rfind("\n@ranking ") + 1;
  const std::size_t end = replay.rfind("@end ");
  const long long passes = std::atoll(replay.c_str() + end + 5);
  return replay.substr(0, footer) + "1" + keys(1 + n % 127) + "\n1" + keys(1 + n / 127 % 127) + "\n" +
         replay.substr(footer, end - footer) + "@end " + std::to_string(passes + 2) + "\n";
}

std::int64_t queueDepth(int port) {
  const Answer a = request("127.0.0.1", port, "GET", "/healthz", {}, "");
  const json j = json::parse(a.body, nullptr, false);
  return j.is_object() ? j.value("queue", std::int64_t{-1}) : -1;
}

struct ReadFigures {
  std::size_t bytes = 0;  // of one board answer's body
  int sent = 0, ok = 0, other = 0;
  double seconds = 0, p50 = 0, p99 = 0, max = 0;
};

// Board reads due at a fixed rate from `addresses` client addresses.
ReadFigures readBoards(int port, const Options& o) {
  const int total = static_cast<int>(o.readRate * o.readSeconds);
  std::vector<double> latency(static_cast<std::size_t>(total), 0);
  std::vector<int> status(static_cast<std::size_t>(total), 0);
  std::atomic<int> next{0};
  const Clock::time_point start = Clock::now() + std::chrono::milliseconds(200);
  std::atomic<long long> lastEnd{0};
  std::atomic<std::size_t> lastBytes{0};
  std::vector<std::thread> threads;
  // Enough senders that a slow answer never delays the next one due.
  for (int t = 0; t < 64; ++t) {
    threads.emplace_back([&] {
      for (;;) {
        const int i = next++;
        if (i >= total) return;
        const Clock::time_point due =
            start + std::chrono::microseconds(static_cast<long long>(1e6 * i / o.readRate));
        std::this_thread::sleep_until(due);
        const Answer a =
            request(clientAddress(i % o.readAddresses), port, "GET", "/api/v1/boards/EASY?mode=daily", {}, "", 10);
        const Clock::time_point end = Clock::now();
        latency[static_cast<std::size_t>(i)] = std::chrono::duration<double, std::milli>(end - due).count();
        status[static_cast<std::size_t>(i)] = a.status;
        if (i == total - 1) lastBytes = a.body.size();
        long long e = std::chrono::duration_cast<std::chrono::microseconds>(end - start).count(), seen = lastEnd;
        while (e > seen && !lastEnd.compare_exchange_weak(seen, e)) {
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  ReadFigures f;
  f.sent = total;
  std::vector<double> okLatency;
  for (int i = 0; i < total; ++i) {
    if (status[static_cast<std::size_t>(i)] == 200) {
      ++f.ok;
      okLatency.push_back(latency[static_cast<std::size_t>(i)]);
    } else {
      ++f.other;
    }
  }
  // Failed requests count at the slowest: a p99 must not improve by
  // dropping answers.
  std::vector<double> all = latency;
  for (int i = 0; i < total; ++i)
    if (status[static_cast<std::size_t>(i)] != 200) all[static_cast<std::size_t>(i)] = 1e9;
  std::sort(all.begin(), all.end());
  f.p50 = percentile(all, 0.50);
  f.p99 = percentile(all, 0.99);
  f.max = all.empty() ? 0 : all.back();
  f.seconds = static_cast<double>(lastEnd.load()) / 1e6;
  f.bytes = lastBytes;
  return f;
}

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  signal(SIGPIPE, SIG_IGN);

  std::string pattern = (std::filesystem::temp_directory_path() / "velsora-server-load-XXXXXX").string();
  if (!mkdtemp(pattern.data())) die("cannot make a temporary folder");
  const std::string folder = pattern;
  struct Cleanup {
    std::string path;
    bool keep;
    ~Cleanup() {
      std::error_code ec;
      if (keep)
        std::fprintf(stderr, "load: the database folder is kept: %s\n", path.c_str());
      else
        std::filesystem::remove_all(path, ec);
    }
  } cleanup{folder, o.keep};

  std::map<std::string, std::string> env = {{"XDG_DATA_HOME", folder}};
  std::string database, pgUri;
  if (o.db == "sqlite") {
    database = "sqlite:" + folder + "/scores.sqlite";
  } else {
    pgUri = server_test::sharedPostgres().createDatabase();
    // postgresql://USER:PASSWORD@HOST:PORT/NAME: the password goes in the
    // environment, out of the process list.
    const std::size_t colon = pgUri.find(':', 13), at = pgUri.find('@');
    env["PGPASSWORD"] = pgUri.substr(colon + 1, at - colon - 1);
    database = pgUri.substr(0, colon) + pgUri.substr(at);
  }
  const std::string log = folder + "/server.log";
  const auto serve = [&](Server& s, int workers) {
    s.start(o.server,
            {"--db", database, "--workers", std::to_string(workers), "--queue-limit", "1000000", "--sim-timeout",
             "60"},
            env, log);
  };

  // The database's size on disk: SQLite's file and its log, or PostgreSQL's
  // own count.
  const auto databaseBytes = [&]() -> long long {
    if (o.db == "sqlite") {
      long long total = 0;
      std::error_code ec;
      for (const char* suffix : {"", "-wal"}) {
        const auto size = std::filesystem::file_size(folder + "/scores.sqlite" + suffix, ec);
        if (!ec) total += static_cast<long long>(size);
      }
      return total;
    }
    pqxx::connection c(pgUri);
    pqxx::work w(c);
    return w.exec1("SELECT pg_database_size(current_database())")[0].as<long long>();
  };

  Server server;
  serve(server, 0);
  const long long emptyBytes = databaseBytes();
  std::fprintf(stderr, "load: %s server on port %d; load average %s\n", o.db.c_str(), server.port(),
               loadAverage().c_str());

  // The day's clock, from a first daily ticket, and the game on it.
  const auto newPlayer = [&](const std::string& from, const std::string& name) {
    const Answer a = requestPatiently(from, server.port(), "POST", "/api/v1/players",
                                      {{"Content-Type", "application/json"}}, json{{"name", name}}.dump());
    const json j = json::parse(a.body, nullptr, false);
    if (a.status != 201 || !j.is_object()) die("cannot make player " + name + ": " + a.body);
    return j.value("token", "");
  };
  const auto dailyTicket = [&](const std::string& from, const std::string& token) {
    const Answer a = requestPatiently(from, server.port(), "POST", "/api/v1/tickets",
                                      {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}},
                                      json{{"difficulty", "EASY"}, {"mode", "daily"}}.dump());
    const json j = json::parse(a.body, nullptr, false);
    if (a.status != 201 || !j.is_object()) die("cannot take a ticket: " + a.body);
    return j;
  };
  const json probe = dailyTicket("127.0.0.1", newPlayer("127.0.0.1", "load probe"));
  const std::string clock = std::to_string(probe.value("clock", 0u));
  const std::string replayPath = folder + "/game.replay";
  if (std::system((o.makeReplay + " " + o.sim + " " + clock + " " + replayPath).c_str()) != 0)
    die("no replay for the day's clock " + clock);
  const std::string replay = readFile(replayPath);
  const long long passes = std::atoll(replay.c_str() + replay.rfind("@end ") + 5);

  // Every round's players and tickets at once, from 250 client addresses.
  const int count = o.rounds * o.uploads;
  std::vector<Player> players(static_cast<std::size_t>(count));
  {
    std::fprintf(stderr, "load: %d players and daily tickets ...\n", count);
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        for (int i = next++; i < count; i = next++) {
          Player& p = players[static_cast<std::size_t>(i)];
          p.address = clientAddress(i % 250);
          p.token = newPlayer(p.address, "load " + std::to_string(i));
          p.ticket = dailyTicket(p.address, p.token).value("ticket", "");
        }
      });
    }
    for (std::thread& t : threads) t.join();
  }
  const Clock::time_point playable = Clock::now() + std::chrono::milliseconds(passes * 1000 / 60 + 1500);
  std::fprintf(stderr, "load: waiting %lld s, the game's length, before uploading ...\n", passes / 60 + 2);
  std::vector<std::string> bodies;
  for (int i = 0; i < count; ++i) bodies.push_back(uploadBody(replay, i));
  std::this_thread::sleep_until(playable);

  std::printf("replay passes=%lld bytes=%zu clock=%s\n", passes, replay.size(), clock.c_str());
  std::vector<long long> runIds;
  long long accepted = 0;  // in all rounds so far
  for (int round = 1; round <= o.rounds; ++round) {
    // (1) Uploads accepted per second, nothing verifying.
    if (round > 1) serve(server, 0);
    std::map<int, int> statuses;
    std::mutex statusMutex;
    std::atomic<int> next{(round - 1) * o.uploads};
    const int end = round * o.uploads;
    const std::string loadBefore = loadAverage();
    const Cpu acceptBefore = cpuOf(server.pid());
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < o.uploadClients; ++t) {
      threads.emplace_back([&] {
        for (int i = next++; i < end; i = next++) {
          const Player& p = players[static_cast<std::size_t>(i)];
          const Answer a = request(p.address, server.port(), "POST", "/api/v1/runs",
                                   {{"Content-Type", "text/plain"},
                                    {"Authorization", "Bearer " + p.token},
                                    {"X-Velsora-Ticket", p.ticket}},
                                   bodies[static_cast<std::size_t>(i)]);
          std::lock_guard<std::mutex> lock(statusMutex);
          ++statuses[a.status];
          if (a.status == 202) runIds.push_back(json::parse(a.body, nullptr, false).value("run", 0LL));
        }
      });
    }
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double acceptCpu = cpuOf(server.pid()).self - acceptBefore.self;
    std::string statusText;
    for (const auto& [k, v] : statuses)
      statusText += (statusText.empty() ? "" : ",") + std::to_string(k) + ":" + std::to_string(v);
    std::printf(
        "accept db=%s round=%d uploads=%d accepted=%d seconds=%.2f per_second=%.0f statuses=%s server_cpu_s=%.2f "
        "server_cpu_per_upload_ms=%.2f load=%s/%s\n",
        o.db.c_str(), round, o.uploads, statuses[202], seconds, statuses[202] / seconds, statusText.c_str(),
        acceptCpu, 1000 * acceptCpu / std::max(1, statuses[202]), loadBefore.c_str(), loadAverage().c_str());
    std::fflush(stdout);
    accepted += statuses[202];

    // (2a) Board reads with nothing verifying.
    const long long idleBoard = accepted - queueDepth(server.port());
    const std::string idleLoad = loadAverage();
    const Cpu idleBefore = cpuOf(server.pid());
    const ReadFigures idle = readBoards(server.port(), o);
    const Cpu idleAfter = cpuOf(server.pid());
    std::printf(
        "reads db=%s round=%d verifying=no rate=%.0f sent=%d ok=%d failed=%d achieved=%.0f/s p50_ms=%.2f "
        "p99_ms=%.2f max_ms=%.1f board_runs=%lld board_bytes=%zu server_cpu_s=%.2f server_cpu_per_read_ms=%.3f "
        "load=%s/%s\n",
        o.db.c_str(), round, o.readRate, idle.sent, idle.ok, idle.other, idle.sent / idle.seconds, idle.p50,
        idle.p99, idle.max, idleBoard, idle.bytes, idleAfter.self - idleBefore.self,
        1000 * (idleAfter.self - idleBefore.self) / idle.sent, idleLoad.c_str(), loadAverage().c_str());
    std::fflush(stdout);

    // (2b) The same reads while the verifiers work the queue.
    server.stop();
    serve(server, o.workers);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::int64_t queuedBefore = queueDepth(server.port());
    const Cpu cpuBefore = cpuOf(server.pid());
    const std::string busyLoad = loadAverage();
    const ReadFigures busy = readBoards(server.port(), o);
    const Cpu cpuAfter = cpuOf(server.pid());
    const std::int64_t queuedAfter = queueDepth(server.port());
    const std::int64_t verified = queuedBefore - queuedAfter;
    std::printf(
        "reads db=%s round=%d verifying=yes workers=%d rate=%.0f sent=%d ok=%d failed=%d achieved=%.0f/s "
        "p50_ms=%.2f p99_ms=%.2f max_ms=%.1f board_runs=%lld->%lld runs_finished=%lld queue=%lld->%lld "
        "server_cpu_s=%.2f "
        "simulator_cpu_s=%.2f simulator_cpu_per_run_s=%.3f load=%s/%s\n",
        o.db.c_str(), round, o.workers, o.readRate, busy.sent, busy.ok, busy.other, busy.sent / busy.seconds,
        busy.p50, busy.p99, busy.max, accepted - static_cast<long long>(queuedBefore),
        accepted - static_cast<long long>(queuedAfter), static_cast<long long>(verified),
        static_cast<long long>(queuedBefore), static_cast<long long>(queuedAfter), cpuAfter.self - cpuBefore.self,
        cpuAfter.children - cpuBefore.children,
        verified > 0 ? (cpuAfter.children - cpuBefore.children) / static_cast<double>(verified) : 0.0,
        busyLoad.c_str(), loadAverage().c_str());
    std::fflush(stdout);
    server.stop();
  }

  // What the finished runs came to, and what the database holds.
  serve(server, 0);
  std::map<std::string, int> states;
  for (std::size_t i = 0; i < runIds.size() && i < 200; i += 10) {
    const Answer a =
        request("127.0.0.1", server.port(), "GET", "/api/v1/runs/" + std::to_string(runIds[i]), {}, "");
    const json j = json::parse(a.body, nullptr, false);
    ++states[j.is_object() ? j.value("state", "?") : "?"];
    std::this_thread::sleep_for(std::chrono::milliseconds(120));  // the address's 10 a second
  }
  std::string stateText;
  for (const auto& [k, v] : states) stateText += (stateText.empty() ? "" : ",") + k + ":" + std::to_string(v);
  const long long bytes = databaseBytes();
  // Per run: the growth since the empty database, over the runs (each with
  // its player and ticket).
  std::printf("stored db=%s runs=%zu database_bytes=%lld empty_bytes=%lld per_run_bytes=%lld sampled_states=%s\n",
              o.db.c_str(), runIds.size(), bytes, emptyBytes,
              runIds.empty() ? 0 : (bytes - emptyBytes) / static_cast<long long>(runIds.size()),
              stateText.c_str());
  server.stop();
  return 0;
}
