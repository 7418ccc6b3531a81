// Every text the program hands the SDL kit's overlay (the options and
// controls pages, their refusals, the notices, ranked play's among them,
// the pause marker and its hint, the replay label), in both languages, fits
// its box: drawn with the face the kit draws them in, through its line face,
// at the kit's own sizes, and measured as drawn. With the web build's packed face (built here when
// fontTools is there) each text's characters must also be in it, or the page
// would show empty boxes.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>
#include <vector>

#include "kit/kit_keys.h"
#include "kit/kit_pad.h"
#include "kit/sdl/kit_sdl_line_face.h"
#include "kit/sdl/kit_sdl_overlay.h"
#include "kit/sdl/kit_sdl_panel.h"
#include "ui/ui_keymap.h"
#include "ui/ui_language.h"
#include "ui/ui_notices.h"
#include "ui/ui_options_page.h"
#include "ui/ui_replay_view.h"
#include "ui/ui_text_entry.h"

namespace {

// Where a text is drawn: the face's size and style and the room it has.
enum Place {
  PlacePanel = 0,   // a page's title, hint, or a line's name and value
  PlaceNotice,      // one line of a notice band
  PlaceMarker,      // the pause marker
  PlaceMarkerHint,  // the line under it
  PlaceLabel,       // the replay label in the corner
  PlaceCount
};
struct PlaceFace {
  int pixels;
  int style;
  int room;
};
const PlaceFace placeFaces[PlaceCount] = {
    {kitSdlPanelLinePixels, TTF_STYLE_NORMAL, kitSdlPanelWidth - 2 * kitSdlPanelMargin},
    {kitSdlNoticePixels, TTF_STYLE_NORMAL, kitSdlNoticeRoom},
    {kitSdlMarkerPixels, TTF_STYLE_BOLD, kitPictureWidth - 2 * kitSdlMarkerPadX},
    {kitSdlNoticePixels, TTF_STYLE_NORMAL, kitPictureWidth - 2 * kitSdlMarkerPadX},
    // The label's box stands 4 pixels in from the left and has 4 on each side.
    {kitSdlNoticePixels, TTF_STYLE_NORMAL, kitPictureWidth - 3 * 4},
};

// One text as drawn: a line's name (with the selection mark) and value
// share a row, at least the page's gap apart.
struct Drawn {
  Place place;
  std::string left;
  std::string right;
  std::string what;
};

const char* const languageNames[] = {"Japanese", "English"};

void addPage(std::vector<Drawn>& out, const UiOptionsPage& page, const std::string& what) {
  out.push_back({PlacePanel, page.title(), "", what + " title"});
  out.push_back({PlacePanel, page.hint(), "", what + " hint"});
  for (const UiOptionsLine& line : page.lines()) {
    out.push_back({PlacePanel, kitSdlPanelSelectedMark + line.name, line.value, what + " line"});
  }
}

// Every overlay text in `language`, from the same code that makes them.
std::vector<Drawn> textsIn(int language) {
  std::vector<Drawn> out;
  UiOptionsPage page;
  page.values.language = language;
  page.show();
  // The main page with its values at both ends.
  for (int end = 0; end < 2; ++end) {
    UiOptionValues& v = page.values;
    v.scale = end == 0 ? 0 : 16;
    v.fullscreen = v.smooth = v.muted = v.frame = end == 1;
    v.volume = v.effects = end == 0 ? 0 : 100;
    addPage(out, page, "options");
  }
  // The scoreboard's entries with a name as long as the scoreboard takes
  // and an everyday address, shown and being typed, and every refusal.
  page.values.server = "https://scoreboard.velsora.example:8443";
  page.values.name = "WWWWWWWWWWWWWWWW";
  page.values.mode = 1;
  addPage(out, page, "scoreboard");
  for (UiTextKind kind : {UiTextServer, UiTextName}) {
    page.cursor = kind == UiTextServer ? UiOptionServer : UiOptionName;
    page.entry.begin(kind, kind == UiTextServer ? page.values.server : page.values.name);
    addPage(out, page, "typing");
    for (const char* text : {"x", "ftp://a", "http://", "http://a b", " Zen", "Ze\x01n", "\xff\xfe",
                             "WWWWWWWWWWWWWWWWW"}) {
      const std::string problem = uiTextProblem(kind, text, language);
      if (!problem.empty()) out.push_back({PlacePanel, problem, "", "typed refusal"});
    }
    page.entry.editing = false;
  }
  page.refuseName("the name is taken");
  out.push_back({PlacePanel, page.hint(), "", "refused name"});
  page.entry.editing = false;
  page.word.clear();
  page.values.mode = 0;
  page.cursor = 0;
  // The controls page with the widest key name beside every pad button.
  page.controls = true;
  int widestKey = kitKeyTable[0].code;
  for (const KitKeyRow& row : kitKeyTable) {
    if (std::string(row.name).size() > std::string(kitKeyName(widestKey)).size()) widestKey = row.code;
  }
  for (int b = 0; b < KitPadButtonCount; ++b) {
    for (int g = 0; g < UiGameKeyCount; ++g) {
      page.values.keys.key[g] = widestKey;
      page.values.pads.button[g] = b;
    }
    addPage(out, page, "controls");
  }
  // Every key name with the pad's default buttons.
  page.values.pads.reset();
  for (const KitKeyRow& row : kitKeyTable) {
    page.values.keys.key[UiGameKeySlow] = row.code;
    out.push_back({PlacePanel, "> " + page.lines()[UiGameKeySlow].name, page.lines()[UiGameKeySlow].value,
                   std::string("key ") + row.name});
  }
  page.values.keys.reset();

  // Waiting for each game key, and every refusal the page can show.
  for (int g = 0; g < UiGameKeyCount; ++g) {
    page.controlsCursor = g;
    page.waitingForKey = true;
    addPage(out, page, "waiting");
    for (int other = 0; other < UiGameKeyCount; ++other) {
      page.waitingForKey = true;
      page.keyPressed(uiGameKeyCode[other]);
      if (!page.word.empty()) out.push_back({PlacePanel, page.word, "", "key refusal"});
    }
    for (int code : {0x18, 0x19, 0x32, 0x57, 0x58, 0xC5, 0xFF}) {
      page.waitingForKey = true;
      page.keyPressed(code);
      if (!page.word.empty()) out.push_back({PlacePanel, page.word, "", "program key refusal"});
    }
    for (int b = -1; b <= KitPadButtonCount; ++b) {
      page.waitingForKey = true;
      page.padButtonPressed(b);
      if (!page.word.empty()) out.push_back({PlacePanel, page.word, "", "button refusal"});
    }
  }

  // The notices, with names and paths as long as players have them.
  const std::vector<std::string> missing = {"resource/chara.png", "resource/effects.png", "resource/tama.png",
                                            "resource/title.png", "BGM/main.mp3"};
  const std::string picture = "/home/player-name/Pictures/Velsora/Velsora-2026-12-16_14-05-09-2.png";
  for (const std::string& notice :
       {uiMissingFilesNotice(missing, 78, language), uiMissingFilesNotice({missing[0]}, 78, language),
        uiMuteNotice(true, language), uiMuteNotice(false, language),
        std::string(uiText(uiNoSoundNotice, language)), std::string(uiText(uiReplayEndedNotice, language)),
        uiScreenshotSavedNotice(picture, language),
        uiScreenshotRefusedNotice("/home/player-name/Pictures/Velsora: Permission denied", language)}) {
    out.push_back({PlaceNotice, notice, "", "notice"});
  }
  // Ranked play's notices with the words a run gives them: the longest
  // difficulty, an everyday address, a name as long as the scoreboard
  // takes, reasons as the client gives them.
  const std::string server = "https://scoreboard.velsora.example:8443";
  const std::string name = "WWWWWWWWWWWWWWWW";
  const std::string reason = "cannot reach the server (Connection refused)";
  const std::vector<std::string> rankedWords[UiRankedNoticeCount] = {
      {"EXTREME"},
      {"EXTREME"},
      {"EXTREME", server},
      {"a ticket is being asked for already"},
      {"EXTREME"},
      {reason},
      {name, "the name is taken"},
      {},
      {"No space left on device"},
      {},
      {"the server's address is not one"},
      {},
      {"/home/player-name/.config/velsora/scoreboard-token", "Permission denied"},
      {name},
      {name, server},
      {reason},
      {name},
      {"4294967295", "EXTREME"},
      {"4294967295", "EXTREME", "10000"},
      {"4294967295", "EXTREME"},
  };
  for (int n = 0; n < UiRankedNoticeCount; ++n) {
    const auto which = static_cast<UiRankedNotice>(n);
    out.push_back({PlaceNotice, uiRankedNotice(which, rankedWords[n], language), "", "ranked notice"});
  }
  out.push_back({PlaceMarker, uiText(uiPauseMarker, language), "", "pause marker"});
  out.push_back({PlaceMarkerHint, uiText(uiPauseHint, language), "", "pause hint"});
  UiReplayView view;
  view.pass = view.total = 60 * (99 * 60 + 59);
  view.speed = UiReplayView::slowest;
  out.push_back({PlaceLabel, view.label(language), "", "replay label"});
  return out;
}

// The width of `text` as the kit draws it (a rendered line's width).
int drawnWidth(TTF_Font* font, const std::string& text) {
  if (text.empty()) return 0;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (surface == nullptr) return -1;
  const int width = surface->w;
  SDL_FreeSurface(surface);
  return width;
}

// The characters of a UTF-8 text.
std::vector<Uint32> characters(const std::string& text) {
  std::vector<Uint32> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int length = c < 0x80 ? 1 : (c < 0xE0 ? 2 : (c < 0xF0 ? 3 : 4));
    Uint32 point = length == 1 ? c : (c & (0xFF >> (length + 1)));
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    out.push_back(point);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// Opens the face for each place: the kit's own lookup, or `file`.
struct Faces {
  KitSdlLineFace face[PlaceCount];
  bool open(const std::string& file) {
    for (int p = 0; p < PlaceCount; ++p) {
      const PlaceFace& f = placeFaces[p];
      const bool opened = file.empty() ? face[p].openFor(f.pixels, 1, f.style)
                                       : face[p].openFileFor(file, 0, f.pixels, 1, f.style);
      if (!opened) return false;
    }
    return true;
  }
  ~Faces() {
    for (KitSdlLineFace& f : face) f.close();
  }
};

void expectAllFit(Faces& faces, bool checkGlyphs) {
  for (int language : {UiLanguageJapanese, UiLanguageEnglish}) {
    for (const Drawn& d : textsIn(language)) {
      const PlaceFace& place = placeFaces[d.place];
      TTF_Font* font = faces.face[d.place].font;
      const int left = drawnWidth(font, d.left);
      const int right = drawnWidth(font, d.right);
      ASSERT_GE(left, 0) << d.left;
      ASSERT_GE(right, 0) << d.right;
      const int width = left + (d.right.empty() ? 0 : kitSdlPanelGap + right);
      EXPECT_LE(width, place.room) << languageNames[language] << " " << d.what << ": \"" << d.left << "\" \""
                                   << d.right << "\" is " << width << " pixels wide";
      if (!checkGlyphs) continue;
      for (const std::string* text : {&d.left, &d.right}) {
        for (Uint32 c : characters(*text)) {
          EXPECT_TRUE(TTF_GlyphIsProvided32(font, c))
              << languageNames[language] << " " << d.what << ": U+" << std::hex << c << " of \"" << *text
              << "\" is not in the face";
        }
      }
    }
  }
}

TEST(OverlayWords, EveryTextFitsItsBoxInTheKitsFace) {
  Faces faces;
  ASSERT_TRUE(faces.open(std::string())) << "no face for the kit's lines on this system";
  expectAllFit(faces, true);
}

TEST(OverlayWords, EveryTextFitsAndIsInThePagesPackedFace) {
#ifdef VELSORA_PACKED_FACE
  Faces faces;
  ASSERT_TRUE(faces.open(VELSORA_PACKED_FACE)) << VELSORA_PACKED_FACE;
  expectAllFit(faces, true);
#else
  GTEST_SKIP() << "no packed face: the build found no fontTools to cut it";
#endif
}

}  // namespace
