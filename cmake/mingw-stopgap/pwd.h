// TEMPORARY (see stopgap.h): no user database; every lookup fails.
#pragma once
#include <stddef.h>
struct passwd {
  char* pw_dir;
};
inline int getpwuid_r(unsigned, struct passwd*, char*, size_t, struct passwd** found) {
  *found = nullptr;
  return -1;
}
