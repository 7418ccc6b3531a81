// The committed assets are exactly what the generator makes: running it
// into an empty folder reproduces every file byte for byte. A picture or
// sound edited by hand, or a generator change not followed by
// tools/assetgen/regenerate.sh, fails here. A file it cannot write fails the
// run, so a full disk never leaves a cut-off asset behind a success.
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

// Runs the generator into a fresh folder prepared by `prepare`; returns its
// exit status (or -1 when it did not exit) and removes the folder.
template <typename Prepare>
int runGenerator(Prepare prepare) {
  char dirTemplate[] = "/tmp/velsora-assetgen-XXXXXX";
  if (mkdtemp(dirTemplate) == nullptr) return -1;
  const std::string dir = dirTemplate;
  prepare(dir);
  const std::string command = std::string("'") + VELSORA_ASSETGEN + "' '" + dir + "' 2>/dev/null";
  int status = std::system(command.c_str());
  std::filesystem::remove_all(dir);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

// The first picture and the first sound written onto a full device: the
// write error surfaces from libpng and from the MP3 writer as a failed run.
TEST(AssetGenerator, FailsWhenAFileCannotBeWritten) {
  const char* const targets[] = {"resource/chara.png", "resource/se_sorunami_system44.mp3"};
  for (const char* target : targets) {
    int status = runGenerator([target](const std::string& dir) {
      std::filesystem::create_directories(dir + "/resource");
      std::filesystem::create_directories(dir + "/BGM");
      std::filesystem::create_symlink("/dev/full", dir + "/" + target);
    });
    EXPECT_EQ(status, 1) << target;
  }
}

}  // namespace
