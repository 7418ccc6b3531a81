// Servers that misbehave for the HTTP client's tests: a real socket on
// 127.0.0.1 in the test's own process answering one connection as told.
// The same on Windows (Winsock, for the cross-built tests under Wine).
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ranked_test {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
using Socket = SOCKET;
using Length = int;
constexpr int ShutBoth = SD_BOTH;
inline void closeSocket(Socket s) { closesocket(s); }
inline int readSome(Socket s, char* b, int n) { return recv(s, b, n, 0); }
inline void writeAll(Socket s, const std::string& d) { send(s, d.data(), static_cast<int>(d.size()), 0); }
inline bool valid(Socket s) { return s != INVALID_SOCKET; }
// Winsock starts once per process, before the first socket.
inline void startSockets() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}
#else
using Socket = int;
using Length = socklen_t;
constexpr int ShutBoth = SHUT_RDWR;
inline void closeSocket(Socket s) { close(s); }
inline int readSome(Socket s, char* b, int n) { return static_cast<int>(read(s, b, static_cast<std::size_t>(n))); }
inline void writeAll(Socket s, const std::string& d) { (void)!write(s, d.data(), d.size()); }
inline bool valid(Socket s) { return s >= 0; }
inline void startSockets() {}
#endif

// A listening socket on 127.0.0.1 answering each connection with `answer`
// after `delayMs` (the request is read first); holdMs: keeps the connection
// open that long after, silent.
class RawServer {
 public:
  RawServer(std::string answer, int delayMs, int holdMs = 0) : answer_(std::move(answer)) {
    startSockets();
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
#ifndef _WIN32
    int yes = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    Length n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, delayMs, holdMs] {
      const Socket c = accept(fd_, nullptr, nullptr);
      if (!valid(c)) return;
      char buffer[4096];
      (void)readSome(c, buffer, sizeof buffer);
      wait(delayMs);
      if (!answer_.empty()) writeAll(c, answer_);
      wait(holdMs);
      closeSocket(c);
    });
  }
  ~RawServer() {
    done_ = true;
    shutdown(fd_, ShutBoth);
    closeSocket(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }

 private:
  void wait(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done_ && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string answer_;
  Socket fd_{};
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A listening socket on 127.0.0.1 that reads what each connection sends and
// never answers: it counts the connections a client holds open, so a test
// sees a request given up (its connection closed), not only forgotten.
class SilentServer {
 public:
  SilentServer() {
    startSockets();
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 16);
    Length n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] {
      for (;;) {
        const Socket c = accept(fd_, nullptr, nullptr);
        if (!valid(c)) return;
        std::lock_guard<std::mutex> hold(lock_);
        if (done_) {
          closeSocket(c);
          return;
        }
        ++open_;
        connections_.push_back(c);
        readers_.emplace_back([this, c] {
          char buffer[4096];
          while (readSome(c, buffer, sizeof buffer) > 0) {
          }
          --open_;
        });
      }
    });
  }
  ~SilentServer() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      done_ = true;
      for (Socket c : connections_) shutdown(c, ShutBoth);
    }
    shutdown(fd_, ShutBoth);
    closeSocket(fd_);
    acceptor_.join();
    for (std::thread& r : readers_) r.join();
    for (Socket c : connections_) closeSocket(c);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }
  // Connections accepted and not yet closed by the client.
  int open() const { return open_; }

 private:
  Socket fd_{};
  int port_ = 0;
  std::mutex lock_;
  bool done_ = false;
  std::atomic<int> open_{0};
  std::vector<Socket> connections_;
  std::vector<std::thread> readers_;
  std::thread acceptor_;
};

// A port nobody listens on: bound, then closed.
inline int deadPort() {
  startSockets();
  const Socket fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  Length n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  closeSocket(fd);
  return ntohs(a.sin_port);
}

}  // namespace ranked_test
