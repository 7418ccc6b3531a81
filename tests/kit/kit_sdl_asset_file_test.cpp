// The real SDL kit against the table of file kinds: pictures and sounds load
// only from a regular file of a sane size; everything else fails at once with
// one "cannot load" line, and the kit runs on.
#include "kit/kit.h"
#include "kit_sdl_fixture.h"
#include "tests/kit/asset_file_cases.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

class KitSdlAssetFileTest : public KitSdlTest, public ::testing::WithParamInterface<asset_files::AssetCase> {
 protected:
  void SetUp() override {
    KitSdlTest::SetUp();
    alarm(30);  // a read that blocks ends the program instead of hanging it
  }
  void TearDown() override {
    alarm(0);
    KitSdlTest::TearDown();
  }
};

TEST_P(KitSdlAssetFileTest, LoadsOnlyFromARegularFileOfASaneSize) {
  const asset_files::AssetCase& c = GetParam();
  const std::string path = dir.file(c.picture ? "title.png" : "main.mp3");
  const std::string skip = asset_files::prepare(c, path);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ::testing::internal::CaptureStderr();
  const int handle = c.picture ? KitLoadImage(path.c_str(), 0) : KitLoadSound(path.c_str(), 3, -1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(handle >= 0, c.loads) << handle << " " << err;
  if (!c.loads) {
    EXPECT_TRUE(asset_files::refusalNamed(err, c, path)) << err;
  }
  if (c.kind == file_kinds::FileKindDeviceLink) {
    EXPECT_TRUE(file_kinds::deviceUntouched(path));
  }
  // The kit runs on: a frame still goes out.
  EXPECT_EQ(KitClearScreen(), 0);
  EXPECT_EQ(KitFlip(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KitSdlAssetFileTest, ::testing::ValuesIn(asset_files::cases),
                         [](const ::testing::TestParamInfo<asset_files::AssetCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
