// assetgen: writes every picture and sound of the game below an output
// folder (resource/ and BGM/), and the desktop icons (dist/icons/), the same
// bytes on every run.
//   assetgen OUTDIR
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "tools/assetgen/icons.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/png.h"
#include "tools/assetgen/sounds.h"

namespace {

bool makeDir(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  if (!makeDir(out) || !makeDir(out + "/resource") || !makeDir(out + "/BGM") || !makeDir(out + "/dist") ||
      !makeDir(out + "/dist/icons")) {
    std::fprintf(stderr, "assetgen: cannot create folders below %s\n", out.c_str());
    return 1;
  }
  struct Picture {
    const char* path;
    assetgen::Canvas (*make)();
  };
  const Picture pictures[] = {
      {"resource/chara.png", assetgen::makeCharaSheet},
      {"resource/tama.png", assetgen::makeBulletSheet},
      {"resource/effects.png", assetgen::makeEffectSheet},
      {"resource/title.png", assetgen::makeTitle},
  };
  for (const Picture& p : pictures) {
    if (!assetgen::writePng(out + "/" + p.path, p.make())) return 1;
  }
  for (int size : assetgen::kIconSizes) {
    const std::string path = "dist/icons/velsora-" + std::to_string(size) + ".png";
    if (!assetgen::writePng(out + "/" + path, assetgen::makeIcon(size))) return 1;
  }
  if (!assetgen::writeSounds(out)) return 1;
  return 0;
}
