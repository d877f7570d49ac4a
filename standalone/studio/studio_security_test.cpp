// The studio against what a hostile or careless client sends: connections that dribble
// their headers, bodies of the wrong shape or type, sizes the host's images cannot hold,
// tickets used twice or elsewhere, and the launch file that keeps the token out of process
// arguments. Servers listen on 127.0.0.1 and stop with the test; every loop is bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "standalone/studio/launch_file.h"
#include "standalone/studio/studio_test_support.h"

namespace standalone {
namespace {

int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// What the server sent on fd within `timeout` ("" when nothing, or the connection closed
// without a word).
std::string ReadWithin(int fd, std::chrono::milliseconds timeout) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (int round = 0; round < 1000 && std::chrono::steady_clock::now() < end; ++round) {
    pollfd p{fd, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0) break;
    char buffer[512];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Sixty-four connections, each sending one header line every half second and never the
// end of its headers:
//
//   client 1..64:  "GET / HTTP/1.1\r\n"  ...0.5 s...  "X-Slow: 1\r\n"  ...0.5 s...  "X-Slow: 2\r\n"  ...
//
// While they are all still sending, the page, the image and the event stream answer; then
// each slow one is cut off by the headers' deadline.
TEST_F(StudioApi, SlowConnectionsHoldUpNeitherThePageNorTheImageNorTheEvents) {
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  ASSERT_FALSE(session.empty());
  Post("/api/action", {{"page", 0}, {"id", kPickObject}, {"action", "click"}}, session);
  ASSERT_TRUE(
      Post("/api/viewport/click", {{"x", 140}, {"y", 270}, {"view", TopView()}}, session).second["picked"]);

  constexpr int kSlow = 64, kLines = 3;
  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) {
    const int fd = ConnectTo(studio->port());
    ASSERT_GE(fd, 0);
    ASSERT_GT(send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL), 0);
    slow.push_back(fd);
  }
  std::atomic<bool> dribbling{true};
  std::thread dribbler([&] {
    for (int line = 1; line <= kLines; ++line) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const std::string text = "X-Slow: " + std::to_string(line) + "\r\n";
      for (int fd : slow) send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }
    dribbling = false;
  });

  httplib::Client fresh("127.0.0.1", studio->port());
  fresh.set_read_timeout(10, 0);
  auto page = fresh.Get("/");
  auto image = fresh.Get("/api/image.png", Headers());
  EventReader second(studio->port(), studio->token());  // refused (one session), but answered
  const int secondStatus = second.EndedWith();
  const bool answeredWhileDribbling = dribbling;
  dribbler.join();

  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->status, 200);
  EXPECT_EQ(secondStatus, 409);
  EXPECT_TRUE(answeredWhileDribbling) << "the answers waited for the slow connections";
  // The session's own stream kept going: a new state reaches it.
  auto [status, reply] =
      Post("/api/action", {{"page", 0}, {"id", kWidthSpinner}, {"action", "spin"}, {"value", 320}}, session);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(events.WaitFor(
      [](const std::string& name, const json& s) { return name == "state" && s["image"]["width"] == 320; }));
  // Each slow connection is told its request took too long, and closed.
  for (int fd : slow) {
    EXPECT_EQ(ReadWithin(fd, std::chrono::seconds(5)).rfind("HTTP/1.1 408", 0), 0u);
    close(fd);
  }
}

// Every body of the wrong shape, type or range gets 400 and a message naming the problem,
// before anything is converted (1e300 never reaches an int).
TEST_F(StudioApi, MalformedAndWrongTypedBodiesAreRefusedWithAMessage) {
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  const json view = TopView();
  json elevenNumbers = view;
  elevenNumbers.erase(elevenNumbers.size() - 1);
  json hugeInView = view;
  hugeInView[3] = 1e300;
  const json action = {{"page", 0}, {"id", kWidthSpinner}, {"action", "spin"}, {"value", 700}};
  auto with = [](json body, const char* field, json value) {
    body[field] = std::move(value);
    return body.dump();
  };
  struct Case {
    const char* path;
    std::string body;
    const char* named;  // a word the message holds
  };
  const std::string click = json{{"x", 140}, {"y", 270}, {"view", view}}.dump();
  const Case cases[] = {
      {"/api/action", "abc", "JSON"},
      {"/api/action", "[1]", "object"},
      {"/api/action", "null", "object"},
      {"/api/action", "{\"page\": 0, \"id\": 1048, \"action\": \"spin\", \"value\": 1e400}", "JSON"},
      {"/api/action", with(action, "value", "abc"), "value"},
      {"/api/action", with(action, "value", nullptr), "value"},
      {"/api/action", with(action, "value", json::array({1})), "value"},
      {"/api/action", with(action, "value", 1e300), "value"},
      {"/api/action", with(action, "value", -1e300), "value"},
      {"/api/action", with(action, "value", 1.5), "value"},
      {"/api/action", with(action, "value", 4294967296LL), "value"},
      {"/api/action", with(action, "page", 1e300), "page"},
      {"/api/action", with(action, "page", "0"), "page"},
      {"/api/action", with(action, "id", 1e300), "id"},
      {"/api/action", with(action, "action", 5), "action"},
      {"/api/action", json{{"page", 0}, {"id", 1048}}.dump(), "action"},
      {"/api/viewport/click", json{{"x", 1e300}, {"y", 270}, {"view", view}}.dump(), "x"},
      {"/api/viewport/click", json{{"x", 140}, {"y", -1e300}, {"view", view}}.dump(), "y"},
      {"/api/viewport/click", json{{"x", "140"}, {"y", 270}, {"view", view}}.dump(), "x"},
      {"/api/viewport/click", json{{"x", 140}, {"y", 270}, {"view", elevenNumbers}}.dump(), "view"},
      {"/api/viewport/click", json{{"x", 140}, {"y", 270}, {"view", hugeInView}}.dump(), "view"},
      {"/api/viewport/click", json{{"x", 140}, {"y", 270}, {"view", "abc"}}.dump(), "view"},
      {"/api/viewport/click", "[" + click + "]", "object"},
      {"/api/viewport/pick-node", json{{"node", "Box"}}.dump(), "node"},
      {"/api/viewport/pick-node", json{{"node", -1}}.dump(), "node"},
      {"/api/viewport/pick-node", json{{"node", 1e300}}.dump(), "node"},
      {"/api/answer", json{{"dialog", 1}, {"answer", 1}, {"file", 5}}.dump(), "file"},
      {"/api/answer", json{{"dialog", "1"}, {"answer", 1}}.dump(), "dialog"},
      {"/api/answer", json{{"dialog", 1e300}, {"answer", 1}}.dump(), "dialog"},
      {"/api/answer", json{{"dialog", 1}, {"answer", nullptr}}.dump(), "answer"},
      {"/api/pick-mode/end", "abc", "JSON"},
      {"/api/image/close", "[1]", "object"},
      {"/api/defaults", "null", "object"},
  };
  for (const Case& c : cases) {
    httplib::Client raw("127.0.0.1", studio->port());
    raw.set_read_timeout(20, 0);
    auto r = raw.Post(c.path, Headers(session), c.body, "application/json");
    ASSERT_TRUE(r) << c.path << " " << c.body;
    EXPECT_EQ(r->status, 400) << c.path << " " << c.body;
    const json reply = json::parse(r->body, nullptr, false);
    ASSERT_TRUE(reply.is_object() && reply["error"].is_string())
        << c.path << " " << c.body << ": " << r->body;
    EXPECT_NE(reply["error"].get<std::string>().find(c.named), std::string::npos)
        << c.path << ": " << reply["error"];
  }
  // None of it changed the panel.
  auto state = client->Get("/api/state", Headers());
  ASSERT_TRUE(state);
  EXPECT_EQ((*Control(json::parse(state->body), kWidthSpinner))["value"], 640);
}

TEST_F(StudioApi, MapSizesAbove65535AreRefusedBeforeTheSpinner) {
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  constexpr int kWidthEdit = 1028, kHeightSpinner = 1049;
  struct Case {
    int id;
    const char* action;
    long long value;
    const char* message;  // "" when taken
  };
  const Case cases[] = {
      {kWidthSpinner, "spin", 70000, "Width: \"70000\" is not a whole number from 0 to 65535"},
      {kWidthEdit, "enter", 65536, "Width: \"65536\" is not a whole number from 0 to 65535"},
      {kHeightSpinner, "spin", 99999999, "Height: \"99999999\" is not a whole number from 0 to 65535"},
      {kWidthSpinner, "spin", 2000, ""},
  };
  for (const Case& c : cases) {
    auto [status, reply] =
        Post("/api/action", {{"page", 0}, {"id", c.id}, {"action", c.action}, {"value", c.value}}, session);
    if (*c.message) {
      EXPECT_EQ(status, 400) << c.value;
      EXPECT_EQ(reply["error"].get<std::string>().rfind(c.message, 0), 0u) << reply["error"];
    } else {
      EXPECT_EQ(status, 200);
      EXPECT_EQ((*Control(reply["state"], kWidthSpinner))["value"], c.value);
    }
  }
  auto state = client->Get("/api/state", Headers());
  ASSERT_TRUE(state);
  EXPECT_EQ((*Control(json::parse(state->body), kHeightSpinner))["value"], 480)
      << "the refused value never arrived";
}

// A ticket opens the event stream, the image or the help page once, never an action, and
// is only had for the token.
TEST_F(StudioApi, TicketsOpenTheImageAndTheEventsOnce) {
  auto take = [&] {
    auto r = client->Post("/api/ticket", Headers(), "{}", "application/json");
    return r && r->status == 200 ? json::parse(r->body)["ticket"].get<std::string>() : std::string();
  };
  EXPECT_EQ(client->Post("/api/ticket", "{}", "application/json")->status, 403) << "not without the token";
  const std::string stateTicket = take();
  ASSERT_FALSE(stateTicket.empty());
  EXPECT_EQ(client->Get(("/api/state?ticket=" + stateTicket).c_str())->status, 403);
  const std::string imageTicket = take();
  EXPECT_EQ(client->Get(("/api/image.png?ticket=" + imageTicket).c_str())->status, 404)
      << "let in: no image yet";
  EXPECT_EQ(client->Get(("/api/image.png?ticket=" + imageTicket).c_str())->status, 403) << "spent";

  const std::string eventsTicket = take();
  httplib::Client stream("127.0.0.1", studio->port());
  stream.set_read_timeout(5, 0);
  std::string first;
  auto r =
      stream.Get(("/api/events?ticket=" + eventsTicket).c_str(), [&](const char* data, std::size_t size) {
        first.append(data, size);
        return first.find("event: state") == std::string::npos;  // stop once the state came
      });
  EXPECT_NE(first.find("event: session"), std::string::npos);
}

TEST(LaunchFile, KeepsTheTokenOutOfTheOpenersArgument) {
  TempFolder folder;
  const std::string address = "http://127.0.0.1:4123/?token=5f0c9a";
  std::string error;
  const std::optional<std::string> url = WriteLaunchFile(folder.path, address, &error);
  ASSERT_TRUE(url) << error;
  EXPECT_EQ(url->find("5f0c9a"), std::string::npos) << *url;
  ASSERT_EQ(url->rfind("file://", 0), 0u);
  const std::string path = url->substr(7);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("url=" + address + "\""), std::string::npos) << text.str();
  // A second launch file never replaces (or follows a link at) the first's name.
  EXPECT_FALSE(WriteLaunchFile(folder.path, address, &error));
  EXPECT_NE(error.find("open.html"), std::string::npos);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `maploom studio` on a desktop: the opener it starts (here a script that notes what it was
// given) gets the name of a private launch file, never the address with its token.
TEST(StudioCommand, TheBrowserIsOpenedOnAPrivateFileAndNoArgumentCarriesTheToken) {
  TempFolder folder;
  const std::string bin = folder.path + "/bin";
  fs::create_directory(bin);
  {
    std::ofstream opener(bin + "/xdg-open");
    opener << "#!/bin/sh\n"
           << "printf '%s\\n' \"$@\" > '" << folder.path << "/args.tmp'\n"
           << "f=${1#file://}; stat -c %a \"$f\" > '" << folder.path << "/mode'; cat \"$f\" > '"
           << folder.path << "/page'\n"
           << "mv '" << folder.path << "/args.tmp' '" << folder.path << "/args'\n";
  }
  fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
  const std::string scene = std::string(MAPLOOM_SOURCE_DIR) + "/examples/example.json";
  const std::string out = folder.path + "/out.txt";
  std::string path = "PATH=" + bin + ":/usr/bin:/bin", display = "DISPLAY=:97";
  std::vector<std::string> args{MAPLOOM_BINARY, "studio", scene, "--module", MAPLOOM_MODULE_PATH};
  std::vector<char*> argv, envp{path.data(), display.data(), nullptr};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  for (int i = 0; i < 200 && !fs::exists(folder.path + "/args"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);

  const std::string printed = ReadFile(out);
  const std::size_t at = printed.find("http://127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << printed;
  const std::string address = printed.substr(at, printed.find('\n', at) - at);
  const std::string token = address.substr(address.find("token=") + 6);
  ASSERT_EQ(token.size(), 64u) << address;
  const std::string given = ReadFile(folder.path + "/args");
  EXPECT_EQ(given.rfind("file:///", 0), 0u) << given;
  EXPECT_EQ(given.find(token), std::string::npos) << "the opener's argument carries the token: " << given;
  EXPECT_EQ(ReadFile(folder.path + "/mode"), "600\n");
  EXPECT_NE(ReadFile(folder.path + "/page").find(address), std::string::npos);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace standalone
