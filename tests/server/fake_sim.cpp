// A stand-in for `zenvalo-sim --verify FILE --json --ranked-clock BASE` that
// plays nothing: it reads the replay with the game's own reader and prints
// the report the real simulator would for a faithful replay, so the server's
// rules can be driven one at a time. Comment lines in the replay steer it:
//   # fake-sim: score N          the score it reports (not the file's)
//   # fake-sim: difficulty NAME  the game's difficulty (default EXTREME)
//   # fake-sim: mismatch         a checkpoint that does not match
//   # fake-sim: crash            killed by SIGSEGV before printing
//   # fake-sim: silent           exits 0 printing nothing
//   # fake-sim: hang             never ends
// When $TMPDIR/fake-sim.log exists (TMPDIR is the one variable of the
// server's the simulator gets), it appends what it found about its own
// process (open descriptors, standard input, working folder, limits, its
// niceness, the names in its environment) as one line.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "shell/replay/input_script.h"

namespace {

void logProcess(const std::string& path, const std::string& file) {
  nlohmann::json j;
  std::vector<int> fds;
  if (DIR* d = opendir("/proc/self/fd")) {
    const int own = dirfd(d);
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const int fd = std::atoi(e->d_name);
      if (fd != own) fds.push_back(fd);
    }
    closedir(d);
  }
  j["fds"] = fds;
  char target[4096] = {0};
  const ssize_t n = readlink("/proc/self/fd/0", target, sizeof target - 1);
  j["stdin"] = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
  char cwd[4096] = {0};
  j["cwd"] = getcwd(cwd, sizeof cwd) ? cwd : "";
  j["file"] = file;
  rlimit cpu{}, as{};
  getrlimit(RLIMIT_CPU, &cpu);
  getrlimit(RLIMIT_AS, &as);
  j["cpu"] = cpu.rlim_cur == RLIM_INFINITY ? -1.0 : static_cast<double>(cpu.rlim_cur);
  j["as"] = as.rlim_cur == RLIM_INFINITY ? -1.0 : static_cast<double>(as.rlim_cur);
  j["nice"] = getpriority(PRIO_PROCESS, 0);
  std::vector<std::string> names;
  for (char** e = environ; *e != nullptr; ++e) names.push_back(std::string(*e).substr(0, std::strcspn(*e, "=")));
  j["env"] = names;
  std::ofstream(path, std::ios::app) << j.dump() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  long long base = -1;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--verify") == 0) file = argv[i + 1];
    if (std::strcmp(argv[i], "--ranked-clock") == 0) base = std::atoll(argv[i + 1]);
  }
  if (const char* tmp = std::getenv("TMPDIR")) {
    const std::string log = std::string(tmp) + "/fake-sim.log";
    if (access(log.c_str(), W_OK) == 0) logProcess(log, file);
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();

  std::string difficulty = "EXTREME";
  long long score = -1;
  bool mismatch = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::string tag = "# fake-sim: ";
    if (line.compare(0, tag.size(), tag) != 0) continue;
    const std::string what = line.substr(tag.size());
    if (what == "crash") raise(SIGSEGV);
    if (what == "silent") return 0;
    if (what == "hang") {
      for (;;) pause();
    }
    if (what == "mismatch") mismatch = true;
    if (what.rfind("score ", 0) == 0) score = std::atoll(what.c_str() + 6);
    if (what.rfind("difficulty ", 0) == 0) difficulty = what.substr(11);
  }

  InputScript script;
  std::string error;
  if (!parseInputScript(text, script, error)) {
    std::printf("%s\n", nlohmann::json{{"file", file}, {"matched", false}, {"error", error}}.dump().c_str());
    return 2;
  }
  const ReplayInfo& info = script.replay;
  long long keyChanges = 0;
  for (std::size_t i = 1; i < script.stepCount(); ++i) keyChanges += script.keySets[i] != script.keySets[i - 1];
  nlohmann::json games = nlohmann::json::array();
  for (const ReplayGameOver& g : info.gameOvers)
    games.push_back({{"difficulty", difficulty}, {"score", score >= 0 ? score : g.score}, {"pass", g.pass}});
  // The ranked clock as the real simulator holds it: every @clock line (the
  // first of several before one pass, and the first that differs from it),
  // and a clock read before any line is off the ticket's clock too. Off it,
  // the replay does not match and the reason names the pass.
  long long firstDiffering = 0;
  std::string reason;
  if (info.clocks.empty()) {
    firstDiffering = 1;
    reason = "does not match: pass 1: the clock is read with no @clock line before it; the ticket's clock gives " +
             std::to_string(base);
  }
  for (const ReplayClock& c : info.clocks) {
    const long long want = base + (c.afterPasses + 1) / 60;
    const bool firstOff = c.firstSeconds != want;
    if (!firstOff && c.strayLine == 0) continue;
    firstDiffering = c.afterPasses + 1;
    reason = "does not match: pass " + std::to_string(firstDiffering) + " (line " +
             std::to_string(firstOff ? c.firstLine : c.strayLine) + "): the clock reads " +
             std::to_string(firstOff ? c.firstSeconds : c.straySeconds) + " but the ticket's clock gives " +
             std::to_string(want);
    break;
  }
  if (reason.empty() && mismatch) {
    reason =
        "does not match: pass 60 (line 7): the state differs from the recorded checkpoint; the keys or the "
        "clock before it differ from the recording's";
  }
  nlohmann::json report{
      {"file", file},
      {"matched", reason.empty()},
      {"reason", reason},
      {"version", info.header.gameVersion},
      {"build", info.header.build},
      {"passes", script.totalPasses},
      {"games", games},
      {"checkpoints", info.checks.size()},
      {"keyChanges", keyChanges},
      {"ranking", nlohmann::json::array()},
      {"rankedClock", {{"base", base}, {"follows", firstDiffering == 0}, {"firstDiffering", firstDiffering}}}};
  std::printf("%s\n", report.dump().c_str());
  return reason.empty() ? 0 : 1;
}
