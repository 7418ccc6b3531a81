// Why the system refused the game a window, in words a player can act on.
// SDL's own message is kept; where it cannot know the cause (Windows reports
// some refusals with no error code of their own, and SDL then shows a stale
// one), the platform's file adds what it can find out.
#pragma once

#include <string>

std::string kitSdlWindowRefusal(const std::string& sdlError);
