// The faces on systems with fontconfig (Linux and the other Unix systems).
#include "kit/sdl/kit_sdl_font_find.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

const char* const kitSdlJapaneseFontAdvice = "install fonts-ipafont-gothic";

namespace {

// The face the game's texts were laid out for.
constexpr const char* preferredFamily = "IPAGothic";

bool hasFamily(FcPattern* pattern, const char* family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (std::strcmp(reinterpret_cast<const char*>(name), family) == 0) {
      return true;
    }
  }
  return false;
}

bool coversJapanese(FcPattern* pattern) {
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(pattern, FC_LANG, 0, &langs) != FcResultMatch) {
    return false;
  }
  return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
}

// The best match for `pattern` if `accept` takes it: its file and face index.
template <typename Accept>
bool matchFont(FcPattern* pattern, Accept accept, std::string& file, int& index) {
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) {
    return false;
  }
  bool found = false;
  FcChar8* path = nullptr;
  if (accept(match) && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) {
      index = 0;
    }
    found = true;
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace

bool kitSdlFindJapaneseFace(std::string& file, int& index) {
  if (FcInit() == FcFalse) {
    return false;
  }
  FcPattern* named = FcNameParse(reinterpret_cast<const FcChar8*>(preferredFamily));
  if (named != nullptr &&
      matchFont(
          named, [](FcPattern* match) { return hasFamily(match, preferredFamily); }, file, index)) {
    return true;
  }
  FcPattern* japanese = FcPatternCreate();
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(japanese, FC_LANG, langs);
  FcLangSetDestroy(langs);
  FcPatternAddString(japanese, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  return matchFont(japanese, coversJapanese, file, index);
}

// The face fontconfig ranks first for a plain sans-serif, whatever its
// languages: the fallback when no Japanese face is installed, so that Latin
// letters and digits (EASY, SCORE:, the numbers) still show.
bool kitSdlFindPlainFace(std::string& file, int& index, std::string& family) {
  if (FcInit() == FcFalse) {
    return false;
  }
  FcPattern* plain = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:bold"));
  if (plain == nullptr) {
    return false;
  }
  return matchFont(
      plain,
      [&family](FcPattern* match) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
          family = reinterpret_cast<const char*>(name);
        }
        return true;
      },
      file, index);
}
