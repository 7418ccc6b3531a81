// Whether a verified replay counts, rule by rule, in the order a player
// would want to hear them: the file, the match, then the ticket's terms.
#include "server/verdict.h"

#include <nlohmann/json.hpp>

namespace server {

namespace {

Verdict rejected(const std::string& reason) {
  Verdict v;
  v.state = RunState::Rejected;
  v.reason = reason;
  return v;
}

// The simulator's own words after "does not match: " name the line and
// both values; without them, the pass.
std::string clockDiffers(const SimReport& r) {
  const std::string prefix = "does not match: ";
  if (r.reason.compare(0, prefix.size(), prefix) == 0)
    return "the game's clock differs from the ticket's: " + r.reason.substr(prefix.size());
  return "the game's clock differs from the ticket's from pass " + std::to_string(r.firstDiffering);
}

}  // namespace

const char* difficultyName(Difficulty d) {
  static const char* const names[] = {"EASY", "NORMAL", "HARD", "EXTREME"};
  const int i = static_cast<int>(d);
  return i >= 0 && i < 4 ? names[i] : "?";
}

bool parseSimReport(const std::string& line, SimReport& report, std::string& why) {
  report = SimReport();
  const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    why = "the simulator printed no JSON report";
    return false;
  }
  try {
    if (j.contains("error")) {
      report.error = j.at("error").get<std::string>();
      report.matched = false;
      return true;
    }
    report.matched = j.at("matched").get<bool>();
    report.reason = j.value("reason", std::string());
    report.version = j.at("version").get<std::string>();
    report.build = j.at("build").get<std::string>();
    report.passes = j.at("passes").get<std::int64_t>();
    for (const nlohmann::json& g : j.at("games")) {
      report.games.push_back(SimGame{g.at("difficulty").get<std::string>(), g.at("score").get<std::int64_t>(),
                                     g.at("pass").get<std::int64_t>()});
    }
    report.checkpoints = j.at("checkpoints").get<std::int64_t>();
    report.keyChanges = j.at("keyChanges").get<std::int64_t>();
    if (j.contains("rankedClock") && j.at("rankedClock").is_object()) {
      const nlohmann::json& c = j.at("rankedClock");
      report.hasRankedClock = true;
      report.rankedBase = c.at("base").get<std::int64_t>();
      report.follows = c.at("follows").get<bool>();
      report.firstDiffering = c.value("firstDiffering", std::int64_t{0});
    }
  } catch (const nlohmann::json::exception& e) {
    why = std::string("the simulator's report is incomplete: ") + e.what();
    return false;
  }
  return true;
}

Verdict judgeRun(const SimOutcome& outcome, const Run& run, const Ticket& ticket) {
  if (!outcome.reported) {
    // A crash, a kill or silence says nothing about the replay: try again,
    // a few times, then give up without blaming the player.
    const std::string what = outcome.problem.empty() ? "the simulator failed" : outcome.problem;
    Verdict v;
    v.state = run.attempts >= MaxVerifyAttempts ? RunState::Error : RunState::Queued;
    v.reason = v.state == RunState::Error ? what + " (" + std::to_string(run.attempts) + " attempts)" : what;
    return v;
  }
  const SimReport& r = outcome.report;
  if (!r.error.empty()) return rejected("the simulator refused the replay: " + r.error);
  // A game off the ticket's clock is no match to the simulator either, but
  // the player should hear the clock, not a checkpoint, is what differs.
  if (r.hasRankedClock && r.rankedBase == static_cast<std::int64_t>(ticket.clock) && !r.follows)
    return rejected(clockDiffers(r));
  if (!r.matched)
    return rejected("the replay does not match its own record: " + (r.reason.empty() ? "no reason" : r.reason));
  if (r.version != run.version) {
    Verdict v;
    v.state = RunState::Error;
    v.reason = "the simulator for version " + run.version + " is version " + r.version;
    return v;
  }
  if (r.build != "release") return rejected("a " + r.build + " build's replay cannot rank");
  if (r.checkpoints <= 0) return rejected("the replay carries no checkpoints");
  if (r.games.size() != 1)
    return rejected("the replay holds " + std::to_string(r.games.size()) +
                    " finished games; a run is exactly one game ended by a game over");
  const SimGame& game = r.games.front();
  if (game.difficulty != difficultyName(ticket.difficulty))
    return rejected("the game was played on " + game.difficulty + ", the ticket is for " +
                    difficultyName(ticket.difficulty));
  if (!r.hasRankedClock || r.rankedBase != static_cast<std::int64_t>(ticket.clock))
    return rejected("the simulator did not check the ticket's clock");
  // Passes take a sixtieth of a second each: a replay cannot have been
  // played faster than that since the ticket was issued.
  const std::int64_t playedMs = r.passes * 1000 / 60;
  if (run.uploadedAt - ticket.issuedAt < playedMs)
    return rejected("uploaded " + std::to_string((run.uploadedAt - ticket.issuedAt) / 1000) +
                    " s after the ticket, but its " + std::to_string(r.passes) + " passes take " +
                    std::to_string(playedMs / 1000) + " s to play");
  Verdict v;
  v.state = RunState::Verified;
  v.score = game.score;
  if (r.passes > 0 && r.keyChanges * 60 > HumanKeyChangesPerSecond * r.passes) v.flags = "review";
  return v;
}

}  // namespace server
