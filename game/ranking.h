// The ranking file "data.dat" outside a Game: its one encoding (ten signed
// 32-bit little-endian integers, entry 0 first, 40 bytes, no header) and the
// load and save the game itself uses, for the replays and the tests.
#pragma once

#include <cstddef>
#include <string>

#include "game/game.h"

constexpr std::size_t RankingFileSize = RankingSize * 4;

void encodeRankingFile(const int* table, unsigned char* bytes);
void decodeRankingFile(const unsigned char* bytes, int* table);
// The 40 bytes of a table, as "data.dat" holds it.
std::string rankingFileBytes(const RankingTable& table);

// "data.dat" of the save folder read over `table` as a new game reads it:
// as many bytes as the file holds replace the table's from its start; no
// file (or one that is not a regular file) leaves the table as it is.
// Game::loadRanking is this; both return 0, as the game's own calls do.
int loadRankingFile(int (&table)[RankingSize]);
// The table as "data.dat" starting from `start`.
RankingTable loadedRankingFile(const RankingTable& start = RankingTable{});
// Saves as Game::saveRanking does (atomically, failures reported).
int saveRankingFile(RankingTable table);
