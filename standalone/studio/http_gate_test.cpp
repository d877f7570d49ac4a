// The gated accept loop on its own, on 127.0.0.1 with short limits: what a connection is
// told when its headers are too slow, too large or crowded out, and that a request whose
// body follows its headers in pieces is read whole.
#include "standalone/studio/http_gate.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace standalone {
namespace {

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Everything the server sends until it closes, waiting at most 5 s.
std::string Answer(int fd) {
  std::string text;
  for (int round = 0; round < 1000; ++round) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    char buffer[1024];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

class Gate : public ::testing::Test {
 protected:
  void SetUp() override {
    GateLimits limits;
    limits.headerDeadline = std::chrono::milliseconds(300);
    limits.headerBytes = 1024;
    limits.pending = 4;
    limits.workers = 2;
    server = std::make_unique<GatedServer>(limits);
    server->Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body, "text/plain");
    });
    std::string error;
    port = server->Bind("127.0.0.1", 0, &error);
    ASSERT_GT(port, 0) << error;
    thread = std::thread([this] { server->Serve(); });
  }
  void TearDown() override {
    server->Stop();
    if (thread.joinable()) thread.join();
  }
  std::unique_ptr<GatedServer> server;
  std::thread thread;
  int port = 0;
};

TEST_F(Gate, ABodyThatFollowsItsHeadersInPiecesIsReadWhole) {
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  const std::string head = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nhello";
  send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  send(fd, "world", 5, MSG_NOSIGNAL);
  const std::string answer = Answer(fd);
  close(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_NE(answer.find("\r\n\r\nhelloworld"), std::string::npos) << answer;
}

TEST_F(Gate, HeadersTooSlowOrTooLargeAreRefused) {
  struct Case {
    const char* what;
    std::string sent;
    const char* status;
  };
  const Case cases[] = {
      {"never finished", "GET / HTTP/1.1\r\nHost: x\r\n", "HTTP/1.1 408"},
      {"larger than the limit", "GET / HTTP/1.1\r\nX-Big: " + std::string(2000, 'a'), "HTTP/1.1 431"},
  };
  for (const Case& c : cases) {
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    send(fd, c.sent.data(), c.sent.size(), MSG_NOSIGNAL);
    EXPECT_EQ(Answer(fd).rfind(c.status, 0), 0u) << c.what;
    close(fd);
  }
}

// Five connections that never finish their headers against room for four: the first is
// dropped to make room; a complete request after them is still answered.
TEST_F(Gate, TheSlowestPendingConnectionMakesRoom) {
  std::vector<int> slow;
  for (int i = 0; i < 5; ++i) {
    slow.push_back(Connect(port));
    ASSERT_GE(slow.back(), 0);
    send(slow.back(), "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // accepted in this order
  }
  EXPECT_EQ(Answer(slow[0]).rfind("HTTP/1.1 503", 0), 0u);
  const int fd = Connect(port);
  const std::string request = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nok";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  EXPECT_NE(Answer(fd).find("\r\n\r\nok"), std::string::npos);
  close(fd);
  for (int s : slow) close(s);
}

}  // namespace
}  // namespace standalone
