// The program's version, as --version prints it and a replay's header
// records it. CMake's project version is its only source.
#pragma once

const char* velsoraVersion();
