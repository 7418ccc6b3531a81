// libFuzzer program for loading "data.dat" (clang builds only). The whole run
// works in one private directory, made at start-up.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_targets.h"

namespace {

PrivateDirectory* directory = nullptr;

void removeDirectory() {
  delete directory;
  directory = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  directory = new PrivateDirectory();
  if (!directory->ok()) {
    std::perror("private directory");
    std::abort();
  }
  std::atexit(removeDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string failure;
  if (!fuzzRankingFile(data, size, failure)) {
    std::fprintf(stderr, "save-file rule broken: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
