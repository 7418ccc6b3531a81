// The regular-file reader both kits load their assets through.
#include "kit/kit_file.h"

#include <cstring>

#include "kit/os/os.h"

bool kitReadRegularFile(const char* path, std::size_t sizeLimit, std::size_t readLimit,
                        std::vector<unsigned char>& bytes, std::string& reason) {
  if (path == nullptr) {
    bytes.clear();
    reason = "no file name";
    return false;
  }
  return osReadRegularFile(path, sizeLimit, readLimit, bytes, reason);
}

bool kitFileMissing(const std::string& reason) { return osReasonIsMissingFile(reason); }

bool kitPngSize(const std::vector<unsigned char>& bytes, int& width, int& height, std::string& reason) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < KitPngHeaderSize || std::memcmp(bytes.data(), signature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    reason = "not a PNG picture";
    return false;
  }
  auto be32 = [&bytes](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
  };
  const std::uint32_t w = be32(16);
  const std::uint32_t h = be32(20);
  if (w == 0 || h == 0) {
    reason = "the PNG header gives an empty picture";
    return false;
  }
  if (w > KitPictureSideLimit || h > KitPictureSideLimit) {
    reason = "the picture is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " +
             std::to_string(KitPictureSideLimit) + " a side";
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}
