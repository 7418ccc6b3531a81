// Running the simulator as a child process in a private folder, and a small
// reader for the JSON subset its trace and calls files use.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sim_support {

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string, with no
// error raised.
inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file's contents with the bytes as given, so tests choose their own line ends and
// embedded NULs.
inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Splits on '\n' only: a final newline adds no empty line, and a '\r' stays at the end of its
// line.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// A fresh folder under /tmp, removed afterwards. The simulator runs inside
// it, so its "data.dat" is its own.
class Folder {
 public:
  // mkdtemp fills in the XXXXXX and creates the folder; failure aborts the whole test program,
  // since no test could run without it.
  Folder() {
    char templ[] = "/tmp/velsora-sim-XXXXXX";
    const char* made = mkdtemp(templ);
    if (made == nullptr) std::abort();
    path_ = made;
  }
  // The error_code form keeps a failed removal from throwing out of a destructor.
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Not copyable, so each folder is removed exactly once.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }
  // The path begins with /tmp, so the joined path is absolute and still names the same file after
  // the child changes directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct Outcome {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs the program with the arguments in `folder`, standard input from
// `stdinText`.
inline Outcome run(const std::string& program, const std::vector<std::string>& args, const Folder& folder,
                   const std::string& stdinText = "") {
  // The three streams go through files in the folder, read only after the child has exited, so a
  // large output never blocks on a full pipe.
  const std::string inPath = folder / ".stdin";
  const std::string outPath = folder / ".stdout";
  const std::string errPath = folder / ".stderr";
  writeText(inPath, stdinText);
  pid_t pid = fork();
  if (pid == 0) {
    // The child moves into the folder first so relative paths in the arguments land there; exit
    // codes 120, 121 and 122 tell a failed chdir, open and exec apart.
    if (chdir(folder.path().c_str()) != 0) _exit(120);
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(121);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    // argv[0] is the program path; the casts only fit execv's char* array, which execv does not
    // change.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(122);
  }
  Outcome o;
  int status = 0;
  // The status stays -1 when fork or waitpid fails or the child ends by a signal.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) o.status = WEXITSTATUS(status);
  o.out = readText(outPath);
  o.err = readText(errPath);
  // The helper files are removed so the folder holds only what the simulator wrote.
  std::filesystem::remove(inPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return o;
}

// JSON values as the trace and calls lines and the verdict of --verify
// --json use them; numbers keep their text so a test can check how they were
// printed.
// The fields of one object in a trace line, in the order the simulator
// writes them (tools/sim/trace.cpp).
enum TraceField : std::size_t {
  TraceFieldKind,
  TraceFieldTick,
  TraceFieldAnimTick,
  TraceFieldSprite,
  TraceFieldX,
  TraceFieldY,
  TraceFieldVx,
  TraceFieldVy,
  TraceFieldSpeed,
  TraceFieldGrazeX,
  TraceFieldGrazeY,
  TraceFieldLife,
  TraceFieldDead,
  TraceFieldCollides,
  TraceFieldGrazable,
  TraceFieldGrazed,
  TraceFieldClampToScreen,
  TraceFieldFireTimer,
  TraceFieldFireInterval,
  TraceFieldClosestDistance,
  TraceFieldFading,
  TraceFieldAlpha,
  TraceFieldMoveMode,
  TraceFieldHomingTicks,
  TraceFieldShotSprite,
  TraceFieldCount
};

// One parsed value: text holds a number's digits, a string or a boolean word; items hold array
// elements, and fields hold object members.
struct Json {
  enum Type { Null, Number, String, Array, Object, Bool } type = Null;
  std::string text;  // number text, string value, or "true" / "false"
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> fields;  // in file order

  // at() throws std::out_of_range for an index past the end.
  const Json& operator[](std::size_t i) const { return items.at(i); }
  // Linear search that returns the first match; a missing key gives a shared Null whose integer()
  // throws, since its text is empty.
  const Json& operator[](const std::string& key) const {
    for (const auto& f : fields) {
      if (f.first == key) return f.second;
    }
    static const Json missing;
    return missing;
  }
  // stoll reads the leading integer, so "1.5" gives 1, and text that does not start with a number
  // throws.
  long long integer() const { return std::stoll(text); }
};

// Keeps a reference to the text, which must outlive the reader; parseJson uses one reader for a
// single parse.
class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}
  // False when the text is not one whole value.
  bool parse(Json& out) {
    // After one value only whitespace may remain, so two values on one line fail.
    if (!value(out)) return false;
    skip();
    return pos_ == s_.size();
  }

 private:
  void skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t' || s_[pos_] == '\r'))
      ++pos_;
  }
  bool string(std::string& out) {
    if (s_[pos_] != '"') return false;
    ++pos_;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      char c = s_[pos_++];
      if (c == '\\') {
        if (pos_ >= s_.size()) return false;
        char e = s_[pos_++];
        if (e == 'u') {
          if (pos_ + 4 > s_.size()) return false;
          // The four hex digits become one char through the cast.
          out += static_cast<char>(std::stoi(s_.substr(pos_, 4), nullptr, 16));
          pos_ += 4;
        } else {
          out += e;
        }
      } else {
        out += c;
      }
    }
    if (pos_ >= s_.size()) return false;
    ++pos_;
    return true;
  }
  bool value(Json& out) {
    skip();
    if (pos_ >= s_.size()) return false;
    char c = s_[pos_];
    if (c == '"') {
      out.type = Json::String;
      return string(out.text);
    }
    if (c == '[') {
      out.type = Json::Array;
      ++pos_;
      skip();
      // An empty array is closed at once, before any value is read.
      if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
      for (;;) {
        Json item;
        if (!value(item)) return false;
        out.items.push_back(std::move(item));
        skip();
        if (pos_ >= s_.size()) return false;
        if (s_[pos_] == ']') return ++pos_, true;
        if (s_[pos_++] != ',') return false;
      }
    }
    if (c == '{') {
      out.type = Json::Object;
      ++pos_;
      for (;;) {
        skip();
        std::string key;
        // Every member needs a quoted key, then a colon and a value.
        if (pos_ >= s_.size() || !string(key)) return false;
        skip();
        if (pos_ >= s_.size() || s_[pos_++] != ':') return false;
        Json v;
        if (!value(v)) return false;
        out.fields.emplace_back(key, std::move(v));
        skip();
        if (pos_ >= s_.size()) return false;
        if (s_[pos_] == '}') return ++pos_, true;
        if (s_[pos_++] != ',') return false;
      }
    }
    if (s_.compare(pos_, 4, "null") == 0) {
      pos_ += 4;
      out.type = Json::Null;
      return true;
    }
    for (const char* word : {"true", "false"}) {
      const std::string w = word;
      if (s_.compare(pos_, w.size(), w) == 0) {
        pos_ += w.size();
        out.type = Json::Bool;
        out.text = w;
        return true;
      }
    }
    // Takes any run of sign, digit, point and exponent characters without checking its form,
    // keeping the text so tests can compare how a number was printed.
    std::size_t start = pos_;
    while (pos_ < s_.size() && std::string("+-0123456789.eE").find(s_[pos_]) != std::string::npos) ++pos_;
    if (pos_ == start) return false;
    out.type = Json::Number;
    out.text = s_.substr(start, pos_ - start);
    return true;
  }
  const std::string& s_;
  std::size_t pos_ = 0;
};

inline bool parseJson(const std::string& text, Json& out) { return JsonReader(text).parse(out); }

}  // namespace sim_support
