// Where the files of a POSIX file system are kept: on a disk, where a file
// is stored once it is written, or in a browser, where the save folder is a
// copy in memory that must be written through to the browser's storage. The
// atomic save tells it of each save it finished, the removal of each file it
// removed; one implementation per
// system, chosen by file (os_storage_disk.cpp, os_web.cpp).
#pragma once

#include <string>

// The file at `path` was just saved whole.
void osStorageFileSaved(const std::string& path);
// The file at `path` was just removed (or was not there).
void osStorageFileRemoved(const std::string& path);
