// The scoreboard server as its clients meet it: a real velsora-server
// process on 127.0.0.1 (a port it picks itself and prints), a database given
// by address, real HTTP through httplib's client, and replay files written
// the way the game writes them.
#pragma once

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace server_test {

using nlohmann::json;

// A private temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velsora-server-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One velsora-server process; stopped (SIGTERM, then SIGKILL) when dropped.
class ServerProcess {
 public:
  ServerProcess() = default;
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess() { stop(); }

  // Starts `velsora-server serve --listen 127.0.0.1:0 ARGS...` and waits for
  // its "listening on" line; false with `why` (and its error output).
  // With `mode` "worker", starts `velsora-server worker ARGS...` and waits
  // for its first line instead.
  bool start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             const std::string& errorLog, std::string& why, const std::string& mode = "serve") {
    std::vector<std::string> all = {VELSORA_SERVER_PATH, mode};
    if (mode == "serve") all.insert(all.end(), {"--listen", "127.0.0.1:0"});
    all.insert(all.end(), args.begin(), args.end());
    const StartedProgram started = startProgram(all, env, errorLog, std::chrono::seconds(30));
    if (started.pid < 0) return (why = started.why, false);
    pid_ = started.pid;
    const std::string& line = started.firstLine;
    const std::size_t at = line.find(mode == "serve" ? "127.0.0.1:" : "verifying");
    if (at == std::string::npos) {
      stop();
      why = "the server did not start: " + line + readFile(errorLog);
      return false;
    }
    if (mode == "serve") port_ = std::atoi(line.c_str() + at + 10);
    return true;
  }

  // SIGTERM and the exit status; -1 when it had to be killed.
  int stop() {
    if (pid_ <= 0) return status_;
    status_ = stopProgram(pid_, std::chrono::seconds(10));
    pid_ = 0;
    return status_;
  }

  // Killed at once, as a crash or an operator's kill -9 would.
  void kill9() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
  int status_ = -1;
};

struct Reply {
  int status = 0;
  json body;
  std::string text;
  std::map<std::string, std::string> headers;
  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// Requests to one server on 127.0.0.1; a failed connection is status 0.
class Client {
 public:
  explicit Client(int port) : http_("127.0.0.1", port) {
    http_.set_read_timeout(30, 0);
    http_.set_connection_timeout(5, 0);
  }

  Reply get(const std::string& path, const httplib::Headers& headers = {}) {
    return reply(http_.Get(path.c_str(), headers));
  }
  Reply post(const std::string& path, const std::string& body, const httplib::Headers& headers = {},
             const std::string& type = "application/json") {
    return reply(http_.Post(path.c_str(), headers, body, type.c_str()));
  }
  Reply postJson(const std::string& path, const json& body, const std::string& token = "") {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return post(path, body.dump(), h);
  }

  // A new player; their token.
  std::string player(const std::string& name) {
    const Reply r = postJson("/api/v1/players", {{"name", name}});
    return r.status == 201 ? r.body.value("token", "") : "";
  }
  Reply ticket(const std::string& token, const std::string& difficulty = "EXTREME",
               const std::string& mode = "ranked") {
    return postJson("/api/v1/tickets", {{"difficulty", difficulty}, {"mode", mode}}, token);
  }
  Reply upload(const std::string& token, const std::string& ticket, const std::string& replay,
               const std::string& encoding = "") {
    httplib::Headers h{{"Authorization", "Bearer " + token}, {"X-Velsora-Ticket", ticket}};
    if (!encoding.empty()) h.emplace("Content-Encoding", encoding);
    return post("/api/v1/runs", replay, h, "text/plain");
  }
  // Polls a run until it leaves the queue (or `seconds` pass).
  Reply awaitRun(long long run, int seconds = 60) {
    Reply r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
      r = get("/api/v1/runs/" + std::to_string(run));
      const std::string state = r.body.is_object() ? r.body.value("state", "") : "";
      if (r.status != 200 || (state != "queued" && state != "running")) return r;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return r;
  }

 private:
  static Reply reply(const httplib::Result& res) {
    Reply r;
    if (!res) return r;
    r.status = res->status;
    r.text = res->body;
    r.body = json::parse(res->body, nullptr, false);
    for (const auto& [k, v] : res->headers) r.headers[k] = v;
    return r;
  }
  httplib::Client http_;
};

// A replay file as the game writes one for a ranked game on `clock`: the
// header, `passes` passes with a clock line where the ranked clock changes
// (every 60 passes), checkpoints, one game over with `score`, the footer.
struct ReplayPlan {
  std::uint32_t clock = 0;
  std::int64_t passes = 180;
  std::int64_t score = 1200;
  bool clockLines = true;
  std::int64_t clockSkew = 0;     // added to every clock line
  bool everyPassNewKeys = false;  // a bot's input: a key change every pass
  int gameOvers = 1;
  std::string build = "release";
  std::string version = "1.0.0";
  std::string directives;     // "# fake-sim: ..." lines for the stand-in simulator
  std::string nonce;          // makes the bytes unique
  std::string keys = "Left";  // held throughout; other keys make another game on the same clock
};

inline std::string makeReplay(const ReplayPlan& s) {
  std::string t = "velsora-replay 2\n@version " + s.version + "\n@build " + s.build +
                  "\n@table 0 0 0 0 0 0 0 0 0 0\n# " + s.nonce + "\n" + s.directives;
  std::int64_t pass = 0;
  while (pass < s.passes) {
    // The pass after `pass` reads clock + (pass + 1) / 60: a new value at
    // every pass that is a multiple of 60.
    if (s.clockLines && (pass == 0 || (pass + 1) % 60 == 0))
      t += "@clock " + std::to_string(std::int64_t{s.clock} + (pass + 1) / 60 + s.clockSkew) + "\n";
    const std::int64_t nextChange = ((pass + 1) / 60 + 1) * 60 - 1;  // last pass before the next clock value
    std::int64_t run = std::min(nextChange, s.passes) - pass;
    if (s.everyPassNewKeys) {
      for (std::int64_t i = 0; i < run; ++i) t += (pass + i) % 2 ? "1 Left\n" : "1 Right\n";
    } else {
      t += std::to_string(run) + " " + s.keys + "\n";
    }
    pass += run;
    t += "@check " + std::to_string(pass) + " 0123456789abcdef\n";
  }
  for (int g = 0; g < s.gameOvers; ++g) t += "@gameover " + std::to_string(s.score) + "\n";
  t += "@ranking " + std::to_string(s.score) + " 0 0 0 0 0 0 0 0 0\n";
  t += "@end " + std::to_string(s.passes) + "\n";
  return t;
}

inline std::string gzipped(const std::string& bytes) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace server_test
