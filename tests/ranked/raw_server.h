// Servers that misbehave for the HTTP client's tests: a real socket on
// 127.0.0.1 in the test's own process answering one connection as told.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace ranked_test {

using Clock = std::chrono::steady_clock;

// A listening socket on 127.0.0.1 answering each connection with `answer`
// after `delayMs` (the request is read first); holdMs: keeps the connection
// open that long after, silent.
class RawServer {
 public:
  RawServer(std::string answer, int delayMs, int holdMs = 0) : answer_(std::move(answer)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int yes = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, delayMs, holdMs] {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buffer[4096];
      (void)!read(c, buffer, sizeof buffer);
      wait(delayMs);
      if (!answer_.empty()) (void)!write(c, answer_.data(), answer_.size());
      wait(holdMs);
      close(c);
    });
  }
  ~RawServer() {
    done_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }

 private:
  void wait(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done_ && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string answer_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A port nobody listens on: bound, then closed.
inline int deadPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

}  // namespace ranked_test
