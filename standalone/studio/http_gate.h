// An HTTP server whose connections get a thread only once their request headers are in.
//
// cpp-httplib's own listen loop gives each accepted connection a thread of its pool and
// then reads the headers on it, with a deadline per read only: a client that sends one
// header line now and then holds that thread for as long as it likes, and a handful of
// such clients leave none for the page. Here one thread accepts and reads every
// connection's headers at once (poll), with a deadline for the whole header block; only a
// connection whose headers are complete goes to a worker, which answers that one request
// (handlers, routing and the rest are cpp-httplib's) and closes it.
//
// There is no bound per peer: every client of a loopback server is 127.0.0.1, the page
// included.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace standalone {

struct GateLimits {
  std::chrono::milliseconds headerDeadline{2000};  // from accept to the end of the headers
  std::size_t headerBytes = 16 * 1024;             // larger header blocks are refused (431)
  std::size_t pending = 256;                       // connections still sending headers
  std::size_t workers = 16;                        // requests answered at the same time
};

class GatedServer : public httplib::Server {
 public:
  explicit GatedServer(GateLimits limits = {});
  ~GatedServer() override;

  // Listens on host:port (port 0: any free port). Answers the port, or -1 with a message.
  int Bind(const std::string& host, int port, std::string* error);
  // Accepts and answers until Stop(); the workers' requests in progress finish first.
  void Serve();
  // Ends Serve() from any thread; safe before Serve() started and twice.
  void Stop();
  bool serving() const { return serving_; }

 private:
  struct Pending;
  void AcceptAll(std::vector<Pending>& pending);
  static void DropSlowest(std::vector<Pending>& pending);
  bool ReadSome(Pending& p);  // false: the connection is done with (closed or handed over)
  void HandOver(Pending& p);
  void Answer(int fd, std::string prefix);

  GateLimits limits_;
  int listenFd_ = -1;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> serving_{false};
  std::unique_ptr<httplib::TaskQueue> workers_;
};

}  // namespace standalone
