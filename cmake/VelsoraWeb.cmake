# The web build (Emscripten): SDL2 and its libraries come from the prefix
# tools/deps/build-web-deps.sh makes (VELSORA_WEB_DEPS), as one imported
# target with the same name the native build gets from pkg-config, so the
# kit's CMake file needs no second spelling. Without the prefix only the
# simulator (no SDL) can be built.
set(VELSORA_WEB_DEPS "" CACHE PATH "Prefix of SDL2 and its libraries built for the web")
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
if(EXISTS "${VELSORA_WEB_DEPS}/lib/libSDL2.a")
  set_target_properties(PkgConfig::SDL2 PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${VELSORA_WEB_DEPS}/include/SDL2;${VELSORA_WEB_DEPS}/include"
    INTERFACE_LINK_LIBRARIES
      "${VELSORA_WEB_DEPS}/lib/libSDL2_ttf.a;${VELSORA_WEB_DEPS}/lib/libfreetype.a;${VELSORA_WEB_DEPS}/lib/libSDL2_mixer.a;${VELSORA_WEB_DEPS}/lib/libSDL2_image.a;${VELSORA_WEB_DEPS}/lib/libSDL2.a")
  set(VELSORA_WEB_PAGE ON)
else()
  message(STATUS "VELSORA_WEB_DEPS names no prefix of tools/deps/build-web-deps.sh: the simulator only")
  set(VELSORA_WEB_PAGE OFF)
endif()
