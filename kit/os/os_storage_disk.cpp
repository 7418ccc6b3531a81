// A disk's file system keeps what is written and forgets what is removed
// (see kit/os/os_storage.h): the atomic save's own flushes are all it takes.
#include "kit/os/os_storage.h"

void osStorageFileSaved(const std::string&) {}
void osStorageFileRemoved(const std::string&) {}
