// The include lines of every source file checked against the direction the
// code is layered in: shell -> ranked -> ui -> game -> play -> sprites -> kit. A file may
// include headers of its own folder and of the folders after it, never of the
// ones before it; SDL is included only where the platform is implemented or
// tested, and the operating system's own headers only in the OS seam's
// implementation. A failure names the file, the line and the rule it breaks.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders of the game and the platform, most dependent first. A folder may
// include its own headers and those of any folder with a smaller rank.
struct Layer {
  const char* folder;
  int rank;
};
// The program's pages (ui/) sit under the entry and over everything the
// game is made of: they are the kit's host and may show the game's words.
// The scoreboard's client (ranked/) sits between the entry and the pages:
// the entry drives it, and it speaks to the server through the kit alone.
const Layer layers[] = {{"shell", 6}, {"ranked", 5},  {"ui", 4}, {"game", 3},
                        {"play", 2},  {"sprites", 1}, {"kit", 0}};

// Files that may include SDL headers: the SDL kit, and programs that work on
// the platform directly rather than through the kit.
struct SdlUser {
  const char* pattern;
  const char* reason;
};
const SdlUser sdlUsers[] = {
    {"kit/sdl/*", "the SDL implementation of the kit"},
    {"tests/kit/*", "tests of the SDL kit reach below it"},
    {"bench/*", "benchmarks compare the kit with SDL used directly"},
    {"tools/assetgen/*", "the asset generator draws with SDL_ttf, apart from the game"},
    // Decoding the committed assets independently of the kit is the point of
    // these tests, with the same libraries the kit uses.
    {"tests/assets/*", "asset tests decode the shipped files themselves"},
    // The end-to-end harness reads its screenshots as pictures.
    {"tests/e2e/*", "end-to-end harness decodes screenshots"},
};

// The operating system's own headers (POSIX, Windows, the browser's
// Emscripten): in the game and the kit only the OS seam's implementation for
// that system includes them, so that another system needs only its own file
// beside it. Programs, tests and benchmarks may use them.
const char* const systemHeaders[] = {"unistd.h", "fcntl.h",   "sys/*",     "dirent.h", "pwd.h",
                                     "dlfcn.h",  "fnmatch.h", "windows.h", "shlobj.h", "emscripten/*"};
const char* const systemHeaderUser = "kit/os/os_*.cpp";

// The SDL kit's files for one system, which need what SDL does not wrap.
struct PlatformFile {
  const char* file;
  const char* header;
  const char* reason;
};
const PlatformFile platformFiles[] = {
    {"kit/sdl/kit_sdl_font_windows.cpp", "windows.h", "the Windows Fonts folder and UTF-16 names of the faces"},
    {"kit/sdl/kit_sdl_sleep_windows.cpp", "windows.h",
     "a waitable timer for the frame's sleep (MinGW's monotonic clock_nanosleep fails at once)"},
    {"kit/sdl/kit_sdl_web.cpp", "emscripten/*", "functions the page calls into the kit"},
    {"kit/sdl/kit_sdl_window_refusal_windows.cpp", "windows.h", "why Windows or Wine refused a window"},
};

bool matches(const char* pattern, const std::string& path) { return fnmatch(pattern, path.c_str(), 0) == 0; }

int rankOf(const std::string& path) {
  const std::string top = path.substr(0, path.find('/'));
  for (const Layer& l : layers) {
    if (top == l.folder) return l.rank;
  }
  return -1;
}

// The folders outside the layers: programs and tests on top of everything.
bool isProgramOrTest(const std::string& path) {
  return matches("tools/*", path) || matches("tests/*", path) || matches("bench/*", path);
}

// Checks one include line of the file at `file` (a path from the root);
// empty when allowed, otherwise the rule it breaks.
std::string checkInclude(const std::string& file, const std::string& line) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::smatch m;
  if (!std::regex_search(line, m, include)) return "";
  const bool quoted = m[1] == "\"";
  const std::string name = m[2];

  const std::string base = fs::path(name).filename().string();
  if (base.rfind("SDL", 0) == 0 || name.rfind("SDL2/", 0) == 0) {
    for (const SdlUser& u : sdlUsers) {
      if (matches(u.pattern, file)) return "";
    }
    return "includes SDL header " + name + "; only the SDL kit (kit/sdl/) and its tests, bench/ and " +
           "tools/assetgen/ may";
  }
  if (!quoted) {
    for (const PlatformFile& p : platformFiles) {
      if (file == p.file && matches(p.header, name)) return "";
    }
    for (const char* h : systemHeaders) {
      if (rankOf(file) >= 0 && matches(h, name) && !matches(systemHeaderUser, file)) {
        return "includes system header " + name + "; only the OS seam (kit/os/os_*.cpp) and the SDL kit's " +
               "files for one system may";
      }
    }
    return "";
  }

  // Quoted names are from the root, or from the file's own folder when they
  // have no folder of their own.
  std::string header = name;
  if (name.find('/') == std::string::npos || name.rfind("..", 0) == 0) {
    header = (fs::path(file).parent_path() / name).lexically_normal().string();
  }

  if (matches("tools/assetgen/*", file) && !matches("tools/assetgen/*", header)) {
    return "includes " + header + "; the asset generator stands apart from the game and the kit";
  }
  if (isProgramOrTest(file)) return "";

  const int from = rankOf(file);
  if (from < 0) return "";  // not a folder of the layers
  if (from == 0 && !matches("kit/sdl/*", file) && matches("kit/sdl/*", header)) {
    return "includes " + header + "; only the SDL kit's own files use its internals";
  }
  const int to = rankOf(header);
  if (to >= 0 && to <= from) return "";
  if (to < 0) return "includes " + header + "; game and kit code include nothing from tools/, tests/ or bench/";
  return "includes " + header + " against the direction shell -> ranked -> ui -> game -> play -> sprites -> kit";
}

struct Case {
  const char* file;
  const char* line;
  bool allowed;
};

// Planted lines, so the check is known to catch what it is for.
const Case cases[] = {
    {"shell/main.cpp", "#include \"kit/kit.h\"", true},
    {"game/keys.h", "#include \"kit/kit_keys.h\"", true},
    {"kit/kit_pad.cpp", "#include \"shell/settings.h\"", false},
    {"shell/frame_loop.cpp", "#include \"sprites/numbers.h\"", true},
    {"game/draw.cpp", "#include \"game/keys.h\"", true},
    {"game/game.cpp", "#include \"shell/settings.h\"", false},
    {"game/draw.cpp", "#include \"shell/frame_loop.h\"", false},
    {"play/spawn.cpp", "#include \"game/game.h\"", false},
    {"game/game.cpp", "#include \"play/spawn.h\"", true},
    {"play/spawn.cpp", "#  include \"aim.h\"", true},
    {"play/aim.h", "#include \"game/game.h\"", false},
    {"game/assets.cpp", "#include \"game/game.h\"", true},
    {"sprites/sprite_image.cpp", "#include \"game/game.h\"", false},
    {"sprites/sprite_list.cpp", "#include \"game/game.h\"", false},
    {"sprites/sprite_list.cpp", "#include \"play/aim.h\"", false},
    {"kit/headless/kit_headless.cpp", "#include \"game/game.h\"", false},
    {"kit/sdl/kit_sdl_window.cpp", "#include \"../../game/keys.h\"", false},
    {"kit/headless/kit_headless.cpp", "#include \"kit/sdl/kit_sdl_internal.h\"", false},
    {"kit/kit_display.cpp", "#include \"kit/sdl/kit_sdl_internal.h\"", false},
    {"kit/sdl/kit_sdl_window.cpp", "#include \"kit/sdl/kit_sdl_internal.h\"", true},
    {"game/ranking.cpp", "#include \"tests/game/game_test_support.h\"", false},
    {"kit/sdl/kit_sdl_window.cpp", "#include <SDL.h>", true},
    {"kit/kit_file.cpp", "#include <SDL.h>", false},
    {"game/game.cpp", "#include <SDL2/SDL_rect.h>", false},
    {"tools/sim/main.cpp", "#include <SDL.h>", false},
    {"tests/kit/kit_sdl_window_test.cpp", "#include <SDL_image.h>", true},
    {"bench/minimal_sdl.cpp", "#include <SDL_ttf.h>", true},
    {"tools/sim/main.cpp", "#include \"shell/frame_loop.h\"", true},
    {"tests/game/scenes_test.cpp", "#include \"game_test_support.h\"", true},
    {"tools/assetgen/main.cpp", "#include \"game/game.h\"", false},
    {"game/game.cpp", "// #include is mentioned in a comment", true},
    {"shell/replay/replay_session.cpp", "#include \"shell/replay/input_script.h\"", true},
    {"shell/replay/replay_file.cpp", "#include \"tools/sim/trace.h\"", false},
    {"tools/sim/main.cpp", "#include \"shell/replay/input_script.h\"", true},
    {"game/ranking.cpp", "#include <unistd.h>", false},
    {"game/save_folder.cpp", "#include <sys/stat.h>", false},
    {"shell/folders.cpp", "#include <pwd.h>", false},
    {"kit/kit_file.cpp", "#include <fcntl.h>", false},
    {"kit/sdl/kit_sdl_window.cpp", "#include <dirent.h>", false},
    {"kit/os/os.h", "#include <sys/types.h>", false},
    {"kit/os/os_posix.cpp", "#include <sys/stat.h>", true},
    {"game/ranking.cpp", "#include <cstdio>", true},
    {"tools/sim/main.cpp", "#include <unistd.h>", true},
    {"tests/game/ranking_test.cpp", "#include <sys/wait.h>", true},
    {"kit/os/os_win32.cpp", "#include <windows.h>", true},
    {"kit/sdl/kit_sdl_font_windows.cpp", "#include <windows.h>", true},
    {"kit/sdl/kit_sdl_font_windows.cpp", "#include <unistd.h>", false},
    {"kit/sdl/kit_sdl_window.cpp", "#include <windows.h>", false},
    {"shell/settings.cpp", "#include <shlobj.h>", false},
    {"kit/sdl/kit_sdl_web.cpp", "#include <emscripten/emscripten.h>", true},
    {"kit/sdl/kit_sdl_sound.cpp", "#include <emscripten/emscripten.h>", false},
    {"shell/main.cpp", "#include \"ui/ui_host.h\"", true},
    {"ui/ui_host.cpp", "#include \"kit/kit_host.h\"", true},
    {"ui/ui_host.cpp", "#include \"shell/settings.h\"", false},
    {"kit/sdl/kit_sdl_events.cpp", "#include \"ui/ui_keymap.h\"", false},
    {"game/game.cpp", "#include \"ui/ui_host.h\"", false},
    {"ui/ui_host.cpp", "#include <SDL.h>", false},
    {"shell/ranked_play.cpp", "#include \"ranked/ranked_client.h\"", true},
    {"ranked/ranked_client.cpp", "#include \"kit/os/os_http.h\"", true},
    {"ranked/ranked_client.cpp", "#include \"shell/settings.h\"", false},
    {"ui/ui_host.cpp", "#include \"ranked/ranked_client.h\"", false},
};

TEST(IncludeDirections, PlantedLinesAreJudgedByTheTable) {
  for (const Case& c : cases) {
    EXPECT_EQ(checkInclude(c.file, c.line).empty(), c.allowed) << c.file << ": " << c.line;
  }
}

TEST(IncludeDirections, EverySourceFileFollowsTheTable) {
  const fs::path root = VELSORA_SOURCE_DIR;
  std::size_t files = 0;
  for (const char* top : {"shell", "ranked", "ui", "game", "play", "sprites", "kit", "tools", "tests", "bench"}) {
    ASSERT_TRUE(fs::is_directory(root / top)) << (root / top);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".cc" && ext != ".hpp")) continue;
      const std::string file = e.path().lexically_relative(root).string();
      std::ifstream in(e.path());
      ASSERT_TRUE(in) << file;
      ++files;
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::string broken = checkInclude(file, line);
        EXPECT_TRUE(broken.empty()) << file << ":" << number << ": " << broken;
      }
    }
  }
  EXPECT_GT(files, 50u);
}

// A module is a header and its source (the same path without the
// extension); it uses the modules whose headers its files include. Modules
// that use each other in a circle cannot be understood, tested or moved one
// at a time. The SDL kit's own files share one state and stand apart.
using ModuleGraph = std::map<std::string, std::set<std::string>>;

std::string moduleOf(const std::string& path) { return fs::path(path).replace_extension().string(); }

// One circle of modules in the graph, as "a -> b -> a"; empty when there is none.
std::string circleIn(const ModuleGraph& graph) {
  std::map<std::string, int> state;  // 1: on the current path, 2: done
  std::vector<std::string> path;
  std::string found;
  std::function<bool(const std::string&)> visit = [&](const std::string& m) {
    state[m] = 1;
    path.push_back(m);
    const auto uses = graph.find(m);
    if (uses != graph.end()) {
      for (const std::string& next : uses->second) {
        if (state[next] == 1) {
          for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at) found += *at + " -> ";
          found += next;
          return true;
        }
        if (state[next] == 0 && visit(next)) return true;
      }
    }
    path.pop_back();
    state[m] = 2;
    return false;
  };
  for (const auto& entry : graph) {
    if (state[entry.first] == 0 && visit(entry.first)) return found;
  }
  return "";
}

TEST(IncludeCircles, APlantedCircleIsFound) {
  ModuleGraph graph = {
      {"shell/replay/input_script", {"shell/replay/replay_file", "kit/kit_quote"}},
      {"shell/replay/replay_file", {"shell/replay/script_keys", "game/game"}},
      {"shell/replay/script_keys", {"game/keys"}},
  };
  EXPECT_EQ(circleIn(graph), "");
  graph["shell/replay/replay_file"].insert("shell/replay/input_script");
  EXPECT_EQ(circleIn(graph), "shell/replay/input_script -> shell/replay/replay_file -> shell/replay/input_script");
}

TEST(IncludeCircles, NoProductModulesUseEachOtherInACircle) {
  static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  const fs::path root = VELSORA_SOURCE_DIR;
  ModuleGraph graph;
  for (const char* top : {"shell", "ranked", "ui", "game", "play", "sprites", "kit"}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string file = e.path().lexically_relative(root).string();
      if (matches("kit/sdl/*", file)) continue;
      std::ifstream in(e.path());
      std::string line;
      std::smatch m;
      while (std::getline(in, line)) {
        if (!std::regex_search(line, m, include)) continue;
        std::string header = m[1];
        if (header.find('/') == std::string::npos) header = (fs::path(file).parent_path() / header).string();
        if (moduleOf(header) != moduleOf(file)) graph[moduleOf(file)].insert(moduleOf(header));
      }
    }
  }
  EXPECT_EQ(circleIn(graph), "");
}

// The kit is the platform, not the product: the program's name, its files
// and folders, its settings and its words are the host's and reach the kit
// through kit_host.h. Matched without regard to case, in code and comments.
const char* const productWords[] = {"velsora",  "zenvalo", "resource/",     "bgm/",
                                    "data.dat", ".replay", "settings file", "key-"};

std::string productWordIn(const std::string& line) {
  std::string lower = line;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* word : productWords) {
    if (lower.find(word) != std::string::npos) return word;
  }
  return "";
}

// A branch on the system inside a file the kit shares between systems
// hides a platform's behaviour where the other platforms' readers look;
// each platform's difference is a file of its own (the CMake lists choose).
bool platformBranch(const std::string& line) {
  static const std::regex branch(
      R"(^\s*#\s*(if|ifdef|ifndef|elif)\b.*(_WIN32|__EMSCRIPTEN__|__linux__|__APPLE__|SDL_VIDEO_DRIVER_))");
  return std::regex_search(line, branch);
}

TEST(NeutralKit, PlantedLinesAreCaught) {
  EXPECT_EQ(productWordIn("  file = kitDataPath(\"resource/font/face.ttf\");"), "resource/");
  EXPECT_EQ(productWordIn("// --- Zenvalo started ---"), "zenvalo");
  EXPECT_EQ(productWordIn("  const std::string& packed = kitSdlHost().packedFace;"), "");
  EXPECT_TRUE(platformBranch("#ifdef __EMSCRIPTEN__"));
  EXPECT_TRUE(platformBranch("#if !defined(SDL_VIDEO_DRIVER_X11)"));
  EXPECT_TRUE(platformBranch("  #  if defined(_WIN32) && X"));
  EXPECT_FALSE(platformBranch("#ifndef _UCRT"));
  EXPECT_FALSE(platformBranch("#pragma once"));
}

TEST(NeutralKit, NoProductWordsAndNoPlatformBranchesInSharedFiles) {
  const fs::path root = VELSORA_SOURCE_DIR;
  // The files for one system: their names say which.
  const char* const onePlatform[] = {"*_windows.cpp", "*_win32*", "*_web.cpp",       "*_web.h",
                                     "*_x11.cpp",     "*_posix*", "*_fontconfig.cpp"};
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / "kit")) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string file = e.path().lexically_relative(root).string();
    bool shared = true;
    for (const char* pattern : onePlatform) {
      if (matches(pattern, e.path().filename().string())) shared = false;
    }
    std::ifstream in(e.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string word = productWordIn(line);
      EXPECT_EQ(word, "") << file << ":" << number << ": the product's \"" << word << "\" in the kit";
      if (shared) {
        EXPECT_FALSE(platformBranch(line)) << file << ":" << number << ": a system branch in a shared file";
      }
    }
  }
}

}  // namespace
