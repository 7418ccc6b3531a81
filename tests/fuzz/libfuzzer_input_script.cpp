// libFuzzer program for the input-script reader (clang builds only).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string failure;
  if (!fuzzInputScript(data, size, failure)) {
    std::fprintf(stderr, "input-script rule broken: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
