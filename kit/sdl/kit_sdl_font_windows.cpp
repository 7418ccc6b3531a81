// The faces on Windows: the system's Japanese faces in its Fonts folder,
// else the IPA Gothic face the game's package ships (fonts\ beside the
// program, or data\fonts\ in an installed game), else a plain face of the
// system with the notice.
#include "kit/sdl/kit_sdl_font_find.h"

#include <SDL.h>
#include <windows.h>

#include <string>

const char* const kitSdlJapaneseFontAdvice = "the game's fonts\\ipag.ttf is missing; reinstall the game";

namespace {

std::string utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], size, nullptr, nullptr);
  return out;
}

// The system's Fonts folder with a trailing backslash, UTF-8.
std::string systemFontFolder() {
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  return utf8(std::wstring(windows, length)) + "\\Fonts\\";
}

bool isFile(const std::string& path) {
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (file == nullptr) return false;
  SDL_RWclose(file);
  return true;
}

struct Face {
  const char* file;
  int index;
  const char* family;
};

// MS Gothic first: fixed-width like IPA Gothic, for which the texts' fixed
// positions were laid out; then the newer faces.
const Face japaneseFaces[] = {
    {"msgothic.ttc", 0, "MS Gothic"}, {"YuGothB.ttc", 0, "Yu Gothic"}, {"YuGothM.ttc", 0, "Yu Gothic"},
    {"meiryob.ttc", 0, "Meiryo"},     {"meiryo.ttc", 0, "Meiryo"},
};
const Face plainFaces[] = {
    {"arialbd.ttf", 0, "Arial"}, {"segoeuib.ttf", 0, "Segoe UI"}, {"tahomabd.ttf", 0, "Tahoma"},
    {"arial.ttf", 0, "Arial"},   {"tahoma.ttf", 0, "Tahoma"},
};

// The IPA Gothic face shipped beside the program (portable) or in its data
// folder (installed).
bool findShippedFace(std::string& file, int& index) {
  char* base = SDL_GetBasePath();
  if (base == nullptr) return false;
  const std::string folder = base;
  SDL_free(base);
  for (const char* shipped : {"fonts\\ipag.ttf", "data\\fonts\\ipag.ttf"}) {
    if (isFile(folder + shipped)) {
      file = folder + shipped;
      index = 0;
      return true;
    }
  }
  return false;
}

}  // namespace

bool kitSdlFindJapaneseFace(std::string& file, int& index) {
  const std::string system = systemFontFolder();
  if (!system.empty()) {
    for (const Face& face : japaneseFaces) {
      if (isFile(system + face.file)) {
        file = system + face.file;
        index = face.index;
        return true;
      }
    }
  }
  return findShippedFace(file, index);
}

bool kitSdlFindPlainFace(std::string& file, int& index, std::string& family) {
  const std::string system = systemFontFolder();
  for (const Face& face : plainFaces) {
    if (!system.empty() && isFile(system + face.file)) {
      file = system + face.file;
      index = face.index;
      family = face.family;
      return true;
    }
  }
  // A system without them (Wine's keeps its faces elsewhere): the shipped one.
  family = "IPAGothic";
  return findShippedFace(file, index);
}
