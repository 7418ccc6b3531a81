# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX
# threads flavour: std::thread needs it). Used for the game and for the
# libraries tools/deps/build-windows-deps.sh builds; pass the libraries'
# prefix as CMAKE_PREFIX_PATH (or VELSORA_WINDOWS_DEPS).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELSORA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELSORA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELSORA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VELSORA_MINGW}-windres)
set(CMAKE_AR ${VELSORA_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VELSORA_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries of the target only: the compiler's own sysroot and
# the prefix the libraries were installed into, never the build machine's.
set(VELSORA_MINGW_SYSROOT /usr/${VELSORA_MINGW})
set(CMAKE_FIND_ROOT_PATH ${VELSORA_MINGW_SYSROOT})
if(DEFINED ENV{VELSORA_WINDOWS_DEPS})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{VELSORA_WINDOWS_DEPS})
endif()
if(VELSORA_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VELSORA_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine (tests, the simulator's checks).
find_program(VELSORA_WINE wine)
if(VELSORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELSORA_WINE})
endif()
