// The top-ten table and its save file "data.dat": ten signed 32-bit
// little-endian integers, highest first, 40 bytes, no header.
//
// The save never writes into the only copy: the OS seam's atomic save
// (kit/os/os.h) writes a temporary file beside the real one, flushes it and
// renames it over, so a crash, a full disk or a power cut leaves either the
// old table or the new one, whole. Temporaries that a killed save left
// (".data.dat.XXXXXX", at most a table's size) are removed at the next save.
// Only where the folder itself refuses new files, or the disk is full, is the
// existing file overwritten in place, so that the score is not lost.
//
// Only a regular file is read or replaced: a FIFO would block the game, and a
// link to a device (a usual way to switch saving off) must never be turned
// into a file. A save that fails says so on stderr; the table stays in memory.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/ranking.h"
#include "game/save_failure.h"
#include "game/save_folder.h"
#include "kit/os/os.h"

namespace {

const char* const SaveFileName = "data.dat";
constexpr std::size_t SaveFileSize = RankingFileSize;

SaveFailureHandler saveFailureHandler = nullptr;

void reportLoadFailure(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "zenvalo: cannot read the ranking from %s: %s\n", path.c_str(), reason.c_str());
}

void reportSaveFailure(const std::string& shownPath, const std::string& reason) {
  const std::string what = shownPath + ": " + reason;
  std::fprintf(stderr, "zenvalo: cannot save the ranking to %s; the scores stay in memory only\n", what.c_str());
  if (saveFailureHandler != nullptr) saveFailureHandler(what.c_str());
}

}  // namespace

void encodeRankingFile(const int* table, unsigned char* bytes) {
  for (int i = 0; i < RankingSize; ++i) {
    std::uint32_t v = static_cast<std::uint32_t>(table[i]);
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>(v >> (8 * b));
  }
}

void decodeRankingFile(const unsigned char* bytes, int* table) {
  for (int i = 0; i < RankingSize; ++i) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(bytes[i * 4 + b]) << (8 * b);
    table[i] = static_cast<int>(v);
  }
}

std::string rankingFileBytes(const RankingTable& table) {
  unsigned char bytes[RankingFileSize];
  encodeRankingFile(table.data(), bytes);
  return std::string(reinterpret_cast<const char*>(bytes), RankingFileSize);
}

RankingTable loadedRankingFile(const RankingTable& start) {
  int table[RankingSize];
  for (int i = 0; i < RankingSize; ++i) table[i] = start[static_cast<std::size_t>(i)];
  loadRankingFile(table);
  RankingTable out;
  for (int i = 0; i < RankingSize; ++i) out[static_cast<std::size_t>(i)] = table[i];
  return out;
}

void setSaveFailureHandler(SaveFailureHandler handler) { saveFailureHandler = handler; }

int Game::loadRanking(int (&table)[RankingSize]) { return loadRankingFile(table); }

int Game::saveRanking(RankingTable table) { return saveRankingFile(table); }

int loadRankingFile(int (&table)[RankingSize]) {
  const std::string path = savePath(SaveFileName);
  // Only a regular file is read, and the open never waits (a FIFO would
  // wait for a writer for ever). A file of any length is read for its first
  // 40 bytes.
  std::vector<unsigned char> read;
  std::string reason;
  if (!osReadRegularFile(path, SIZE_MAX, SaveFileSize, read, reason)) {
    // No file yet is the usual start, not a fault.
    if (!osReasonIsMissingFile(reason)) reportLoadFailure(path, reason);
    return 0;
  }
  // As many bytes as the file holds, up to 40, replace the table's bytes
  // from its start; the rest of the table keeps its values.
  unsigned char bytes[SaveFileSize];
  encodeRankingFile(table, bytes);
  for (std::size_t i = 0; i < read.size() && i < SaveFileSize; ++i) bytes[i] = read[i];
  decodeRankingFile(bytes, table);
  return 0;
}

int saveRankingFile(RankingTable table) {
  unsigned char bytes[SaveFileSize];
  encodeRankingFile(table.data(), bytes);

  const std::string path = savePath(SaveFileName);
  std::string reason;
  if (!makeSaveFolder(reason)) {
    reportSaveFailure(path, "cannot make its folder: " + reason);
    return 0;
  }
  OsSaveRules rules;
  rules.inPlaceFallback = true;
  rules.sweepTemporariesUpTo = SaveFileSize;
  std::string target;
  if (!osSaveFileAtomically(path, std::string(reinterpret_cast<const char*>(bytes), SaveFileSize), rules, target,
                            reason)) {
    reportSaveFailure(target == path ? path : path + " (a link to " + target + ")", reason);
  }
  return 0;
}

void Game::insertScore(int (&table)[RankingSize], int score) {
  int k = 0;
  while (k < RankingSize && !(table[k] < score)) ++k;
  if (k == RankingSize) return;
  int carried = table[k];
  table[k] = score;
  // On an ordered table this shifts the rest down one place; on any other
  // table this exact walk decides the result.
  for (int i = k + 1; i < RankingSize; ++i) {
    if (carried > table[i]) {
      int old = table[i];
      table[i] = carried;
      carried = old;
    }
  }
}
