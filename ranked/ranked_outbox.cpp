// The outbox's files: a few header lines, a blank line, the replay.
#include "ranked/ranked_outbox.h"

#include <algorithm>
#include <filesystem>

#include "kit/os/os.h"

namespace {

const char* const FirstLine = "velsora-upload 1";
const char* const Suffix = ".upload";
// A replay is at most 256 KiB for the server; anything much larger in the
// folder is not an entry.
constexpr std::size_t MaxEntryBytes = 1024 * 1024;

bool isTicket(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The value of "NAME value" at the start of `text` from `at`, moving past its line.
bool field(const std::string& text, std::size_t& at, const std::string& name, std::string& value) {
  const std::size_t end = text.find('\n', at);
  if (end == std::string::npos) return false;
  const std::string line = text.substr(at, end - at);
  if (line.compare(0, name.size() + 1, name + " ") != 0) return false;
  value = line.substr(name.size() + 1);
  at = end + 1;
  return true;
}

}  // namespace

std::string rankedOutboxText(const RankedOutboxEntry& e) {
  return std::string(FirstLine) + "\nserver " + e.server + "\nticket " + e.ticket + "\ndifficulty " +
         e.difficulty + "\nmode " + e.mode + "\n\n" + e.replay;
}

bool rankedOutboxRead(const std::string& text, RankedOutboxEntry& e, std::string& reason) {
  std::size_t at = 0;
  const std::string first = std::string(FirstLine) + "\n";
  if (text.compare(0, first.size(), first) != 0) return (reason = "not an upload of the outbox", false);
  at = first.size();
  if (!field(text, at, "server", e.server) || !field(text, at, "ticket", e.ticket) ||
      !field(text, at, "difficulty", e.difficulty) || !field(text, at, "mode", e.mode) ||
      text.compare(at, 1, "\n") != 0)
    return (reason = "its header is damaged", false);
  if (!isTicket(e.ticket)) return (reason = "its ticket is damaged", false);
  e.replay = text.substr(at + 1);
  return true;
}

bool rankedOutboxPut(const std::string& folder, RankedOutboxEntry& entry, std::string& reason) {
  if (!isTicket(entry.ticket)) return (reason = "the ticket is not one the server gives", false);
  if (!osMakeFolders(folder, reason)) return false;
  entry.path = folder + "/" + entry.ticket + Suffix;
  if (osPathExists(entry.path)) return (reason = "this ticket's game is waiting already", false);
  OsSaveRules rules;
  rules.privateFile = true;
  rules.sweepTemporariesUpTo = MaxEntryBytes;
  std::string target;
  return osSaveFileAtomically(entry.path, rankedOutboxText(entry), rules, target, reason);
}

std::vector<RankedOutboxEntry> rankedOutboxList(const std::string& folder, std::vector<std::string>& faults) {
  std::vector<RankedOutboxEntry> out;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return out;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // Temporaries of a save are ".NAME.XXXXXX": never an entry.
    if (name.size() > 7 && name[0] != '.' && name.compare(name.size() - 7, 7, Suffix) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    RankedOutboxEntry entry;
    entry.path = folder + "/" + name;
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!osReadRegularFile(entry.path, MaxEntryBytes, OsReadWhole, bytes, reason) ||
        !rankedOutboxRead(std::string(bytes.begin(), bytes.end()), entry, reason)) {
      faults.push_back(entry.path + ": " + reason);
      continue;
    }
    out.push_back(entry);
  }
  return out;
}

bool rankedOutboxRemove(const RankedOutboxEntry& entry, std::string& reason) {
  // Through the seam: a page's browser storage must forget it too, or the
  // next start would send it again.
  return osRemoveFile(entry.path, reason);
}
