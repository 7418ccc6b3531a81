// Starting and stopping the programs the server's tests and its load
// program run (velsora-server as a server or a worker): the one place that
// forks them. A program gets the caller's environment with some variables
// set, appends its error output to a file, has its standard output on a
// pipe that is read until its first line, and dies with the thread that
// started it, should the caller die before it stops it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace server_test {

struct StartedProgram {
  pid_t pid = -1;         // -1: it could not be started (`why` says why)
  std::string firstLine;  // its output up to its first line end, or all it wrote before `wait` ran out
  std::string why;
};

// Starts argv[0] with `argv` and `env` set in its environment, and waits up
// to `wait` for the first line of its output.
inline StartedProgram startProgram(const std::vector<std::string>& argv,
                                   const std::map<std::string, std::string>& env, const std::string& errorLog,
                                   std::chrono::seconds wait) {
  StartedProgram started;
  // Everything the child needs is made before the fork: the caller has
  // threads, and after the fork the child makes only system calls.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (env.count(entry.substr(0, entry.find('='))) == 0) environment.push_back(entry);
  }
  for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
  std::vector<std::string> arguments = argv;
  std::vector<char*> args, envp;
  for (std::string& a : arguments) args.push_back(a.data());
  args.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int err = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (err < 0) return (started.why = "cannot open " + errorLog, started);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(err);
    return (started.why = "pipe failed", started);
  }
  const pid_t parent = getpid();
  started.pid = fork();
  if (started.pid == 0) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(120);
    if (dup2(out[1], 1) < 0 || dup2(err, 2) < 0) _exit(120);
    execve(args[0], args.data(), envp.data());
    _exit(121);
  }
  close(out[1]);
  close(err);
  if (started.pid < 0) {
    close(out[0]);
    return (started.why = "fork failed", started);
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (started.firstLine.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char c[256];
    const ssize_t n = read(out[0], c, sizeof c);
    if (n <= 0) break;
    started.firstLine.append(c, static_cast<std::size_t>(n));
  }
  close(out[0]);
  return started;
}

// SIGTERM, and SIGKILL once `patience` has passed; its exit status, -1 when
// it did not exit by itself.
inline int stopProgram(pid_t pid, std::chrono::milliseconds patience) {
  kill(pid, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

}  // namespace server_test
