// velsora-server's entry: the command line, the database, the verifier
// threads and the HTTP server, and a clean stop on SIGINT or SIGTERM.
//
//   velsora-server [serve] [--listen HOST:PORT] [--db ADDRESS] [--workers N] [--web DIR]
//                  [--sim VERSION=PATH ...] [--queue-limit N] [--sim-timeout SECONDS]
//                  [--trusted-proxy ADDRESS[,ADDRESS...] ...]
//   velsora-server worker --db ADDRESS [--workers N] [--sim VERSION=PATH ...] [--sim-timeout SECONDS]
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit/os/os.h"
#include "server/api.h"
#include "server/client_address.h"
#include "server/worker.h"
#include "shell/version.h"

namespace {

// Connections waiting for the server to accept them (the kernel caps it at
// net.core.somaxconn).
constexpr int ListenBacklog = 1024;
// The HTTP side's database connections. cpp-httplib answers on 8 threads;
// on 2 cores four connections keep the database busy without queueing on
// it, and a request waits only for a free one, never for another's query.
constexpr int ApiConnections = 4;

// Printed by --help to stdout, followed by exit status 0. Errors go through refuse instead, which
// points to --help.
const char* const Usage =
    "usage: velsora-server [serve] [--listen HOST:PORT] [--db sqlite:PATH|postgresql://...] [--workers N]\n"
    "                      [--web DIR] [--sim VERSION=PATH ...] [--queue-limit N] [--sim-timeout SECONDS]\n"
    "                      [--trusted-proxy ADDRESS[,ADDRESS...] ...]\n"
    "       velsora-server worker --db ADDRESS [--workers N] [--sim VERSION=PATH ...] [--sim-timeout SECONDS]\n"
    "\n"
    "The verified scoreboard of Velsora: a score counts once the server has played the game's replay again\n"
    "with the game's own simulator and got the same score.\n"
    "\n"
    "  serve (default)     answer the API and the board page, and verify runs in N threads\n"
    "  worker              only verify runs, on a database that a server shares (PostgreSQL)\n"
    "  --listen HOST:PORT  where to listen (default 127.0.0.1:8080; port 0 picks a free one)\n"
    "  --db ADDRESS        sqlite:PATH or postgresql://... (default: SQLite in\n"
    "                      $XDG_DATA_HOME/velsora-server/, else ~/.local/share/velsora-server/)\n"
    "  --workers N         verifier threads (default: one per core; 0: none, a separate worker verifies)\n"
    "  --web DIR           the web build served under /play/ (default: build-web/ when present)\n"
    "  --sim VERSION=PATH  the release zenvalo-sim that verifies VERSION's replays (repeatable; default:\n"
    "                      this build's simulator for this build's version)\n"
    "  --queue-limit N     runs waiting for verification before uploads are refused with 503 (default 1000)\n"
    "  --sim-timeout S     wall-time limit of one verification in seconds (default 120)\n"
    "  --trusted-proxy A   a proxy in front (nginx), by IP address (repeatable, or a comma list): a request\n"
    "                      from it is limited by the client address it names in X-Forwarded-For (the\n"
    "                      rightmost there that is not a trusted proxy); from anyone else the header is\n"
    "                      ignored and the TCP peer is the client (default: none)\n"
    "  --help              this text\n";

// Holds the command line as given. Main fills in the defaults that depend on the environment
// afterwards.
struct Options {
  bool worker = false;
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string database;
  // -1 means not given, and main turns it into one per core. An explicit 0 is kept in serve mode
  // so that a separate worker verifies.
  int workers = -1;
  std::string web;
  // Tells an explicit --web, which must be a folder, from the build-web/ fallback, which is used
  // only when found.
  bool webGiven = false;
  std::map<std::string, std::string> simulators;
  long long queueLimit = 1000;
  int simTimeout = 120;
  std::set<std::string> trustedProxies;  // canonical addresses
};

// Exit status 2 marks a command-line mistake, while main's runtime failures return 1.
[[noreturn]] void refuse(const std::string& message) {
  std::fprintf(stderr, "velsora-server: %s (see --help)\n", message.c_str());
  std::exit(2);
}

// Parses with strtoll after clearing errno. "12x" stops at 'x', an out-of-range value sets ERANGE,
// and empty text parses nothing. Each of these, and any value outside [low, high], refuses.
long long wholeNumber(const std::string& option, const std::string& text, long long low, long long high) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high)
    refuse(option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
           ", got '" + text + "'");
  return v;
}

Options parseOptions(int argc, char** argv) {
  Options o;
  int i = 1;
  // Only the first argument may name the mode. "worker" anywhere later is an unexpected argument.
  if (i < argc && std::strcmp(argv[i], "worker") == 0) {
    o.worker = true;
    ++i;
  } else if (i < argc && std::strcmp(argv[i], "serve") == 0) {
    ++i;
  }
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    // Options are handled left to right, so a mistake before --help refuses before any help is
    // printed.
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      std::exit(0);
    }
    static const char* const known[] = {"--listen", "--db",          "--workers",     "--web",
                                        "--sim",    "--queue-limit", "--sim-timeout", "--trusted-proxy"};
    // The name up to any '=' is checked first, so a misspelt option is refused even with its value
    // attached. A word that does not start with "--" gives "unexpected argument".
    const std::string bare = arg.substr(0, arg.find('='));
    if (std::find(std::begin(known), std::end(known), bare) == std::end(known))
      refuse(arg.rfind("--", 0) == 0 ? "unknown option '" + bare + "'" : "unexpected argument '" + arg + "'");
    std::string name = arg, value;
    const std::size_t eq = arg.find('=');
    // Accepts both "--db=x" and "--db x". Only the first '=' splits, so a value that itself
    // contains '=' keeps it.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (arg.rfind("--", 0) == 0) {
      if (i + 1 >= argc) refuse(arg + " needs a value");
      value = argv[++i];
    } else {
      refuse("unexpected argument '" + arg + "'");
    }
    // In worker mode, the serve-only options fail these conditions and fall through to the final
    // refuse, which adds " for worker".
    if (name == "--listen" && !o.worker) {
      // The last colon splits host from port, so "[::1]:8080" gives host "::1" once the brackets
      // are stripped, and port 8080. ":8080" (colon at 0) is refused. Port 0 asks for any free
      // port.
      const std::size_t colon = value.rfind(':');
      if (colon == std::string::npos || colon == 0) refuse("--listen needs HOST:PORT, got '" + value + "'");
      o.host = value.substr(0, colon);
      if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']')
        o.host = o.host.substr(1, o.host.size() - 2);
      o.port = static_cast<int>(wholeNumber("--listen's port", value.substr(colon + 1), 0, 65535));
    } else if (name == "--db") {
      o.database = value;
    } else if (name == "--workers") {
      o.workers = static_cast<int>(wholeNumber(name, value, 0, 64));
    } else if (name == "--web" && !o.worker) {
      o.web = value;
      o.webGiven = true;
    } else if (name == "--sim") {
      const std::size_t split = value.find('=');
      // Both sides must be non-empty: "=x", "v=" and "v" are refused. A later --sim for the same
      // version replaces the earlier path.
      if (split == std::string::npos || split == 0 || split + 1 == value.size())
        refuse("--sim needs VERSION=PATH, got '" + value + "'");
      const std::string path = value.substr(split + 1);
      if (access(path.c_str(), X_OK) != 0) refuse("--sim: '" + path + "' is not a program that can be run");
      o.simulators[value.substr(0, split)] = path;
    } else if (name == "--queue-limit" && !o.worker) {
      o.queueLimit = wholeNumber(name, value, 1, 1000000000);
    } else if (name == "--sim-timeout") {
      o.simTimeout = static_cast<int>(wholeNumber(name, value, 1, 86400));
    } else if (name == "--trusted-proxy" && !o.worker) {
      for (std::size_t start = 0; start <= value.size();) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        std::string address;
        if (!server::canonicalAddress(value.substr(start, end - start), address))
          refuse("--trusted-proxy needs IP addresses, got '" + value.substr(start, end - start) + "'");
        o.trustedProxies.insert(address);
        start = end + 1;
      }
    } else {
      refuse("unknown option '" + name + "'" + (o.worker ? " for worker" : ""));
    }
  }
  return o;
}

// Builds the SQLite default, used only when --db is absent in serve mode. Worker mode refuses
// earlier, since a worker must be given the database it shares.
std::string defaultDatabase() {
  const std::string data = osUserFolder(OsUserFolderData);
  if (data.empty()) refuse("no data folder ($XDG_DATA_HOME or a home folder); give --db");
  const std::string folder = data + "/velsora-server";
  std::string error;
  if (!osMakeFolders(folder, error)) refuse("cannot make the folder " + error);
  return "sqlite:" + folder + "/scores.sqlite";
}

// Waits for SIGINT or SIGTERM (blocked in every thread) and runs `stop`.
std::thread stopOnSignal(sigset_t set, std::function<void()> stop) {
  // The set is captured by value. sigwait only receives signals that are blocked, so the set must
  // already be blocked in every thread, or another thread could take the signal.
  return std::thread([set, stop] {
    int signal = 0;
    sigwait(&set, &signal);
    stop();
  });
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parseOptions(argc, argv);
  // This build's own simulator fills in only for this build's version, only when --sim did not
  // name that version, and only when the file is executable. It never replaces a given path.
  if (o.simulators.count(velsoraVersion()) == 0 && access(VELSORA_BUILT_SIM, X_OK) == 0)
    o.simulators[velsoraVersion()] = VELSORA_BUILT_SIM;
  if (o.simulators.empty()) refuse("no simulator to verify with; give --sim VERSION=PATH");
  if (o.worker && o.database.empty()) refuse("worker needs --db");
  if (o.database.empty()) o.database = defaultDatabase();
  // hardware_concurrency may report 0, so the max keeps at least one thread.
  if (o.workers < 0) o.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

  // Worker mode serves no web build, so no folder is looked for.
  if (o.worker) {
  } else if (!o.webGiven) {
    if (osIsFolder("build-web"))
      o.web = "build-web";
    else if (osIsFolder(VELSORA_BUILT_WEB))
      o.web = VELSORA_BUILT_WEB;
  } else if (!osIsFolder(o.web)) {
    refuse("--web: '" + o.web + "' is not a folder");
  }

  // Writing to a client that closed its socket raises SIGPIPE, which would end the process. With
  // the signal ignored, the write fails instead.
  signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before any thread starts, so every later thread inherits the mask and the stop signals
  // reach only a sigwait.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::string error;
  std::unique_ptr<server::Store> store = server::openStore(o.database, error);
  if (!store) {
    std::fprintf(stderr, "velsora-server: %s\n", error.c_str());
    return 1;
  }
  try {
    // Prepares the schema once here, before any verifier or request uses the database.
    store->migrate();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velsora-server: cannot prepare the database: %s\n", e.what());
    return 1;
  }

  server::WorkerConfig workerConfig;
  workerConfig.database = o.database;
  workerConfig.simulators = o.simulators;
  workerConfig.limits.wallSeconds = o.simTimeout;
  // The same number is used as both the CPU limit and the wall-time limit, in seconds.
  workerConfig.limits.cpuSeconds = o.simTimeout;

  if (o.worker) {
    // The migration connection is not kept in worker mode. The verifiers get the database address
    // through workerConfig instead.
    store.reset();
    // Worker mode exists only to verify, so --workers 0 still runs one thread.
    server::WorkerPool pool(workerConfig, std::max(1, o.workers));
    std::fprintf(stdout, "velsora-server: verifying runs with %d worker(s)\n", std::max(1, o.workers));
    std::fflush(stdout);
    int signal = 0;
    // No stopper thread in this mode: the main thread itself waits for the signal, then stops the
    // pool before returning.
    sigwait(&stopSignals, &signal);
    pool.stop();
    return 0;
  }

  server::ApiConfig apiConfig;
  apiConfig.simulators = o.simulators;
  apiConfig.ticketVersion = velsoraVersion();
  apiConfig.webFolder = o.web;
  apiConfig.queueLimit = o.queueLimit;
  apiConfig.trustedProxies = o.trustedProxies;

  // The already migrated connection is handed to the pool, together with the address and
  // ApiConnections.
  std::unique_ptr<server::StorePool> stores =
      server::openStorePool(std::move(store), o.database, ApiConnections, error);
  if (!stores) {
    std::fprintf(stderr, "velsora-server: %s\n", error.c_str());
    return 1;
  }

  // Declared before api, so it is destroyed after api. The callback captures pool by reference and
  // stays valid for as long as api lives.
  server::WorkerPool pool(workerConfig, o.workers);
  std::unique_ptr<server::Api> api;
  try {
    api = std::make_unique<server::Api>(apiConfig, std::move(stores), [&pool] { pool.wake(); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velsora-server: %s\n", e.what());
    return 1;
  }
  httplib::Server http;
  api->install(http);
  // The listening socket, as cpp-httplib makes it: SO_REUSEADDR for a quick
  // restart (not its default SO_REUSEPORT, which would let a second server
  // share the port unnoticed).
  int listening = -1;
  http.set_socket_options([&listening](int socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = socket;
  });
  int port = o.port;
  // bind_to_any_port returns the chosen port, while bind_to_port returns only success. Both paths
  // therefore end in a port number, or -1 when binding failed.
  if (port == 0) {
    port = http.bind_to_any_port(o.host);
  } else if (!http.bind_to_port(o.host, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::fprintf(stderr, "velsora-server: cannot listen on %s:%d\n", o.host.c_str(), o.port);
    return 1;
  }
  // Debian's cpp-httplib listens with a backlog of 5 connections, compiled
  // in: at hundreds of new connections a second (a proxy sends one per
  // request) a few milliseconds without an accept overflow it, and a
  // refused client tries again only a second later. Listening again on the
  // same socket sets a larger backlog.
  if (listening < 0 || listen(listening, ListenBacklog) != 0) {
    std::fprintf(stderr, "velsora-server: cannot listen on %s:%d: %s\n", o.host.c_str(), port,
                 std::strerror(errno));
    return 1;
  }
  const bool v6 = o.host.find(':') != std::string::npos;
  std::fprintf(stdout, "velsora-server: listening on http://%s%s%s:%d/\n", v6 ? "[" : "", o.host.c_str(),
               v6 ? "]" : "", port);
  std::fflush(stdout);
  // http.stop makes listen_after_bind return in this thread, which then runs the shutdown below.
  std::thread stopper = stopOnSignal(stopSignals, [&http] { http.stop(); });
  http.listen_after_bind();
  // The pool is stopped only after HTTP has ended, so no request is left that could still wake it.
  pool.stop();
  // The stopper waits for its signal; a listen that ended by itself sends it.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return 0;
}
