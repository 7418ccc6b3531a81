// The headless kit reads asset files as the SDL kit does, so the simulator
// meets the same faults as the real program: the table of file kinds.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kit/kit.h"
#include "kit/headless/kit_headless.h"
#include "tests/kit/asset_file_cases.h"

namespace {

class HeadlessAssetFileTest : public ::testing::TestWithParam<asset_files::AssetCase> {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/velsora-assets-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    headless::reset();
    alarm(20);  // a read that blocks ends the program instead of hanging it
  }
  void TearDown() override {
    alarm(0);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

TEST_P(HeadlessAssetFileTest, LoadsOnlyFromARegularFileOfASaneSize) {
  const asset_files::AssetCase& c = GetParam();
  const std::string path = dir + (c.picture ? "/title.png" : "/main.mp3");
  const std::string skip = asset_files::prepare(c, path);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ::testing::internal::CaptureStderr();
  const int handle = c.picture ? KitLoadImage(path.c_str(), 0) : KitLoadSound(path.c_str(), 3, -1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(handle >= 0, c.loads) << handle;
  if (c.loads || asset_files::quietInHeadless(c)) {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_TRUE(asset_files::refusalNamed(err, c, path)) << err;
  }
  if (c.kind == file_kinds::FileKindDeviceLink) {
    EXPECT_TRUE(file_kinds::deviceUntouched(path));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeadlessAssetFileTest, ::testing::ValuesIn(asset_files::cases),
                         [](const ::testing::TestParamInfo<asset_files::AssetCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
