// The command line of zenvalo. The program's own options are listed here,
// the settings' options with their rows in the settings table; the parser
// and the usage text both read these, so they cannot disagree.
#include "shell/options.h"

#include <getopt.h>

#include <cstdint>
#include <cstring>
#include <vector>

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
  OptionIdRecord,
  OptionIdReplay,
  OptionIdServer,
  OptionIdName,
  // A setting's option: its rows in the settings table say what it chooses.
  OptionIdSetting,
};

struct OptionRow {
  const char* name;
  // The name of its value in the help; null: it takes none.
  const char* argumentName;
  const char* help;
  OptionId id;
};

const OptionRow programOptions[] = {
    {"help", nullptr, "print this help and exit", OptionIdHelp},
    {"version", nullptr, "print the version and exit", OptionIdVersion},
    {"data-dir", "DIR", "read pictures, sounds and music from DIR/resource and DIR/BGM", OptionIdDataDir},
    {"save-dir", "DIR", "keep data.dat and last-game.replay in DIR", OptionIdSaveDir},
    {"record", "FILE", "record the whole session to FILE", OptionIdRecord},
    {"replay", "FILE", "watch a recorded session", OptionIdReplay},
    {"server", "URL", "the scoreboard's server for ranked games (R on the title page) this run", OptionIdServer},
    {"name", "NAME", "the player's name on the scoreboard this run", OptionIdName},
};

// The order of the options in the help: the program's own, and where each
// stands, the settings' (from their rows).
const char* const helpOrder[] = {"help",           "version",    "data-dir", "save-dir", "scale",  "smooth",
                                 "sharp",          "fullscreen", "window",   "mute",     "volume", "music-volume",
                                 "effects-volume", "record",     "replay",   "lang",     "server", "name"};

// Every option, in the order of the help.
std::vector<OptionRow> optionRows() {
  std::vector<OptionRow> rows;
  for (const char* name : helpOrder) {
    bool found = false;
    for (const OptionRow& own : programOptions) {
      if (!found && std::strcmp(own.name, name) == 0) {
        rows.push_back(own);
        found = true;
      }
    }
    for (const SettingRow& setting : settingTable) {
      for (const SettingOption& option : setting.options) {
        if (!found && option.name != nullptr && std::strcmp(option.name, name) == 0) {
          rows.push_back({option.name, option.argument, option.help, OptionIdSetting});
          found = true;
        }
      }
    }
  }
  return rows;
}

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
    "  R               ranked game on the chosen difficulty (title page; a server and a name set)\n"
    "  F11, Alt+Enter  fullscreen on/off\n"
    "  F12             screenshot in ~/Pictures/Velsora (portable: beside data.dat)\n"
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

void printUsage(std::FILE* out, const std::vector<OptionRow>& rows) {
  std::fputs("Usage: zenvalo [OPTION]...\nVelsora, a dodge-and-graze game.\n\nOptions:\n", out);
  for (const OptionRow& row : rows) {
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

// A setting's option: every row that lists it takes what it chooses, the
// value given to it read as the row reads it (a whole number in the row's
// range, not the file's, or one of its words). False, with the fault, when
// the value is none of them.
bool chooseSetting(const char* name, const char* value, SettingChoices& choices, std::string& fault) {
  for (const SettingRow& row : settingTable) {
    for (const SettingOption& option : row.options) {
      if (option.name == nullptr || std::strcmp(option.name, name) != 0) continue;
      int chosen = option.value;
      bool read = true;
      if (option.argument != nullptr) {
        std::int64_t v = 0;
        if (row.type == SettingTypeWhole) {
          read = kitParseWhole(value, row.min, row.max, v) == KitNumber::Ok;
          chosen = static_cast<int>(v);
        } else {
          read = settingFromText(row, value, chosen);
        }
      }
      if (!read) {
        fault = std::string("--") + name + " needs " + settingExpected(row, row.min, row.max) + ", got " +
                kitQuoted(value);
        return false;
      }
      choices.value[row.id] = chosen;
    }
  }
  return true;
}

// What getopt_long returns for rows[i]: the letter of the options that
// have one, else a number past every letter.
int optionValue(const std::vector<OptionRow>& rows, std::size_t i) {
  const OptionId id = rows[i].id;
  return id == OptionIdHelp || id == OptionIdVersion ? id : 256 + static_cast<int>(i);
}

// Why getopt_long refused `arg`: a value given to an option that takes
// none, a prefix of several options, or an option that does not exist.
std::string refusedOption(const std::vector<OptionRow>& rows, const std::string& arg, int optopt) {
  const std::string::size_type equals = arg.find('=');
  const std::string given = arg.substr(0, equals);
  if (arg.compare(0, 2, "--") == 0) {
    const std::string name = given.substr(2);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const OptionRow& row = rows[i];
      if (row.argumentName == nullptr && equals != std::string::npos &&
          (optionValue(rows, i) == optopt || name == row.name)) {
        return std::string("--") + row.name + " takes no value";
      }
    }
    std::string matches;
    int count = 0;
    for (const OptionRow& row : rows) {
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
  const std::vector<OptionRow> rows = optionRows();
  std::vector<option> longOptions;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    longOptions.push_back({rows[i].name, rows[i].argumentName != nullptr ? required_argument : no_argument,
                           nullptr, optionValue(rows, i)});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // Start afresh each call (tests parse several command lines), and report
  // faults ourselves in one line.
  optind = 0;
  opterr = 0;
  bool help = false;
  bool version = false;
  for (;;) {
    const int found = getopt_long(argc, argv, "+:hV", longOptions.data(), nullptr);
    if (found == -1) break;
    const char* value = optarg;
    const OptionRow* row = nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (optionValue(rows, i) == found) row = &rows[i];
    }
    const int id = row != nullptr ? row->id : found;
    std::string fault;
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
      case OptionIdServer:
        options.server = value;
        options.serverGiven = true;
        break;
      case OptionIdName:
        options.name = value;
        options.nameGiven = true;
        break;
      case OptionIdSetting:
        if (!chooseSetting(row->name, value, options.settings, fault)) return invalid(err, fault);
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
      case ':':
        // A value was missing: optopt holds the option's value.
        for (std::size_t i = 0; i < rows.size(); ++i) {
          if (optionValue(rows, i) == optopt)
            return invalid(err, std::string("option '--") + rows[i].name + "' needs a value");
        }
        return invalid(err, "an option needs a value");
      default: {
        // A short option's fault names the letter (from "-x" or "-hx");
        // a long one's, the word as given.
        const std::string arg = argv[optind - 1];
        if (arg.compare(0, 2, "--") != 0 && optopt != 0 && optopt < 256)
          return invalid(err, "unknown option " + kitQuoted(std::string("-") + char(optopt)));
        return invalid(err, refusedOption(rows, arg, optopt));
      }
    }
  }
  if (optind < argc) return invalid(err, "unexpected argument " + kitQuoted(argv[optind], 200));
  if (!options.recordFile.empty() && !options.replayFile.empty()) {
    return invalid(err, "--record and --replay exclude each other");
  }
  if (help) {
    printUsage(out, rows);
    return OptionsResultDone;
  }
  if (version) {
    std::fprintf(out, "zenvalo (Velsora) %s\n", programVersion());
    return OptionsResultDone;
  }
  return OptionsResultRun;
}
