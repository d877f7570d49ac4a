// What the studio serves to read: the page's files, the help page, the state, the scene's
// geometry, the image window's pixels and the event stream of the one browser session.
#include <fstream>
#include <sstream>

#include "standalone/imageio/image_file.h"
#include "standalone/studio/studio_impl.h"
#include "standalone/studio/web_assets.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace standalone {
namespace {

void NotFound(httplib::Response& res, const std::string& what = "not found") {
  res.status = 404;
  res.set_content(what + "\n", "text/plain");
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

void Studio::Impl::ServeAsset(const httplib::Request& req, httplib::Response& res) {
  std::string name = req.matches[1];
  if (name.empty()) name = "index.html";
  const WebAsset* asset = FindWebAsset(name);
  if (!asset) return NotFound(res);
  res.set_content(reinterpret_cast<const char*>(asset->data), asset->size, asset->type);
}

void Studio::Impl::ServeHelp(const httplib::Request& req, httplib::Response& res) {
  std::string file;
  {
    std::lock_guard lock(mutex_);
    file = helpFile_;
  }
  // Only the one page the plug-in asked to open.
  if (file.empty() || fs::path(file).filename().string() != req.matches[1].str()) return NotFound(res);
  res.set_content(ReadWhole(file), "text/html; charset=utf-8");
}

void Studio::Impl::ServeState(const httplib::Request&, httplib::Response& res) {
  res.set_content(StateText(), "application/json");
}

void Studio::Impl::ServeScene(const httplib::Request&, httplib::Response& res) {
  std::lock_guard lock(mutex_);
  res.set_content(sceneJson_, "application/json");
}

// Sent as it is: octet-stream is not a type the server compresses, and the bytes are made
// once per load.
void Studio::Impl::ServeSceneBinary(const httplib::Request&, httplib::Response& res) {
  std::lock_guard lock(mutex_);
  res.set_content(sceneBinary_, "application/octet-stream");
}

void Studio::Impl::ServeImage(const httplib::Request&, httplib::Response& res) {
  std::vector<BMM_Color_64> pixels;
  int width = 0, height = 0;
  std::uint64_t version = 0;
  {
    std::lock_guard lock(mutex_);
    if (image_.pixels.empty()) return NotFound(res, "no image yet");
    res.set_header("X-Maploom-Image-Version", std::to_string(image_.state.version));
    if (!image_.png.empty()) return res.set_content(image_.png, "image/png");
    pixels = image_.pixels;
    width = image_.state.width;
    height = image_.state.height;
    version = image_.state.version;
  }
  // Encoded outside the lock, so that the UI thread can show the next image meanwhile: the
  // host's own PNG writer (16 bits per channel, straight alpha) through a file of this
  // request's own in the studio's private folder.
  static std::atomic<unsigned> requests{0};
  const std::string path = tempFolder_ + "/image-" + std::to_string(++requests) + ".png";
  std::string error;
  WriteOptions o;
  o.pngCompressionLevel = 1;
  if (!WriteImageFile(path, "png", pixels.data(), width, height, o, &error)) {
    res.status = 500;
    res.set_content(error, "text/plain");
    return;
  }
  std::string png = ReadWhole(path);
  std::error_code ec;
  fs::remove(path, ec);
  {
    std::lock_guard lock(mutex_);
    if (image_.state.version == version && image_.png.empty()) image_.png = png;
  }
  res.set_content(png, "image/png");
}

void Studio::Impl::ServeEvents(const httplib::Request&, httplib::Response& res) {
  std::string id;
  {
    std::lock_guard lock(mutex_);
    if (!session_.empty()) {
      res.status = 409;
      res.set_content("the studio is open in another window", "text/plain");
      return;
    }
    session_ = id = NewToken().substr(0, 32);
  }
  auto last = std::make_shared<std::uint64_t>(events_.LastNumber());
  auto first = std::make_shared<bool>(true);
  res.set_chunked_content_provider(
      "text/event-stream",
      [this, id, last, first](std::size_t, httplib::DataSink& sink) {
        std::string out;
        if (*first) {
          *first = false;
          out = "retry: 1000\n\n" + FormatEvent({0, "session", json{{"id", id}}.dump()}) +
                FormatEvent({0, "state", StateText()});
        } else {
          std::vector<StreamEvent> list = events_.WaitAfter(*last, std::chrono::milliseconds(1000));
          if (events_.closed()) {
            sink.done();
            return true;
          }
          for (const StreamEvent& e : list) {
            out += FormatEvent(e);
            *last = e.number;
          }
          if (out.empty()) out = ": ping\n\n";  // finds a closed tab within a second
        }
        return sink.write(out.data(), out.size());
      },
      [this, id](bool) {
        std::lock_guard lock(mutex_);
        if (session_ == id) session_.clear();
      });
}

}  // namespace standalone
