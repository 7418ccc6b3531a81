// The fuzz entry points, shared by the libFuzzer programs (clang builds) and
// the bounded, seeded generator test that runs with any compiler. Each takes
// one input, runs the code under test on it and checks what must hold for
// every input; on a broken rule it returns false with a description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// parseInputScript on the input as script text.
bool fuzzInputScript(const std::uint8_t* data, std::size_t size, std::string& failure);

// The input as the whole of "data.dat" in the current directory, read by
// Game::loadRanking into a table filled beforehand. The caller puts the
// process in a private empty directory first (see PrivateDirectory).
bool fuzzRankingFile(const std::uint8_t* data, std::size_t size, std::string& failure);

// A fresh directory under TMPDIR (or /tmp) made the working directory; the
// old one is restored and the new one removed, with its files, at the end.
class PrivateDirectory {
 public:
  PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  ~PrivateDirectory();
  bool ok() const { return !path.empty(); }

  std::string path;
  std::string previous;
};
