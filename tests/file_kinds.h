// The kinds of thing a file name can stand for, made on demand for tests of
// everything that reads or writes a named file: the save file and the assets.
// Only a regular file may be read or replaced; each other kind must give a
// clear failure and never block, and a device must never be changed.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace file_kinds {

enum FileKind {
  FileKindRegular,
  FileKindMissing,
  FileKindDirectory,
  FileKindFifo,
  FileKindDeviceLink,    // a link to a character device (the null device)
  FileKindDanglingLink,  // a link to a name that does not exist
  FileKindLinkLoop,      // two links leading to each other
};

inline const char* nameOf(FileKind kind) {
  switch (kind) {
    case FileKindRegular:
      return "Regular";
    case FileKindMissing:
      return "Missing";
    case FileKindDirectory:
      return "Directory";
    case FileKindFifo:
      return "Fifo";
    case FileKindDeviceLink:
      return "DeviceLink";
    case FileKindDanglingLink:
      return "DanglingLink";
    case FileKindLinkLoop:
      return "LinkLoop";
  }
  return "?";
}

inline std::string baseName(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The device node a FileKindDeviceLink at `path` leads to.
inline std::string deviceNodeFor(const std::string& path) { return path + ".dev"; }

// Makes `path` (whose folder exists) of the given kind; a regular file holds
// `bytes`. Returns an empty string, or why the kind cannot be made here (the
// test is then skipped with that reason).
inline std::string make(FileKind kind, const std::string& path, const std::vector<unsigned char>& bytes = {}) {
  const std::string base = baseName(path);
  switch (kind) {
    case FileKindRegular: {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      return out ? "" : "cannot write " + path;
    }
    case FileKindMissing:
      return "";
    case FileKindDirectory:
      return mkdir(path.c_str(), 0755) == 0 ? "" : "mkdir: " + std::string(std::strerror(errno));
    case FileKindFifo:
      return mkfifo(path.c_str(), 0644) == 0 ? "" : "mkfifo: " + std::string(std::strerror(errno));
    case FileKindDeviceLink:
      // A node with the null device's numbers, made beside the file, so
      // that no device of the system itself is put at risk.
      if (geteuid() != 0) return "making a device node needs root";
      if (mknod(deviceNodeFor(path).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        return "mknod: " + std::string(std::strerror(errno));
      }
      return symlink((base + ".dev").c_str(), path.c_str()) == 0 ? "" : "symlink failed";
    case FileKindDanglingLink:
      return symlink((base + ".nowhere").c_str(), path.c_str()) == 0 ? "" : "symlink failed";
    case FileKindLinkLoop:
      if (symlink((base + ".loop").c_str(), path.c_str()) != 0) return "symlink failed";
      return symlink(base.c_str(), (path + ".loop").c_str()) == 0 ? "" : "symlink failed";
  }
  return "unknown kind";
}

// True while the device node made for a FileKindDeviceLink is still that
// device and the link still leads to it.
inline bool deviceUntouched(const std::string& path) {
  struct stat node;
  struct stat link;
  return lstat(deviceNodeFor(path).c_str(), &node) == 0 && S_ISCHR(node.st_mode) &&
         node.st_rdev == makedev(1, 3) && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
}

const FileKind allKinds[] = {FileKindRegular,    FileKindMissing,      FileKindDirectory, FileKindFifo,
                             FileKindDeviceLink, FileKindDanglingLink, FileKindLinkLoop};

}  // namespace file_kinds
