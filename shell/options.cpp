// The command line of zenvalo. One table lists every option with its help
// line; the parser and the usage text both read it, so they cannot disagree.
#include "shell/options.h"

#include <getopt.h>

#include <cstdint>
#include <cstring>

#include "kit/kit_number.h"
#include "kit/kit_quote.h"
#include "kit/os/os.h"
#include "shell/version.h"

namespace {

enum OptionId {
  OptionIdHelp = 'h',
  OptionIdVersion = 'V',
  OptionIdDataDir = 256,
  OptionIdSaveDir,
  OptionIdScale,
  OptionIdSmooth,
  OptionIdSharp,
  OptionIdFullscreen,
  OptionIdWindow,
  OptionIdMute,
  OptionIdVolume,
  OptionIdMusicVolume,
  OptionIdEffectsVolume,
  OptionIdRecord,
  OptionIdReplay,
  OptionIdLang,
};

struct OptionRow {
  const char* name;
  int hasArgument;
  OptionId id;
  const char* argumentName;
  const char* help;
  // The setting the option chooses for the run (-1: none): with a value, a
  // whole number in the setting's range; without, settingValue.
  int setting = -1;
  int settingValue = -1;
};

const OptionRow optionTable[] = {
    {"help", no_argument, OptionIdHelp, nullptr, "print this help and exit"},
    {"version", no_argument, OptionIdVersion, nullptr, "print the version and exit"},
    {"data-dir", required_argument, OptionIdDataDir, "DIR",
     "read pictures, sounds and music from DIR/resource and DIR/BGM"},
    {"save-dir", required_argument, OptionIdSaveDir, "DIR", "keep data.dat and last-game.replay in DIR"},
    {"scale", required_argument, OptionIdScale, "N", "show the picture N times its size (1 to 16)",
     SettingIdScale},
    {"smooth", no_argument, OptionIdSmooth, nullptr, "fill the window with filtered scaling", SettingIdSmooth, 1},
    {"sharp", no_argument, OptionIdSharp, nullptr, "whole-number scaling with sharp pixels (the default)",
     SettingIdSmooth, 0},
    {"fullscreen", no_argument, OptionIdFullscreen, nullptr, "start in fullscreen", SettingIdFullscreen, 1},
    {"window", no_argument, OptionIdWindow, nullptr, "start in a window", SettingIdFullscreen, 0},
    {"mute", no_argument, OptionIdMute, nullptr, "start with music and effects muted", SettingIdMute, 1},
    {"volume", required_argument, OptionIdVolume, "N",
     "sound level of music and effects alike, 0 to 100 (default 100)", SettingIdMusicVolume},
    {"music-volume", required_argument, OptionIdMusicVolume, "N", "sound level of the music, 0 to 100",
     SettingIdMusicVolume},
    {"effects-volume", required_argument, OptionIdEffectsVolume, "N", "sound level of the effects, 0 to 100",
     SettingIdEffectsVolume},
    {"record", required_argument, OptionIdRecord, "FILE", "record the whole session to FILE"},
    {"replay", required_argument, OptionIdReplay, "FILE", "watch a recorded session"},
    {"lang", required_argument, OptionIdLang, "LANG", "words on the pages: en (English) or ja (Japanese)"},
};
constexpr int optionCount = static_cast<int>(sizeof optionTable / sizeof optionTable[0]);

const char* const keysHelp =
    "Keys:\n"
    "  Left/Right      choose the difficulty on the title page; move in play\n"
    "  Up/Down         move in play\n"
    "  Enter           start a game; back to the title after a game\n"
    "  Space           ranking page on the title; score pictures on/off in play\n"
    "  Z / C (hold)    fast / slow\n"
    "  P, Pause        pause\n"
    "  M               mute\n"
    "  O               options page (title page, or while paused)\n"
    "  F11, Alt+Enter  fullscreen on/off\n"
    "  F12             screenshot (saved in ~/Pictures/Velsora)\n"
    "  Escape          quit\n"
    "  Right/Left      watching a replay: faster / slower; Space: one frame while paused\n";

const char* const filesHelp =
    "Files:\n"
    "  When the working folder holds resource/, pictures, sounds and music are read\n"
    "  from resource/ and BGM/ there, and data.dat is kept there too. Otherwise they\n"
    "  are read from the installed data folder (" VELSORA_DATA_BESIDE_PROGRAM
    " beside\n"
    "  the program's folder, then " VELSORA_INSTALLED_DATA_DIR
    "), and data.dat and\n"
    "  last-game.replay are kept in $XDG_DATA_HOME/velsora (~/.local/share/velsora).\n"
    "  Settings: $XDG_CONFIG_HOME/velsora/settings (~/.config/velsora/settings).\n";

void printUsage(std::FILE* out) {
  std::fputs("Usage: zenvalo [OPTION]...\nVelsora, a dodge-and-graze game.\n\nOptions:\n", out);
  for (const OptionRow& row : optionTable) {
    char left[64];
    std::snprintf(left, sizeof left, "--%s%s%s", row.name, row.argumentName ? " " : "",
                  row.argumentName ? row.argumentName : "");
    std::fprintf(out, "  %-18s %s\n", left, row.help);
  }
  std::fputs("\n", out);
  std::fputs(keysHelp, out);
  std::fputs("\n", out);
  std::fputs(filesHelp, out);
}

OptionsResult invalid(std::FILE* err, const std::string& message) {
  std::fprintf(err, "zenvalo: %s\nTry 'zenvalo --help' for more information.\n", message.c_str());
  return OptionsResultInvalid;
}

bool parseWhole(const char* text, int min, int max, int& out) {
  std::int64_t v = 0;
  if (text == nullptr || kitParseWhole(text, min, max, v) != KitNumber::Ok) return false;
  out = static_cast<int>(v);
  return true;
}

// Why getopt_long refused `arg`: a value given to an option that takes
// none, a prefix of several options, or an option that does not exist.
std::string refusedOption(const std::string& arg, int optopt) {
  const std::string::size_type equals = arg.find('=');
  const std::string given = arg.substr(0, equals);
  if (arg.compare(0, 2, "--") == 0) {
    const std::string name = given.substr(2);
    for (const OptionRow& row : optionTable) {
      if (row.hasArgument == no_argument && equals != std::string::npos &&
          (row.id == optopt || name == row.name)) {
        return std::string("--") + row.name + " takes no value";
      }
    }
    std::string matches;
    int count = 0;
    for (const OptionRow& row : optionTable) {
      if (!name.empty() && std::string(row.name).compare(0, name.size(), name) == 0) {
        matches += std::string(count > 0 ? ", " : "") + "--" + row.name;
        ++count;
      }
    }
    // Every match starts with what was given, so it is printable.
    if (count > 1) return given + " is ambiguous: " + matches;
  }
  return "unknown option " + kitQuoted(arg, 200);
}

}  // namespace

const char* programVersion() { return velsoraVersion(); }

OptionsResult parseProgramOptions(int argc, char** argv, ProgramOptions& options, std::FILE* out, std::FILE* err) {
  option longOptions[optionCount + 1];
  for (int i = 0; i < optionCount; ++i) {
    longOptions[i] = {optionTable[i].name, optionTable[i].hasArgument, nullptr, optionTable[i].id};
  }
  longOptions[optionCount] = {nullptr, 0, nullptr, 0};

  // Start afresh each call (tests parse several command lines), and report
  // faults ourselves in one line.
  optind = 0;
  opterr = 0;
  bool help = false;
  bool version = false;
  for (;;) {
    int id = getopt_long(argc, argv, "+:hV", longOptions, nullptr);
    if (id == -1) break;
    const char* value = optarg;
    switch (id) {
      case OptionIdHelp:
        help = true;
        break;
      case OptionIdVersion:
        version = true;
        break;
      case OptionIdDataDir:
      case OptionIdSaveDir:
        if (!osIsFolder(value)) {
          return invalid(err, std::string(id == OptionIdDataDir ? "--data-dir" : "--save-dir") +
                                  ": no such folder: " + kitQuoted(value, 200));
        }
        (id == OptionIdDataDir ? options.dataDir : options.saveDir) = value;
        break;
      case OptionIdScale:
      case OptionIdSmooth:
      case OptionIdSharp:
      case OptionIdFullscreen:
      case OptionIdWindow:
      case OptionIdMute:
      case OptionIdVolume:
      case OptionIdMusicVolume:
      case OptionIdEffectsVolume:
        for (const OptionRow& row : optionTable) {
          if (row.id != id) continue;
          const SettingRow& setting = settingTable[row.setting];
          int& chosen = options.settings.value[row.setting];
          if (row.hasArgument == no_argument) {
            chosen = row.settingValue;
          } else if (!parseWhole(value, setting.min, setting.max, chosen)) {
            return invalid(err, std::string("--") + row.name + " needs a whole number from " +
                                    std::to_string(setting.min) + " to " + std::to_string(setting.max) + ", got " +
                                    kitQuoted(value));
          }
        }
        // --volume is both levels at once.
        if (id == OptionIdVolume) {
          options.settings.value[SettingIdEffectsVolume] = options.settings.value[SettingIdMusicVolume];
        }
        break;
      case OptionIdRecord:
      case OptionIdReplay:
        // An empty name would quietly mean no recording, or an ordinary
        // session instead of a replay.
        if (*value == '\0')
          return invalid(
              err, std::string(id == OptionIdRecord ? "--record" : "--replay") + " needs a file name, got ''");
        (id == OptionIdRecord ? options.recordFile : options.replayFile) = value;
        break;
      case OptionIdLang:
        if (std::strcmp(value, "ja") != 0 && std::strcmp(value, "en") != 0) {
          return invalid(err, std::string("--lang needs en or ja, got ") + kitQuoted(value));
        }
        options.language = std::strcmp(value, "en") == 0 ? LanguageEnglish : LanguageJapanese;
        break;
      case ':':
        // A value was missing: optopt holds the option's id.
        for (const OptionRow& row : optionTable) {
          if (row.id == optopt) return invalid(err, std::string("option '--") + row.name + "' needs a value");
        }
        return invalid(err, "an option needs a value");
      default: {
        // A short option's fault names the letter (from "-x" or "-hx");
        // a long one's, the word as given.
        const std::string arg = argv[optind - 1];
        if (arg.compare(0, 2, "--") != 0 && optopt != 0 && optopt < 256)
          return invalid(err, "unknown option " + kitQuoted(std::string("-") + char(optopt)));
        return invalid(err, refusedOption(arg, optopt));
      }
    }
  }
  if (optind < argc) return invalid(err, "unexpected argument " + kitQuoted(argv[optind], 200));
  if (!options.recordFile.empty() && !options.replayFile.empty()) {
    return invalid(err, "--record and --replay exclude each other");
  }
  if (help) {
    printUsage(out);
    return OptionsResultDone;
  }
  if (version) {
    std::fprintf(out, "zenvalo (Velsora) %s\n", programVersion());
    return OptionsResultDone;
  }
  return OptionsResultRun;
}
