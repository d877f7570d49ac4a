// The studio's accept loop: request headers read on one thread under one deadline, then the
// request answered by cpp-httplib on a worker.
#include "standalone/studio/http_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace standalone {
namespace {

using Clock = std::chrono::steady_clock;

// Waits up to `timeout` for the socket to become readable or writable.
bool WaitFor(int fd, short events, std::chrono::microseconds timeout) {
  pollfd p{fd, events, 0};
  const int ms = static_cast<int>(std::max<long long>(0, timeout.count() / 1000));
  for (;;) {
    const int n = poll(&p, 1, ms);
    if (n >= 0) return n > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (errno != EINTR) return false;
  }
}

std::string AddressOf(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return text;
}

// One accepted connection whose request has its headers: the bytes already read, then the
// socket, each read and write under cpp-httplib's timeouts.
class GateStream final : public httplib::Stream {
 public:
  GateStream(int fd, std::string prefix, std::chrono::microseconds readTimeout,
             std::chrono::microseconds writeTimeout)
      : fd_(fd), prefix_(std::move(prefix)), readTimeout_(readTimeout), writeTimeout_(writeTimeout) {}

  bool is_readable() const override { return used_ < prefix_.size() || WaitFor(fd_, POLLIN, readTimeout_); }
  bool is_writable() const override { return WaitFor(fd_, POLLOUT, writeTimeout_); }

  ssize_t read(char* ptr, size_t size) override {
    if (used_ < prefix_.size()) {
      const std::size_t n = std::min(size, prefix_.size() - used_);
      std::memcpy(ptr, prefix_.data() + used_, n);
      used_ += n;
      return static_cast<ssize_t>(n);
    }
    if (!WaitFor(fd_, POLLIN, readTimeout_)) return -1;
    for (;;) {
      const ssize_t n = recv(fd_, ptr, size, 0);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      const ssize_t n = send(fd_, ptr, size, MSG_NOSIGNAL);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Name(getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Name(getsockname, ip, port); }
  socket_t socket() const override { return fd_; }

 private:
  void Name(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (get(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0) return;
    ip = AddressOf(a);
    port = ntohs(a.sin_port);
  }

  int fd_;
  std::string prefix_;
  std::size_t used_ = 0;
  std::chrono::microseconds readTimeout_, writeTimeout_;
};

// A short answer to a connection that is being dropped; never waits for the peer.
void Refuse(int fd, const char* statusLine) {
  const std::string text =
      std::string("HTTP/1.1 ") + statusLine + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  [[maybe_unused]] const ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  close(fd);
}

}  // namespace

struct GatedServer::Pending {
  int fd = -1;
  std::string bytes;
  Clock::time_point deadline;
};

GatedServer::GatedServer(GateLimits limits) : limits_(limits) {}

GatedServer::~GatedServer() {
  Stop();  // the listening socket is closed here, not by cpp-httplib
  if (listenFd_ >= 0) close(listenFd_);
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
}

int GatedServer::Bind(const std::string& host, int port, std::string* error) {
  const std::string where = host + ":" + std::to_string(port);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (port < 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
    *error = "cannot listen on " + where + ": not an IPv4 address and port";
    return -1;
  }
  int pipeFds[2];
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int yes = 1;
  if (listenFd_ < 0 || setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
      ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 128) != 0 ||
      pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = "cannot listen on " + where + " (" + std::strerror(errno) + "; is the port in use?)";
    return -1;
  }
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  svr_sock_ = listenFd_;  // cpp-httplib's streamed answers run while this is set
  socklen_t size = sizeof a;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &size);
  return ntohs(a.sin_port);
}

void GatedServer::Stop() {
  stopping_ = true;
  svr_sock_ = INVALID_SOCKET;  // streamed answers (the event stream) end
  if (wakeWrite_ >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
  }
}

// The connection closest to its deadline makes room: it has waited longest without
// finishing its headers.
void GatedServer::DropSlowest(std::vector<Pending>& pending) {
  auto oldest = std::min_element(pending.begin(), pending.end(),
                                 [](const Pending& x, const Pending& y) { return x.deadline < y.deadline; });
  Refuse(oldest->fd, "503 Service Unavailable");
  pending.erase(oldest);
}

void GatedServer::AcceptAll(std::vector<Pending>& pending) {
  for (;;) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      if (errno == EMFILE || errno == ENFILE) {
        // Out of descriptors: the slowest sender makes room, or the loop waits a moment
        // rather than spin on a listening socket that stays readable.
        if (pending.empty()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          return;
        }
        DropSlowest(pending);
        continue;
      }
      return;  // EAGAIN: none left; anything else: tried again at the next wake
    }
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (pending.size() >= limits_.pending) DropSlowest(pending);
    pending.push_back({fd, {}, Clock::now() + limits_.headerDeadline});
  }
}

bool GatedServer::ReadSome(Pending& p) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(p.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      p.bytes.append(buffer, static_cast<std::size_t>(n));
      if (p.bytes.find("\r\n\r\n") != std::string::npos) {
        HandOver(p);
        return false;
      }
      if (p.bytes.size() > limits_.headerBytes) {
        Refuse(p.fd, "431 Request Header Fields Too Large");
        return false;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    close(p.fd);  // the peer closed, or the connection failed
    return false;
  }
}

void GatedServer::HandOver(Pending& p) {
  const int flags = fcntl(p.fd, F_GETFL);
  fcntl(p.fd, F_SETFL, flags & ~O_NONBLOCK);  // the worker's reads and writes wait under timeouts
  workers_->enqueue(
      [this, fd = p.fd, bytes = std::move(p.bytes)]() mutable { Answer(fd, std::move(bytes)); });
}

void GatedServer::Answer(int fd, std::string prefix) {
  GateStream stream(
      fd, std::move(prefix),
      std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_),
      std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_));
  bool closed = false;
  process_request(stream, /*close_connection=*/true, closed, [](httplib::Request&) {});
  ::shutdown(fd, SHUT_RDWR);
  close(fd);
}

void GatedServer::Serve() {
  if (listenFd_ < 0) return;
  workers_ = std::make_unique<httplib::ThreadPool>(limits_.workers);
  serving_ = true;
  std::vector<Pending> pending;
  std::vector<pollfd> fds;
  while (!stopping_) {
    fds.assign({{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}});
    Clock::time_point next = Clock::now() + std::chrono::seconds(1);
    for (const Pending& p : pending) {
      fds.push_back({p.fd, POLLIN, 0});
      next = std::min(next, p.deadline);
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    if (poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0) + 1)) < 0 &&
        errno != EINTR)
      break;
    if (stopping_) break;

    std::vector<Pending> still;
    const Clock::time_point now = Clock::now();
    for (std::size_t i = 0; i < pending.size(); ++i) {
      Pending& p = pending[i];
      const bool ready = (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
      if (ready && !ReadSome(p)) continue;
      if (now >= p.deadline) {
        Refuse(p.fd, "408 Request Timeout");
        continue;
      }
      still.push_back(std::move(p));
    }
    pending.swap(still);
    if (fds[0].revents & POLLIN) AcceptAll(pending);
  }
  for (const Pending& p : pending) close(p.fd);
  workers_->shutdown();  // the requests in progress end first
  workers_.reset();
  serving_ = false;
}

}  // namespace standalone
