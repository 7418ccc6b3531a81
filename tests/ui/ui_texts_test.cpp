// The program's own keys and the notices' texts.
#include "ui/ui_notices.h"
#include "ui/ui_own_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UiOwnKeys, PPauseAndMAreTheProgramsAndNothingElse) {
  EXPECT_EQ(uiOwnKey(0x19), UiOwnKeyPause);  // P
  EXPECT_EQ(uiOwnKey(0xC5), UiOwnKeyPause);  // Pause
  EXPECT_EQ(uiOwnKey(0x32), UiOwnKeyMute);   // M
  for (int code : {0x01, 0x1C, 0x2C, 0x2E, 0x39, 0xC8, 0xCB, 0xCD, 0xD0, 0, 255}) {
    EXPECT_EQ(uiOwnKey(code), UiOwnKeyNone) << code;
  }
}

TEST(Notices, MissingFilesAreCountedAndNamedWhileTheyFit) {
  EXPECT_EQ(uiMissingFilesNotice({}), "");
  EXPECT_EQ(uiMissingFilesNotice({"resource/chara.png"}), "1 file missing: resource/chara.png");
  EXPECT_EQ(uiMissingFilesNotice({"resource/chara.png", "resource/tama.png"}),
            "2 files missing: resource/chara.png, resource/tama.png");
  const std::vector<std::string> many = {"resource/chara.png", "resource/tama.png", "resource/back.png",
                                         "BGM/bgm.mp3", "BGM/graze.mp3"};
  const std::string text = uiMissingFilesNotice(many, 78);
  EXPECT_LE(text.size(), 78u);
  EXPECT_EQ(text.rfind("5 files missing: resource/chara.png, ", 0), 0u) << text;
  EXPECT_NE(text.find(" more"), std::string::npos) << text;
}

}  // namespace
