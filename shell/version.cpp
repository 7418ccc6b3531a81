// The version (see shell/version.h): the one file compiled with it.
#include "shell/version.h"

#ifndef VELSORA_VERSION
#error "VELSORA_VERSION comes from the project version in CMakeLists.txt"
#endif

const char* velsoraVersion() { return VELSORA_VERSION; }
