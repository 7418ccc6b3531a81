// The data folder below the game, on the headless kit: pictures and sounds
// are read from the folder the entry set, while the call log keeps the names
// the game passed, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/kit.h"
#include "kit/headless/kit_headless.h"
#include "kit/kit_paths.h"
#include "kit/kit_host.h"
#include "tests/game/game_test_support.h"

namespace {

using testing_support::WorkDir;

// The smallest header the headless kit reads a picture's size from.
void writePngHeader(const std::string& path) {
  const unsigned char bytes[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                   'I',  'H', 'D', 'R', 0,    0,    0,    32,   0, 0, 0, 16};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(KitDataPath, OnlyTheGamesFoldersMoveBelowTheDataFolder) {
  KitSetDataFolder("/usr/share/games/velsora/", {"resource/", "BGM/"});
  EXPECT_EQ(kitDataPath("resource/chara.png"), "/usr/share/games/velsora/resource/chara.png");
  EXPECT_EQ(kitDataPath("BGM/main.mp3"), "/usr/share/games/velsora/BGM/main.mp3");
  EXPECT_EQ(kitDataPath("data.dat"), "data.dat");
  EXPECT_EQ(kitDataPath("resourceful.png"), "resourceful.png");
  EXPECT_EQ(kitDataPath("/abs/resource/x.png"), "/abs/resource/x.png");
  KitSetDataFolder("", {"resource/", "BGM/"});
  EXPECT_EQ(kitDataPath("resource/chara.png"), "resource/chara.png");
  KitSetDataFolder(nullptr, {"resource/", "BGM/"});
  EXPECT_EQ(kitDataPath("BGM/main.mp3"), "BGM/main.mp3");
}

TEST(KitDataPath, HeadlessKitLoadsFromTheDataFolderAndLogsTheGamesNames) {
  WorkDir work;  // the working folder: empty
  const std::string data = work.path() + "/data";
  std::filesystem::create_directories(data + "/resource");
  std::filesystem::create_directories(data + "/BGM");
  writePngHeader(data + "/resource/chara.png");
  std::ofstream(data + "/BGM/main.mp3") << "x";

  headless::reset();
  EXPECT_EQ(KitLoadImage("resource/chara.png", 0), -1) << "nothing in the working folder";
  KitSetDataFolder(data.c_str(), {"resource/", "BGM/"});
  const int image = KitLoadImage("resource/chara.png", 0);
  EXPECT_GE(image, 0);
  EXPECT_GE(KitLoadSound("BGM/main.mp3", 1, -1), 0);
  ASSERT_EQ(headless::calls().size(), 3u);
  EXPECT_NE(headless::calls()[1].find("\"resource/chara.png\""), std::string::npos) << headless::calls()[1];
  EXPECT_EQ(headless::calls()[1].find(data), std::string::npos) << "the log never shows the folder";
  EXPECT_NE(headless::calls()[2].find("\"BGM/main.mp3\""), std::string::npos) << headless::calls()[2];

  headless::reset();
  EXPECT_EQ(kitDataPath("resource/chara.png"), "resource/chara.png") << "a reset forgets the data folder";
}

}  // namespace
