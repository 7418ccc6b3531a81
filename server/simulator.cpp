// fork, limits, exec and a poll loop on the output pipe. Between fork and
// exec the child calls only async-signal-safe functions: the server has
// threads, and any of them may hold a lock at the fork.
#include "server/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace server {

namespace {

// A private folder under $TMPDIR (else /tmp) holding the replay; removed
// when the object goes.
class PrivateFolder {
 public:
  bool make(std::string& why) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/velsora-verify-run-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
      why = "cannot make a private folder for the replay";
      return false;
    }
    path_ = name.data();
    return true;
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool writePrivateFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return close(fd) == 0;
}

[[noreturn]] void childExec(const char* folder, int nullIn, int nullErr, int out, const SimLimits& limits,
                            char* const* argv, char* const* envp, pid_t parent) {
  // A process group of its own, so the wall-time kill reaches anything it
  // might start.
  setpgid(0, 0);
  // A worker killed with its run half done takes the simulator with it: the
  // run goes to another worker when the lease ends, and nothing of the dead
  // one's is left verifying (or hanging) beside it.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(126);
  if (dup2(nullIn, 0) < 0 || dup2(out, 1) < 0 || dup2(nullErr, 2) < 0) _exit(126);
  if (close_range(3, ~0U, 0) != 0) {
    const long most = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (most > 0 ? most : 1024); ++fd) close(static_cast<int>(fd));
  }
  if (chdir(folder) != 0) _exit(126);
  const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds + 1)};
  const rlimit none{0, 0};
  const rlimit files{1 << 20, 1 << 20};  // data.dat and the like, never more
  if (setrlimit(RLIMIT_CPU, &cpu) != 0 || setrlimit(RLIMIT_CORE, &none) != 0 ||
      setrlimit(RLIMIT_FSIZE, &files) != 0)
    _exit(126);
#ifndef VELSORA_SERVER_NO_ADDRESS_LIMIT
  const rlimit memory{static_cast<rlim_t>(limits.memoryBytes), static_cast<rlim_t>(limits.memoryBytes)};
  if (setrlimit(RLIMIT_AS, &memory) != 0) _exit(126);
#endif
  errno = 0;
  const int niceness = getpriority(PRIO_PROCESS, 0);
  if (errno == 0) setpriority(PRIO_PROCESS, 0, std::min(niceness + limits.niceness, 19));
  // The server ignores SIGPIPE; the simulator gets the default back.
  signal(SIGPIPE, SIG_DFL);
  execve(argv[0], argv, envp);
  _exit(127);
}

std::string lastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return std::string();
  const std::size_t newline = text.find_last_of('\n', end);
  const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
  return text.substr(start, end + 1 - start);
}

}  // namespace

SimOutcome runVerifier(const std::string& simulator, const std::string& replay, std::uint32_t clock,
                       const SimLimits& limits) {
  SimOutcome outcome;
  PrivateFolder folder;
  if (!folder.make(outcome.problem)) return outcome;
  const std::string file = folder.path() + "/run.replay";
  if (!writePrivateFile(file, replay)) {
    outcome.problem = "cannot write the replay to a private file";
    return outcome;
  }

  std::vector<std::string> args = {simulator, "--verify", file, "--json", "--ranked-clock", std::to_string(clock)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The simulator reads an untrusted file: it gets none of the server's
  // environment (a database password may be there), only where temporary
  // files go, a fixed PATH, and the sanitizers' settings of test builds.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  for (const char* name : {"TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t parent = getpid();

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    outcome.problem = "cannot make a pipe";
    return outcome;
  }
  const int nullIn = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int nullErr = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nullIn < 0 || nullErr < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (nullIn >= 0) close(nullIn);
    if (nullErr >= 0) close(nullErr);
    outcome.problem = "cannot open /dev/null";
    return outcome;
  }
  const pid_t pid = fork();
  if (pid == 0)
    childExec(folder.path().c_str(), nullIn, nullErr, pipeFds[1], limits, argv.data(), envp.data(), parent);
  close(pipeFds[1]);
  close(nullIn);
  close(nullErr);
  if (pid < 0) {
    close(pipeFds[0]);
    outcome.problem = "cannot start the simulator";
    return outcome;
  }
  outcome.started = true;

  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds);
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timedOut = true;
      break;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output.size() + static_cast<std::size_t>(n) > limits.maxOutputBytes) {
      outcome.problem = "the simulator printed more than expected";
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      break;
    }
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  if (outcome.timedOut) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }

  if (outcome.timedOut) {
    outcome.problem = "the simulator ran longer than " + std::to_string(limits.wallSeconds) + " s and was stopped";
    return outcome;
  }
  if (!outcome.exited) {
    if (outcome.problem.empty())
      outcome.problem = "the simulator was killed by signal " + std::to_string(outcome.signal);
    return outcome;
  }
  if (!outcome.problem.empty()) return outcome;
  if (outcome.exitCode > 2) {
    outcome.problem = "the simulator could not run (exit status " + std::to_string(outcome.exitCode) + ")";
    return outcome;
  }
  std::string why;
  if (!parseSimReport(lastLine(output), outcome.report, why)) {
    outcome.problem = why + " (exit status " + std::to_string(outcome.exitCode) + ")";
    return outcome;
  }
  outcome.reported = true;
  return outcome;
}

}  // namespace server
