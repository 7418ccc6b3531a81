// The committed assets are exactly what the generator makes: running it
// into an empty folder reproduces every file byte for byte. A picture or
// sound edited by hand, or a generator change not followed by
// tools/assetgen/regenerate.sh, fails here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AssetGenerator, ReproducesCommittedFilesByteForByte) {
  char dirTemplate[] = "/tmp/velsora-assetgen-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const std::string command = std::string("'") + VELSORA_ASSETGEN + "' '" + dir + "'";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  const char* const files[] = {
      "resource/chara.png",
      "resource/tama.png",
      "resource/effects.png",
      "resource/title.png",
      "resource/se_sorunami_system44.mp3",
      "resource/se_sorunami_system46.mp3",
      "resource/se_sorunami_system47.mp3",
      "BGM/main.mp3",
      "dist/icons/velsora-16.png",
      "dist/icons/velsora-32.png",
      "dist/icons/velsora-48.png",
      "dist/icons/velsora-64.png",
      "dist/icons/velsora-128.png",
      "dist/icons/velsora-256.png",
  };
  for (const char* f : files) {
    std::vector<char> made = readAll(dir + "/" + f);
    std::vector<char> committed = readAll(std::string(VELSORA_SOURCE_DIR) + "/" + f);
    EXPECT_FALSE(made.empty()) << f;
    EXPECT_TRUE(made == committed) << f << " differs from the generator's output (" << made.size() << " vs "
                                   << committed.size() << " bytes)";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
