// What a picture or sound file name may stand for, as a table both kits are
// tested against: each kit reads an asset only from a regular file of a sane
// size, and anything else fails at once with the usual "cannot load" line on
// stderr naming the file and the reason, leaving the game to run on as with
// a missing file. The headless kit stays quiet about a plain missing file,
// which tests and the simulator make on purpose all the time.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/file_kinds.h"

namespace asset_files {

enum AssetFault {
  AssetFaultNone,         // the file is of the kind given
  AssetFaultHugePicture,  // a PNG header claiming 20000x20000 pixels
  AssetFaultEmpty,        // a regular file of no bytes
  AssetFaultOversize,     // a regular (sparse) file of 65 MiB
};

struct AssetCase {
  const char* name;
  bool picture;  // else a sound
  file_kinds::FileKind kind;
  AssetFault fault;
  bool loads;
  const char* reason;  // part of the stderr line; null when it loads
};
inline void PrintTo(const AssetCase& c, std::ostream* os) { *os << c.name; }

inline std::vector<unsigned char> shipped(const std::string& relative) {
  std::ifstream in(std::string(VELSORA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the file for the case at `path`; returns why it cannot be made here,
// or an empty string.
inline std::string prepare(const AssetCase& c, const std::string& path) {
  switch (c.fault) {
    case AssetFaultNone:
      return file_kinds::make(c.kind, path,
                              shipped(c.picture ? "resource/tama.png" : "resource/se_sorunami_system44.mp3"));
    case AssetFaultHugePicture: {
      std::vector<unsigned char> png = shipped("resource/tama.png");
      // IHDR width and height, big-endian, right after the chunk type.
      const unsigned char side[4] = {0x00, 0x00, 0x4E, 0x20};  // 20000
      for (int i = 0; i < 4; ++i) {
        png[16 + static_cast<std::size_t>(i)] = side[i];
        png[20 + static_cast<std::size_t>(i)] = side[i];
      }
      return file_kinds::make(file_kinds::FileKindRegular, path, png);
    }
    case AssetFaultEmpty:
      return file_kinds::make(file_kinds::FileKindRegular, path, {});
    case AssetFaultOversize: {
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) return "cannot create " + path;
      const bool ok = ftruncate(fd, 65 * 1024 * 1024) == 0;
      close(fd);
      return ok ? "" : "ftruncate failed";
    }
  }
  return "unknown case";
}

using file_kinds::FileKindDanglingLink;
using file_kinds::FileKindDeviceLink;
using file_kinds::FileKindDirectory;
using file_kinds::FileKindFifo;
using file_kinds::FileKindLinkLoop;
using file_kinds::FileKindMissing;
using file_kinds::FileKindRegular;

const AssetCase cases[] = {
    {"PictureRegular", true, FileKindRegular, AssetFaultNone, true, nullptr},
    {"PictureMissing", true, FileKindMissing, AssetFaultNone, false, "No such file or directory"},
    {"PictureDirectory", true, FileKindDirectory, AssetFaultNone, false, "is a directory"},
    {"PictureFifo", true, FileKindFifo, AssetFaultNone, false, "is a FIFO"},
    {"PictureDeviceLink", true, FileKindDeviceLink, AssetFaultNone, false, "is a character device"},
    {"PictureDanglingLink", true, FileKindDanglingLink, AssetFaultNone, false, "No such file or directory"},
    {"PictureLinkLoop", true, FileKindLinkLoop, AssetFaultNone, false, "Too many levels of symbolic links"},
    {"PictureHuge", true, FileKindRegular, AssetFaultHugePicture, false, "20000x20000"},
    {"PictureOversize", true, FileKindRegular, AssetFaultOversize, false, "larger than 64 MiB"},
    {"SoundRegular", false, FileKindRegular, AssetFaultNone, true, nullptr},
    {"SoundMissing", false, FileKindMissing, AssetFaultNone, false, "No such file or directory"},
    {"SoundDirectory", false, FileKindDirectory, AssetFaultNone, false, "is a directory"},
    {"SoundFifo", false, FileKindFifo, AssetFaultNone, false, "is a FIFO"},
    {"SoundDeviceLink", false, FileKindDeviceLink, AssetFaultNone, false, "is a character device"},
    {"SoundDanglingLink", false, FileKindDanglingLink, AssetFaultNone, false, "No such file or directory"},
    {"SoundLinkLoop", false, FileKindLinkLoop, AssetFaultNone, false, "Too many levels of symbolic links"},
    {"SoundEmpty", false, FileKindRegular, AssetFaultEmpty, false, "empty"},
    {"SoundOversize", false, FileKindRegular, AssetFaultOversize, false, "larger than 64 MiB"},
};

// True for the reasons the headless kit does not print.
inline bool quietInHeadless(const AssetCase& c) {
  return c.reason != nullptr && std::string(c.reason) == "No such file or directory";
}

// Whether `err` holds the kit's refusal of the asset at `path`: the usual
// "cannot load" line naming the file, and the case's reason.
inline bool refusalNamed(const std::string& err, const AssetCase& c, const std::string& path) {
  const std::string line =
      std::string("kit: cannot ") + (c.picture ? "load picture " : "read sound ") + path + ": ";
  return err.find(line) != std::string::npos && err.find(c.reason) != std::string::npos;
}

}  // namespace asset_files
