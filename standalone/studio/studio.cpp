// Maploom Studio: the UI thread that holds the plug-in, the HTTP server that the page talks
// to, and the glue between them (dialogs that wait for the page, the image window's
// snapshots, the event stream of the one browser session).
#include "standalone/studio/studio.h"

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "standalone/imageio/image_file.h"
#include "standalone/imageio/image_format_table.h"
#include "standalone/isolation/isolated_load.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/host_state.h"
#include "standalone/runtime/memory_bitmap.h"
#include "standalone/runtime/module_loader.h"
#include "standalone/runtime/module_path.h"
#include "standalone/runtime/window.h"
#include "standalone/studio/event_stream.h"
#include "standalone/studio/panel_model.h"
#include "standalone/studio/request_guard.h"
#include "standalone/studio/save_path.h"
#include "standalone/studio/scene_geometry.h"
#include "standalone/studio/ui_thread.h"
#include "standalone/studio/web_assets.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace standalone {
namespace {

// A file:// address as a local path ("" when it is not one).
std::string FileUrlPath(const std::string& url) {
  const std::string prefix = "file://";
  if (url.compare(0, prefix.size(), prefix) != 0) return "";
  std::string path;
  for (std::size_t i = prefix.size(); i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
      path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

// The buttons of a message box type (low four bits) and the answers they give.
std::vector<int> AnswersOf(UINT type) {
  switch (type & 0xF) {
    case 0x1: return {IDOK, IDCANCEL};
    case 0x2: return {3, 4, 5};   // abort, retry, ignore
    case 0x3: return {6, 7, IDCANCEL};  // yes, no, cancel
    case 0x4: return {6, 7};      // yes, no
    case 0x5: return {4, IDCANCEL};  // retry, cancel
    default: return {IDOK};
  }
}

}  // namespace

// A modal dialog the UI thread waits on: a message box or the output-file dialog.
struct PendingDialog {
  std::uint64_t id = 0;
  std::string kind;  // "message" or "file"
  std::string caption, text;
  UINT type = 0;
  std::vector<int> answers;
  bool done = false;
  int answer = IDCANCEL;
  SaveTarget target;  // file: where the person chose to save
};

// A copy of the image window's pixels, taken on the UI thread when it changes.
struct ImageSnapshot {
  std::uint64_t version = 0;
  bool open = false;
  int width = 0, height = 0;
  std::vector<BMM_Color_64> pixels;
  std::string png;  // encoded on first request
};

class Studio::Impl {
 public:
  explicit Impl(StudioOptions o) : options(std::move(o)) {}

  bool Start(std::string* error);
  void Stop();
  void Wait();
  std::string Address() const {
    return "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
  }

  StudioOptions options;
  std::string token;
  int port = 0;

 private:
  // ---- on the UI thread ----
  bool Load(std::string* error);
  void Unload();
  void Idle();
  void PublishState();
  // Shows the dialog in the page and waits for the answer; a studio that ends meanwhile
  // answers Cancel where the dialog has one.
  PendingDialog Ask(PendingDialog dialog);
  void OnImageWindow(Bitmap* bitmap, ImageWindowEvent event);
  bool OpenDocument(const ShellRecord& record);
  void ReloadIfChanged();

  // ---- on the server's threads ----
  void Routes();
  bool SessionOk(const httplib::Request& req, httplib::Response& res);
  void Reply(httplib::Response& res, int status, const json& body);
  // Runs fn on the UI thread as a person's action: the page hears "busy" while it runs
  // and gets the state after it.
  void Act(httplib::Response& res, const std::string& what, const std::function<json()>& fn);
  void ServeEvents(httplib::Response& res);
  void ServeImage(httplib::Response& res);

  UiThread ui_;
  httplib::Server server_;
  std::thread serverThread_;
  EventStream events_;
  std::string startFolder_;
  std::string tempFolder_;

  // UI thread only.
  std::unique_ptr<Core> core_;
  std::unique_ptr<PluginModule> module_;
  Bitmap* shown_ = nullptr;
  std::vector<std::unique_ptr<SceneNode>> retired_;  // nodes of earlier loads (the plug-in may remember one)
  fs::file_time_type sceneTime_{};
  std::chrono::steady_clock::time_point lastWatch_{};
  std::size_t errorsSeen_ = 0;
  std::uint64_t stateSeq_ = 0;

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool stopped_ = false;
  std::optional<PendingDialog> dialog_;
  std::uint64_t nextDialog_ = 0;
  std::string stateJson_ = "{}";
  std::string sceneJson_ = "{}";
  ImageSnapshot image_;
  std::string session_;
  std::string helpFile_;
};

// ---------------------------------------------------------------------------------------
// The UI thread.

bool Studio::Impl::Load(std::string* error) {
  ResetHostState();
  HostState& host = Host();
  host.answerMessageBox = [this](const MessageBoxRecord& box) {
    PendingDialog d;
    d.kind = "message";
    d.caption = box.caption;
    d.text = box.text;
    d.type = box.type;
    d.answers = AnswersOf(box.type);
    return Ask(d).answer;
  };
  host.selectOutputFile = [this](BitmapInfo& info, const std::string& title) {
    PendingDialog d;
    d.kind = "file";
    d.caption = title;
    d.answers = {IDOK, IDCANCEL};
    const PendingDialog answered = Ask(d);
    if (answered.answer != IDOK) return false;
    info.SetName(answered.target.path.c_str());
    info.SetDevice(answered.target.format.c_str());
    return true;
  };
  host.openDocument = [this](const ShellRecord& record) { return OpenDocument(record); };
  host.onImageWindow = [this](Bitmap* bitmap, ImageWindowEvent event) { OnImageWindow(bitmap, event); };
  host.onCursorChanged = [this](HCURSOR cursor) {
    events_.Publish("progress", json{{"busy", true}, {"cursor", CursorId(cursor) == IDC_WAIT_ID ? "wait" : "arrow"}}.dump());
  };
  host.onBitmapCreated = [this](int width, int height) {
    events_.Publish("progress", json{{"busy", true},
                                     {"text", "Drawing into a " + std::to_string(width) + " x " +
                                                  std::to_string(height) + " image"}}
                                    .dump());
  };

  core_ = std::make_unique<Core>();
  SetCore(core_.get());
  ImportReport report;
  if (!LoadSceneIsolated(options.scenePath, core_->root(), &report, error, options.scene.textures(),
                         options.scene.importLimits))
    return false;
  for (const std::string& w : report.warnings) std::fprintf(stderr, "maploom studio: warning: %s\n", w.c_str());
  std::error_code ec;
  sceneTime_ = fs::last_write_time(options.scenePath, ec);

  module_ = PluginModule::Load(options.scene.module(), error);
  if (!module_) return false;
  if (!module_->OpenUtility(*core_, error)) return false;
  {
    std::lock_guard lock(mutex_);
    sceneJson_ = SceneGeometryJson(core_->root(), core_->GetTime()).dump();
  }
  PublishState();
  return true;
}

void Studio::Impl::Unload() {
  if (module_) {
    module_->CloseUtility();
    module_.reset();  // frees the plug-in's image
  }
  shown_ = nullptr;
  if (core_) core_->ClearPickMode();
  core_.reset();
  retired_.clear();
  SetCore(nullptr);
  ResetHostState();
}

void Studio::Impl::Idle() {
  if (options.watch) ReloadIfChanged();
  PublishState();
}

void Studio::Impl::PublishState() {
  if (!core_) return;
  json state;
  state["seq"] = ++stateSeq_;
  state["pages"] = PanelPagesJson(*core_);
  state["pickMode"] = core_->pickMode() != nullptr;
  state["cursor"] = CursorId(Host().currentCursor) == IDC_WAIT_ID ? "wait" : "arrow";
  state["scene"] = fs::path(options.scenePath).filename().string();
  state["saveFolder"] = startFolder_;
  state["saveExtensions"] = ImageExtensions();  // the save dialog's hint
  json errors = json::array();
  for (std::size_t i = errorsSeen_; i < Host().errors.size(); ++i) errors.push_back(Host().errors[i]);
  errorsSeen_ = Host().errors.size();
  if (!errors.empty()) events_.Publish("notice", json{{"errors", errors}}.dump());
  {
    std::lock_guard lock(mutex_);
    state["image"] = {{"open", image_.open}, {"version", image_.version}, {"width", image_.width},
                      {"height", image_.height}};
    if (dialog_ && !dialog_->done)
      state["dialog"] = {{"id", dialog_->id},   {"kind", dialog_->kind},     {"caption", dialog_->caption},
                         {"text", dialog_->text}, {"answers", dialog_->answers}};
    else
      state["dialog"] = nullptr;
    std::string text = state.dump();
    if (text == stateJson_) return;
    stateJson_ = text;
  }
  events_.Publish("state", stateJson_);
}

PendingDialog Studio::Impl::Ask(PendingDialog d) {
  d.answer = d.answers.size() > 1 ? IDCANCEL : IDOK;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return d;
    d.id = ++nextDialog_;
    dialog_ = d;
  }
  PublishState();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || (dialog_ && dialog_->id == d.id && dialog_->done); });
  if (!stopping_ && dialog_) d = *dialog_;
  dialog_.reset();
  lock.unlock();
  PublishState();
  return d;
}

void Studio::Impl::OnImageWindow(Bitmap* bitmap, ImageWindowEvent event) {
  auto* memory = dynamic_cast<MemoryBitmap*>(bitmap);
  std::lock_guard lock(mutex_);
  switch (event) {
    case ImageWindowEvent::Shown:
    case ImageWindowEvent::Refreshed:
      if (!memory) return;
      shown_ = bitmap;
      image_.open = true;
      ++image_.version;
      image_.width = memory->Width();
      image_.height = memory->Height();
      image_.pixels.assign(memory->pixels(),
                           memory->pixels() + static_cast<std::size_t>(image_.width) * image_.height);
      image_.png.clear();
      break;
    case ImageWindowEvent::Closed:
    case ImageWindowEvent::Deleted:
      if (bitmap != shown_) return;
      shown_ = nullptr;
      image_.open = false;
      break;
  }
}

bool Studio::Impl::OpenDocument(const ShellRecord& record) {
  const std::string& address = record.parameters.empty() ? record.file : record.parameters;
  std::string url;
  const std::string path = FileUrlPath(address);
  std::error_code ec;
  if (!path.empty()) {
    if (!fs::is_regular_file(path, ec)) return false;
    std::lock_guard lock(mutex_);
    helpFile_ = path;
    url = "/help/" + fs::path(path).filename().string();
  } else if (address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0) {
    url = address;
  } else {
    return false;
  }
  events_.Publish("show-page", json{{"url", url}}.dump());
  return true;
}

void Studio::Impl::ReloadIfChanged() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastWatch_ < std::chrono::milliseconds(500)) return;
  lastWatch_ = now;
  std::error_code ec;
  const fs::file_time_type time = fs::last_write_time(options.scenePath, ec);
  if (ec || time == sceneTime_) return;
  sceneTime_ = time;

  // The new scene is built aside; only a complete one replaces the old. The old nodes stay
  // alive (the plug-in may remember one), out of the scene, so the plug-in sees its node
  // as deleted and the person picks again.
  SceneNode staging("staging");
  ImportReport report;
  std::string error;
  if (!LoadSceneIsolated(options.scenePath, staging, &report, &error, options.scene.textures(),
                         options.scene.importLimits)) {
    events_.Publish("notice", json{{"errors", {"reload failed: " + error}}}.dump());
    return;
  }
  if (core_->pickMode()) core_->ClearPickMode();
  while (core_->root().childCount() > 0) retired_.push_back(core_->root().Detach(core_->root().child(0)));
  while (staging.childCount() > 0) core_->root().Adopt(staging.Detach(staging.child(0)));
  {
    std::lock_guard lock(mutex_);
    sceneJson_ = SceneGeometryJson(core_->root(), core_->GetTime()).dump();
  }
  events_.Publish("scene", json{{"reloaded", true}}.dump());
  events_.Publish("notice", json{{"text", "The scene file changed and was loaded again: pick the node again."}}.dump());
}

// ---------------------------------------------------------------------------------------
// The server.

void Studio::Impl::Reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

bool Studio::Impl::SessionOk(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(mutex_);
  if (!session_.empty() && req.get_header_value("X-Maploom-Session") == session_) return true;
  res.status = 409;
  res.set_content(json{{"error", session_.empty() ? "no browser session: open the page first"
                                                  : "the studio is open in another window"}}
                      .dump(),
                  "application/json");
  return false;
}

void Studio::Impl::Act(httplib::Response& res, const std::string& what, const std::function<json()>& fn) {
  json result;
  const bool ran = ui_.Invoke([&] {
    events_.Publish("progress", json{{"busy", true}, {"text", what}}.dump());
    result = fn();
    events_.Publish("progress", json{{"busy", false}}.dump());
  });
  if (!ran) return Reply(res, 503, {{"error", "the studio is ending"}});
  std::string state;
  {
    std::lock_guard lock(mutex_);
    state = stateJson_;
  }
  result["state"] = json::parse(state);
  Reply(res, result.value("ok", true) ? 200 : 409, result);
}

void Studio::Impl::ServeEvents(httplib::Response& res) {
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
  res.set_header("Cache-Control", "no-store");
  auto last = std::make_shared<std::uint64_t>(events_.LastNumber());
  auto first = std::make_shared<bool>(true);
  res.set_chunked_content_provider(
      "text/event-stream",
      [this, id, last, first](std::size_t, httplib::DataSink& sink) {
        std::string out;
        if (*first) {
          *first = false;
          std::lock_guard lock(mutex_);
          out = "retry: 1000\n\n" + FormatEvent({0, "session", json{{"id", id}}.dump()}) +
                FormatEvent({0, "state", stateJson_});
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

void Studio::Impl::ServeImage(httplib::Response& res) {
  std::lock_guard lock(mutex_);
  if (image_.pixels.empty()) {
    res.status = 404;
    res.set_content("no image yet", "text/plain");
    return;
  }
  if (image_.png.empty()) {
    // The host's own PNG writer (16 bits per channel, straight alpha) through a file in
    // the studio's private folder.
    const std::string path = tempFolder_ + "/image.png";
    std::string error;
    WriteOptions o;
    o.pngCompressionLevel = 1;
    if (!WriteImageFile(path, "png", image_.pixels.data(), image_.width, image_.height, o, &error)) {
      res.status = 500;
      res.set_content(error, "text/plain");
      return;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    image_.png = bytes.str();
    std::error_code ec;
    fs::remove(path, ec);
  }
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Maploom-Image-Version", std::to_string(image_.version));
  res.set_content(image_.png, "image/png");
}

void Studio::Impl::Routes() {
  server_.set_keep_alive_timeout(1);
  server_.set_read_timeout(5);
  server_.set_write_timeout(5);
  server_.set_payload_max_length(1 << 20);
  server_.new_task_queue = [] { return new httplib::ThreadPool(16); };

  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    RequestFacts facts{req.get_header_value("Host"), req.get_header_value("Origin"), req.get_param_value("token"),
                       req.get_header_value("X-Maploom-Token"), req.get_header_value("Cookie")};
    if (auto refusal = CheckRequest(facts, port, token)) {
      res.status = refusal->status;
      res.set_content(refusal->reason + "\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    // The page and what it loads come only from here, and it is never framed.
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' blob: data:; style-src 'self'; frame-ancestors 'none'");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Content-Type-Options", "nosniff");
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server_.Get(R"(/([A-Za-z0-9_\-]*(\.[a-z]+)?))", [this](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    if (name.empty()) name = "index.html";
    const WebAsset* asset = FindWebAsset(name);
    if (!asset) {
      res.status = 404;
      res.set_content("not found\n", "text/plain");
      return;
    }
    if (name == "index.html")
      res.set_header("Set-Cookie", TokenCookieName(port) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
    res.set_header("Cache-Control", "no-store");
    res.set_content(reinterpret_cast<const char*>(asset->data), asset->size, asset->type);
  });

  server_.Get("/help/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) {
    std::string file;
    {
      std::lock_guard lock(mutex_);
      file = helpFile_;
    }
    // Only the one page the plug-in asked to open.
    if (file.empty() || fs::path(file).filename().string() != req.matches[1].str()) {
      res.status = 404;
      res.set_content("not found\n", "text/plain");
      return;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    res.set_content(bytes.str(), "text/html; charset=utf-8");
  });

  server_.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    res.set_content(stateJson_, "application/json");
  });
  server_.Get("/api/scene", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    res.set_content(sceneJson_, "application/json");
  });
  server_.Get("/api/image.png", [this](const httplib::Request&, httplib::Response& res) { ServeImage(res); });
  server_.Get("/api/events", [this](const httplib::Request&, httplib::Response& res) { ServeEvents(res); });

  server_.Post("/api/action", [this](const httplib::Request& req, httplib::Response& res) {
    if (!SessionOk(req, res)) return;
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body["page"].is_number_integer() || !body["id"].is_number_integer() ||
        !body["action"].is_string())
      return Reply(res, 400, {{"error", "expected {page, id, action, value}"}});
    const int page = body["page"], id = body["id"];
    const std::string action = body["action"];
    const long long value = body.value("value", 0LL);
    Act(res, action + " " + std::to_string(id), [&] {
      std::string error;
      const bool ok = ApplyPanelAction(*core_, page, id, action, value, &error);
      return ok ? json{{"ok", true}} : json{{"ok", false}, {"error", error}};
    });
  });

  server_.Post("/api/viewport/click", [this](const httplib::Request& req, httplib::Response& res) {
    if (!SessionOk(req, res)) return;
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body["x"].is_number() || !body["y"].is_number() || !body["view"].is_array() ||
        body["view"].size() != 12)
      return Reply(res, 400, {{"error", "expected {x, y, view: 12 numbers}"}});
    ViewProjection view;
    for (int i = 0; i < 12; ++i) {
      if (!body["view"][i].is_number()) return Reply(res, 400, {{"error", "the view holds a non-number"}});
      view.m[i / 4][i % 4] = body["view"][i].get<double>();
    }
    const IPoint2 point{static_cast<int>(body["x"].get<double>()), static_cast<int>(body["y"].get<double>())};
    Act(res, "pick", [&] {
      if (!core_->pickMode()) return json{{"ok", true}, {"picked", false}};
      const bool picked = core_->ClickViewport(point, view);
      return json{{"ok", true}, {"picked", picked}};
    });
  });

  server_.Post("/api/pick-mode/end", [this](const httplib::Request& req, httplib::Response& res) {
    if (!SessionOk(req, res)) return;
    Act(res, "end pick mode", [&] {
      core_->ClearPickMode();
      return json{{"ok", true}};
    });
  });

  server_.Post("/api/image/close", [this](const httplib::Request& req, httplib::Response& res) {
    if (!SessionOk(req, res)) return;
    Act(res, "close image window", [&] {
      if (auto* memory = dynamic_cast<MemoryBitmap*>(shown_)) memory->CloseWindowByUser();
      return json{{"ok", true}};
    });
  });

  // The answer to the open dialog; the UI thread is waiting in it, so this does not go
  // through the UI thread.
  server_.Post("/api/answer", [this](const httplib::Request& req, httplib::Response& res) {
    if (!SessionOk(req, res)) return;
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body["dialog"].is_number_integer() || !body["answer"].is_number_integer())
      return Reply(res, 400, {{"error", "expected {dialog, answer[, file]}"}});
    const std::uint64_t id = body["dialog"];
    const int answer = body["answer"];
    std::lock_guard lock(mutex_);
    if (!dialog_ || dialog_->id != id || dialog_->done)
      return Reply(res, 409, {{"error", "that dialog is no longer open"}});
    if (std::find(dialog_->answers.begin(), dialog_->answers.end(), answer) == dialog_->answers.end())
      return Reply(res, 400, {{"error", "the dialog has no such button"}});
    if (dialog_->kind == "file" && answer == IDOK) {
      std::string error;
      SaveTarget target;
      if (!ResolveSavePath(body.value("file", ""), startFolder_, options.allowAnyPath, &target, &error))
        return Reply(res, 400, {{"error", error}});
      dialog_->target = target;
    }
    dialog_->answer = answer;
    dialog_->done = true;
    changed_.notify_all();
    Reply(res, 200, {{"ok", true}});
  });
}

bool Studio::Impl::Start(std::string* error) {
  token = options.token.empty() ? NewToken() : options.token;
  std::error_code ec;
  startFolder_ = fs::canonical(options.startFolder.empty() ? fs::current_path(ec) : fs::path(options.startFolder), ec)
                     .string();
  if (ec) {
    *error = "the start folder cannot be read: " + ec.message();
    return false;
  }
  char folder[] = "/tmp/maploom-studio-XXXXXX";
  if (!mkdtemp(folder)) {
    *error = "cannot make a private folder in /tmp";
    return false;
  }
  tempFolder_ = folder;

  ui_.Start([this] { Idle(); }, std::chrono::milliseconds(250));
  bool loaded = false;
  ui_.Invoke([&] { loaded = Load(error); });
  if (!loaded) {
    ui_.Invoke([&] { Unload(); });
    ui_.Stop();
    fs::remove_all(tempFolder_, ec);
    return false;
  }

  Routes();
  port = options.port == 0 ? server_.bind_to_any_port("127.0.0.1") : (server_.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
  if (port <= 0) {
    *error = "cannot listen on 127.0.0.1:" + std::to_string(options.port) + " (is the port in use?)";
    ui_.Invoke([&] { Unload(); });
    ui_.Stop();
    fs::remove_all(tempFolder_, ec);
    return false;
  }
  serverThread_ = std::thread([this] {
    server_.listen_after_bind();
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  });
  // Serving before answering: a stop that came before the listen loop started would miss it.
  for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void Studio::Impl::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !serverThread_.joinable()) return;
    stopping_ = true;
    changed_.notify_all();  // open dialogs answer Cancel
  }
  events_.Close();
  // Until the listen loop has ended: a stop while it is still starting is not seen by it.
  for (bool ended = false; !ended && serverThread_.joinable();) {
    server_.stop();
    std::unique_lock lock(mutex_);
    ended = changed_.wait_for(lock, std::chrono::milliseconds(50), [&] { return stopped_; });
  }
  if (serverThread_.joinable()) serverThread_.join();
  ui_.Invoke([&] { Unload(); });
  ui_.Stop();
  std::error_code ec;
  if (!tempFolder_.empty()) fs::remove_all(tempFolder_, ec);
  std::lock_guard lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

void Studio::Impl::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopped_ || stopping_; });
}

// ---------------------------------------------------------------------------------------

Studio::Studio(StudioOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Studio::~Studio() { Stop(); }
bool Studio::Start(std::string* error) { return impl_->Start(error); }
void Studio::Stop() { impl_->Stop(); }
void Studio::Wait() { impl_->Wait(); }
int Studio::port() const { return impl_->port; }
const std::string& Studio::token() const { return impl_->token; }
std::string Studio::Address() const { return impl_->Address(); }

}  // namespace standalone
