// A real PostgreSQL 15 for the server's tests: its own cluster in a fresh
// temporary folder, run as an unprivileged user when the test runs as root
// (PostgreSQL refuses root), reachable on 127.0.0.1 at a free port and on a
// socket in that folder, with scram-sha-256 and a password made up for this
// run. Each test asks for a database of its own.
//
// The server is a child of the test process, so the test always knows its
// pid: it stops it with SIGINT (fast shutdown) and removes the folder when
// the harness ends (at the latest when the test program exits, failed tests
// or not), and the kernel sends the same signal when the test process dies
// first. Start it from the test's main thread: the signal follows the thread
// that started it.
//
// Header only, so every server test program can use it without a library.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace server_test {
namespace harness_detail {

inline const char* const kBinDir = "/usr/lib/postgresql/15/bin";
inline const char* const kUser = "velsora";

inline std::string binary(const char* name) { return std::string(kBinDir) + "/" + name; }

inline std::string randomPassword() {
  std::random_device device;  // the system's random source
  static const char hex[] = "0123456789abcdef";
  std::string password;
  for (int i = 0; i < 32; ++i) password += hex[device() % 16];
  return password;
}

// A port nobody listens on right now. Another process may take it before
// the server binds it; start() then tries again with a new one.
inline int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    throw std::runtime_error("cannot find a free port on 127.0.0.1: " + why);
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

struct Child {
  std::vector<std::string> argv;
  std::string folder;  // working directory
  int logFd = -1;      // stdout and stderr
  bool drop = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

// Starts a PostgreSQL program as the unprivileged user. Everything the child
// needs is prepared before the fork; after it, only system calls.
inline pid_t spawn(const Child& child) {
  std::vector<char*> argv;
  for (const std::string& arg : child.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  char envLang[] = "LC_ALL=C";
  char envTz[] = "TZ=UTC";
  char envPath[] = "PATH=/usr/bin:/bin";
  char* envp[] = {envLang, envTz, envPath, nullptr};
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid > 0) return pid;
  int devNull = ::open("/dev/null", O_RDONLY);
  if (devNull < 0 || ::dup2(devNull, 0) < 0 || ::dup2(child.logFd, 1) < 0 || ::dup2(child.logFd, 2) < 0)
    _exit(126);
  if (::chdir(child.folder.c_str()) != 0) _exit(126);
  if (child.drop) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(child.gid) != 0 || ::setuid(child.uid) != 0) _exit(126);
  }
  // Set after the change of user, which clears it. The parent may already
  // have died between the fork and here: then nobody would send it.
  if (::prctl(PR_SET_PDEATHSIG, SIGINT) != 0 || ::getppid() != parent) _exit(126);
  ::execve(argv[0], argv.data(), envp);
  _exit(127);
}

inline int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// The child's state without waiting: true once it has ended.
inline bool ended(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace harness_detail

class PostgresHarness {
 public:
  // Starts the server; throws std::runtime_error saying what is missing or
  // what went wrong (with the end of the server's log).
  PostgresHarness();
  ~PostgresHarness();
  PostgresHarness(const PostgresHarness&) = delete;
  PostgresHarness& operator=(const PostgresHarness&) = delete;

  // Creates a database of its own and gives its libpq URI
  // (postgresql://velsora:PASSWORD@127.0.0.1:PORT/NAME).
  std::string createDatabase();

  // Stops the server (fast shutdown: open connections break) and starts it
  // again on the same port and data.
  void restart();

  const std::string& password() const { return password_; }
  int port() const { return port_; }
  const std::string& folder() const { return folder_; }

 private:
  void start();
  void stop();
  std::string logTail() const;

  std::string folder_;
  std::string password_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool dropPrivileges_ = false;
  int port_ = 0;
  pid_t postgres_ = -1;
  int databases_ = 0;
};

inline PostgresHarness::PostgresHarness() {
  if (::access(harness_detail::binary("initdb").c_str(), X_OK) != 0 ||
      ::access(harness_detail::binary("postgres").c_str(), X_OK) != 0) {
    throw std::runtime_error(std::string("PostgreSQL 15 is not installed (") + harness_detail::kBinDir +
                             "/initdb and postgres are missing): install Debian's postgresql-15 package, "
                             "e.g. ./setup.sh's server test dependencies or apt-get install postgresql-15");
  }
  if (::geteuid() == 0) {
    // PostgreSQL will not run as root: the cluster belongs to nobody.
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) throw std::runtime_error("running as root, and there is no user \"nobody\" to run PostgreSQL as");
    dropPrivileges_ = true;
    uid_ = nobody->pw_uid;
    gid_ = nobody->pw_gid;
  }
  char pattern[] = "/tmp/velsora-pg-XXXXXX";
  if (!::mkdtemp(pattern))
    throw std::runtime_error(std::string("cannot make a temporary folder: ") + std::strerror(errno));
  folder_ = pattern;
  try {
    if (dropPrivileges_ && ::chown(folder_.c_str(), uid_, gid_) != 0) {
      throw std::runtime_error("cannot give " + folder_ + " to nobody: " + std::strerror(errno));
    }
    password_ = harness_detail::randomPassword();
    const std::string passwordFile = folder_ + "/password";
    {
      const int fd = ::open(passwordFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) throw std::runtime_error("cannot write " + passwordFile + ": " + std::strerror(errno));
      const std::string line = password_ + "\n";
      const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      const bool given = !dropPrivileges_ || ::fchown(fd, uid_, gid_) == 0;
      ::close(fd);
      if (!written || !given) throw std::runtime_error("cannot write " + passwordFile);
    }
    harness_detail::Child initdb;
    initdb.argv = {harness_detail::binary("initdb"),
                   "-D",
                   folder_ + "/data",
                   "-U",
                   harness_detail::kUser,
                   "--pwfile=" + passwordFile,
                   "--auth=scram-sha-256",
                   "-E",
                   "UTF8",
                   "--locale=C",
                   "--no-sync"};
    initdb.folder = folder_;
    initdb.drop = dropPrivileges_;
    initdb.uid = uid_;
    initdb.gid = gid_;
    initdb.logFd = ::open((folder_ + "/initdb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (initdb.logFd < 0) throw std::runtime_error("cannot write the initdb log in " + folder_);
    pid_t pid = harness_detail::spawn(initdb);
    ::close(initdb.logFd);
    const int status = harness_detail::waitFor(pid);
    std::remove(passwordFile.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::ifstream log(folder_ + "/initdb.log");
      std::stringstream text;
      text << log.rdbuf();
      throw std::runtime_error("initdb failed:\n" + text.str());
    }
    start();
  } catch (...) {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    throw;
  }
}

inline PostgresHarness::~PostgresHarness() {
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

inline void PostgresHarness::start() {
  const bool keepPort = port_ != 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!keepPort) port_ = harness_detail::freePort();
    harness_detail::Child server;
    // Durability is of no use to a test's throwaway cluster; the settings
    // that keep it small and quick stay out of the behaviour under test.
    server.argv = {harness_detail::binary("postgres"),
                   "-D",
                   folder_ + "/data",
                   "-h",
                   "127.0.0.1",
                   "-p",
                   std::to_string(port_),
                   "-k",
                   folder_,
                   "-c",
                   "fsync=off",
                   "-c",
                   "synchronous_commit=off",
                   "-c",
                   "full_page_writes=off",
                   "-c",
                   "shared_buffers=16MB",
                   "-c",
                   "max_connections=200"};
    server.folder = folder_;
    server.drop = dropPrivileges_;
    server.uid = uid_;
    server.gid = gid_;
    server.logFd = ::open((folder_ + "/postgres.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (server.logFd < 0) throw std::runtime_error("cannot write the server log in " + folder_);
    if (dropPrivileges_ && ::fchown(server.logFd, uid_, gid_) != 0) {
      ::close(server.logFd);
      throw std::runtime_error("cannot give the server log to nobody");
    }
    postgres_ = harness_detail::spawn(server);
    ::close(server.logFd);
    const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(port_) +
                                 " dbname=postgres user=" + harness_detail::kUser + " password=" + password_ +
                                 " connect_timeout=5";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool exited = false;
    while (!exited && std::chrono::steady_clock::now() < deadline) {
      try {
        pqxx::connection ready(conninfo);
        return;
      } catch (const std::exception&) {
        // not accepting connections yet
      }
      exited = harness_detail::ended(postgres_);
      if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!exited) {
      stop();
      throw std::runtime_error("PostgreSQL did not accept connections within 60 s:\n" + logTail());
    }
    postgres_ = -1;
    // Most often the port was taken in the meantime: another one, unless the
    // clients already know this one.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  throw std::runtime_error("PostgreSQL did not start:\n" + logTail());
}

inline void PostgresHarness::stop() {
  if (postgres_ <= 0) return;
  ::kill(postgres_, SIGINT);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!harness_detail::ended(postgres_)) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(postgres_, SIGKILL);
      harness_detail::waitFor(postgres_);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  postgres_ = -1;
}

inline void PostgresHarness::restart() {
  stop();
  start();
}

inline std::string PostgresHarness::logTail() const {
  std::ifstream log(folder_ + "/postgres.log");
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(log, line)) lines.push_back(line);
  std::string tail;
  for (std::size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i) tail += lines[i] + "\n";
  return tail;
}

inline std::string PostgresHarness::createDatabase() {
  const std::string name = "velsora_test_" + std::to_string(++databases_);
  const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(port_) +
                               " dbname=postgres user=" + harness_detail::kUser + " password=" + password_;
  try {
    pqxx::connection connection(conninfo);
    pqxx::nontransaction statement(connection);
    // CREATE DATABASE takes no parameters; the name is this harness's own.
    statement.exec("CREATE DATABASE " + name);
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot create database " + name + " on the test's PostgreSQL: " + e.what());
  }
  return "postgresql://" + std::string(harness_detail::kUser) + ":" + password_ +
         "@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

// One server per test program, started at the first call and stopped when
// the program exits.
inline PostgresHarness& sharedPostgres() {
  static std::unique_ptr<PostgresHarness> shared;
  if (!shared) shared = std::make_unique<PostgresHarness>();
  return *shared;
}

// A fresh, empty database's "postgresql://" URI on the shared server; empty
// with `why` set when no server can be started.
inline std::string freshPostgresUri(std::string& why) {
  try {
    return sharedPostgres().createDatabase();
  } catch (const std::exception& e) {
    why = e.what();
    return "";
  }
}

}  // namespace server_test
