# The environment for sanitizer builds of programs that open a real window.
#
# Under the sanitizers a process's exit status carries LeakSanitizer's
# verdict. Mesa's software GL driver, which SDL loads and unloads again, leaks
# at exit; once unloaded it cannot be named by a suppression. Programs that
# open a real window are therefore started with it preloaded (after the ASan
# runtime, which must come first), so that it stays mapped and one more
# suppression line names it. Test programs that open a window themselves keep
# it mapped from the inside (tests/kit/kit_sdl_sanitizer.cpp).
#
# Sets, empty outside sanitizer builds or without Mesa's driver:
#   VELSORA_SDL_PRELOAD            LD_PRELOAD value for such a program
#   VELSORA_SDL_LSAN_SUPPRESSIONS  a suppression file: tests/lsan.supp plus Mesa's driver
set(VELSORA_SDL_PRELOAD "")
set(VELSORA_SDL_LSAN_SUPPRESSIONS "")
if(VELSORA_SANITIZE)
  set(preload "")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
    OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${asan_runtime}" AND EXISTS "${asan_runtime}")
    get_filename_component(asan_runtime ${asan_runtime} REALPATH)
    list(APPEND preload ${asan_runtime})
  endif()
  find_file(VELSORA_MESA_SWRAST swrast_dri.so
    PATHS /usr/lib/x86_64-linux-gnu/dri /usr/lib/aarch64-linux-gnu/dri /usr/lib64/dri /usr/lib/dri
    NO_DEFAULT_PATH)
  if(VELSORA_MESA_SWRAST)
    list(APPEND preload ${VELSORA_MESA_SWRAST})
    set(shared_supp ${VELSORA_ROOT}/tests/lsan.supp)
    file(READ ${shared_supp} shared_suppressions)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${shared_supp})
    set(VELSORA_SDL_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_BINARY_DIR}/lsan-sdl.supp)
    file(WRITE ${VELSORA_SDL_LSAN_SUPPRESSIONS} "${shared_suppressions}leak:swrast_dri\n")
    list(JOIN preload ":" VELSORA_SDL_PRELOAD)
  endif()
endif()
