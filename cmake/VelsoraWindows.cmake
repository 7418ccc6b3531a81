# The Windows build (cross-compiled with cmake/toolchain-mingw64.cmake): the
# SDL libraries from the prefix tools/deps/build-windows-deps.sh made, found
# through their CMake descriptions (their pkg-config files ask for a GUI
# program everywhere), under the one target name every CMake file of the
# project links: PkgConfig::SDL2.
find_package(SDL2 REQUIRED CONFIG)
# The other three as plain DLLs: their CMake descriptions ask for libraries
# they were built without (libpng for the stb_image build, for one).
get_target_property(VELSORA_SDL2_INCLUDES SDL2::SDL2 INTERFACE_INCLUDE_DIRECTORIES)
foreach(library SDL2_image SDL2_mixer SDL2_ttf)
  find_file(VELSORA_${library}_DLL ${library}.dll PATH_SUFFIXES bin REQUIRED)
  find_library(VELSORA_${library}_IMPLIB ${library} REQUIRED)
  add_library(${library}::${library} SHARED IMPORTED)
  set_target_properties(${library}::${library} PROPERTIES
    IMPORTED_LOCATION ${VELSORA_${library}_DLL}
    IMPORTED_IMPLIB ${VELSORA_${library}_IMPLIB}
    INTERFACE_INCLUDE_DIRECTORIES "${VELSORA_SDL2_INCLUDES}")
endforeach()
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
# No SDL2main: the game's main() includes no SDL header, and MinGW's start-up
# calls main() in a GUI program too. The manifest makes the arguments UTF-8.
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2 SDL2_image::SDL2_image
  SDL2_mixer::SDL2_mixer SDL2_ttf::SDL2_ttf)

# The folder of the DLLs, for the package and for running under Wine.
get_target_property(VELSORA_SDL2_DLL SDL2::SDL2 IMPORTED_LOCATION_RELEASE)
if(NOT VELSORA_SDL2_DLL)
  get_target_property(VELSORA_SDL2_DLL SDL2::SDL2 IMPORTED_LOCATION)
endif()
get_filename_component(VELSORA_WINDOWS_DLL_DIR ${VELSORA_SDL2_DLL} DIRECTORY)

# No runtime DLL of the compiler to ship: libgcc, libstdc++ and winpthread
# are linked in. Files open in binary mode (no CR LF translation), as on
# POSIX, so traces, saves and replays have the same bytes on both.
# (-static takes the static archives of those; the SDL DLLs are linked
# through their import libraries, named by full path.)
add_link_options(-static)
set(VELSORA_BINARY_MODE_OBJECT ${CMAKE_BINARY_DIR}/windows-binary-mode.o)
execute_process(COMMAND ${CMAKE_C_COMPILER} -O2 -Wall -Werror -c ${VELSORA_ROOT}/cmake/windows-binary-mode.c
  -o ${VELSORA_BINARY_MODE_OBJECT} RESULT_VARIABLE binary_mode_failed)
if(binary_mode_failed)
  message(FATAL_ERROR "cmake/windows-binary-mode.c did not compile")
endif()
link_libraries(${VELSORA_BINARY_MODE_OBJECT})
# Windows headers: no min/max macros, the Unicode (W) functions, Windows 7 on.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE _WIN32_WINNT=0x0601)


# The DLLs beside the programs of the build, so that they start under Wine
# from the build folder as they will from the package.
foreach(folder ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/tests/windows)
  file(COPY ${VELSORA_SDL2_DLL} ${VELSORA_SDL2_image_DLL} ${VELSORA_SDL2_mixer_DLL} ${VELSORA_SDL2_ttf_DLL}
    DESTINATION ${folder})
endforeach()
